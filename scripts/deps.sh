# Debian packages of each job; sourced by scripts/run, scripts/test and
# scripts/package. selvane_install_missing installs what is missing of the
# sets it is given: as root directly, otherwise through sudo when sudo works
# for this user. When neither is possible, it prints the one command to run as
# root and stops.

# Building the programs and opening the window.
SELVANE_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev
                        libgl-dev fonts-dejavu-core)
# The tests: GoogleTest, the format check, clang for the fuzz targets and the
# sanitizer runtimes, the manual page, desktop entry and package checks, and the
# independent Modbus peers the gateway tests check against (libmodbus, mbpoll,
# socat).
SELVANE_TEST_PACKAGES=(libgtest-dev libgmock-dev clang-format clang libclang-rt-14-dev
                       man-db desktop-file-utils libmodbus-dev mbpoll socat)
# The Debian package (cpack's dependency scan).
SELVANE_PACKAGE_PACKAGES=(dpkg-dev file)

# Prints the packages of the sets named (build, test, package) that are not
# installed.
selvane_missing_packages() {
    local set p
    local -a wanted=()
    for set in "$@"; do
        case "$set" in
            build) wanted+=("${SELVANE_BUILD_PACKAGES[@]}") ;;
            test) wanted+=("${SELVANE_TEST_PACKAGES[@]}") ;;
            package) wanted+=("${SELVANE_PACKAGE_PACKAGES[@]}") ;;
            *) echo "deps.sh: no package set '$set'" >&2; return 1 ;;
        esac
    done
    for p in "${wanted[@]}"; do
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

# selvane_install_missing SET...: e.g. selvane_install_missing build test package
selvane_install_missing() {
    local missing
    mapfile -t missing < <(selvane_missing_packages "$@")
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
