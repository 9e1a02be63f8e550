# Debian packages the build, the tests and the package need; sourced by
# scripts/run, scripts/test and scripts/package. Installs what is missing: as
# root directly, otherwise through sudo when sudo works for this user. When
# neither is possible, prints the one command to run as root and stops.
SELVANE_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
                  qt6-base-dev qt6-serialport-dev libgl-dev fonts-dejavu-core
                  clang-format clang libclang-rt-14-dev
                  dpkg-dev file man-db desktop-file-utils)

# Prints the packages of the list that are not installed.
selvane_missing_packages() {
    local p
    for p in "${SELVANE_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
    done
}

# Succeeds when sudo can run commands as root for this user: without a
# password, or after asking for it on a terminal.
selvane_sudo_works() {
    command -v sudo >/dev/null 2>&1 || return 1
    sudo -n true 2>/dev/null && return 0
    [ -t 0 ] && sudo -v
}

selvane_install_missing() {
    local missing
    mapfile -t missing < <(selvane_missing_packages)
    [ ${#missing[@]} -eq 0 ] && return 0
    local install="apt-get install -y --no-install-recommends ${missing[*]}"
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! selvane_sudo_works; then
            echo "$0: these Debian packages are missing: ${missing[*]}" >&2
            echo "There is no sudo that works for $(id -un); install them as root, e.g. with" >&2
            echo "" >&2
            echo "    su -c 'apt-get update && $install'" >&2
            echo "" >&2
            echo "then run $0 again." >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    echo "installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}
