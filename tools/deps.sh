# Installs the Debian packages Mixport needs, only when one is missing.
# Sourced by the run and test scripts.
mixport_packages="build-essential cmake ninja-build pkg-config qtbase5-dev qtbase5-dev-tools \
libexpat1-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev lld llvm python3"
mixport_install_deps() {
    local missing=()
    for p in $mixport_packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}
