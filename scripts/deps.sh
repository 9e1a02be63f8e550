# Debian packages the build and the tests need; sourced by scripts/run and
# scripts/test. Installs what is missing, through sudo when not root.
SELVANE_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
                  qt6-base-dev qt6-serialport-dev libgl-dev fonts-dejavu-core
                  clang-format clang libclang-rt-14-dev)

selvane_install_missing() {
    local missing=()
    for p in "${SELVANE_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
