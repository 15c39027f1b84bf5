# Shared by scripts/run and scripts/test: install what is missing, configure and build.
# Sourced, not run.

ZEITLOTSE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZEITLOTSE_BUILD="${ZEITLOTSE_BUILD:-$ZEITLOTSE_ROOT/build}"

# Debian packages the build and the tests need.
ZEITLOTSE_PACKAGES=(
    cmake make g++
    qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5network5 libssl3 ca-certificates
)
# What a run without a display needs besides: a virtual display and a screenshot tool.
ZEITLOTSE_HEADLESS_PACKAGES=(xvfb xauth x11-apps imagemagick)

ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

build_zeitlotse() {
    cmake -S "$ZEITLOTSE_ROOT" -B "$ZEITLOTSE_BUILD" "$@" >/dev/null
    cmake --build "$ZEITLOTSE_BUILD" --parallel "$(nproc)"
}
