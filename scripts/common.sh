# Shared by scripts/run and scripts/test: install what is missing, configure and build.
# Sourced, not run.

ZEITLOTSE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZEITLOTSE_BUILD="${ZEITLOTSE_BUILD:-$ZEITLOTSE_ROOT/build}"

# Debian packages the build and the tests need.
ZEITLOTSE_PACKAGES=(
    cmake make g++
    qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5network5 libssl3 ca-certificates
    zlib1g-dev clang-format
    # pdftotext: the tests read the printed account back
    poppler-utils
    # Qt's own German texts (buttons, file dialog, serial port errors); the Windows build ships
    # the same files
    qttranslations5-l10n
    # the test of a second copy closes that copy's box on a virtual display
    xvfb xdotool
)
# What the Debian package needs (./scripts/package): dependencies found by dpkg-shlibdeps, the
# guide as a web page; its test checks the menu entry with desktop-file-validate.
ZEITLOTSE_PACKAGING_PACKAGES=(dpkg-dev file cmark-gfm desktop-file-utils)
# What a run without a display needs besides: a virtual display and a screenshot tool.
ZEITLOTSE_HEADLESS_PACKAGES=(xvfb xauth x11-apps imagemagick)
# The Windows build and its test under Wine (./scripts/windows): MinGW-w64 with POSIX threads,
# Wine, NSIS, a serial line pair (socat), and what a Qt built from its sources needs.
ZEITLOTSE_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 nsis socat zip unzip xz-utils perl python3 openssl cmark-gfm dpkg-dev libwine-dev
)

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

# Lists every C++ file of the repository that the checked-in .clang-format would change; fails
# if there is one. One clang-format call over all files: it names each file it would change.
check_format() {
    local report
    report="$(cd "$ZEITLOTSE_ROOT" && git ls-files -z -- '*.cpp' '*.h' |
        xargs -0 clang-format --dry-run --Werror 2>&1 >/dev/null)" && return 0
    echo "Not formatted by .clang-format (run clang-format -i on them):"
    printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/  \1/p' | sort -u
    return 1
}

# Configures and builds the program, its tests and tools in one build folder, or only the targets
# named. ./scripts/test passes ZEITLOTSE_WERROR=ON, so a warning fails its builds; without it the
# folder keeps the setting it was configured with, so that ./scripts/run, ./scripts/package and
# the others reuse what ./scripts/test built instead of building it all again.
build_zeitlotse() {
    local configure=()
    [ -z "${ZEITLOTSE_WERROR:-}" ] || configure+=(-DZEITLOTSE_WERROR="$ZEITLOTSE_WERROR")
    cmake -S "$ZEITLOTSE_ROOT" -B "$ZEITLOTSE_BUILD" "${configure[@]}" >/dev/null
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    cmake --build "$ZEITLOTSE_BUILD" --parallel "$(nproc)" "${targets[@]}"
}

# The reliability suite: the tests again under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, and the libFuzzer targets (clang).
ZEITLOTSE_SANITIZE_BUILD="${ZEITLOTSE_SANITIZE_BUILD:-$ZEITLOTSE_ROOT/build-sanitize}"
ZEITLOTSE_FUZZ_BUILD="${ZEITLOTSE_FUZZ_BUILD:-$ZEITLOTSE_ROOT/build-fuzz}"
ZEITLOTSE_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

build_sanitized() {
    cmake -S "$ZEITLOTSE_ROOT" -B "$ZEITLOTSE_SANITIZE_BUILD" -DZEITLOTSE_SANITIZE=ON \
        -DZEITLOTSE_WERROR="${ZEITLOTSE_WERROR:-OFF}" -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build "$ZEITLOTSE_SANITIZE_BUILD" --parallel "$(nproc)"
}

sanitizer_environment() {
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$ZEITLOTSE_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

build_fuzzers() {
    CXX=clang++ cmake -S "$ZEITLOTSE_ROOT/fuzz" -B "$ZEITLOTSE_FUZZ_BUILD" \
        -DZEITLOTSE_WERROR="${ZEITLOTSE_WERROR:-OFF}" "$@" >/dev/null
    cmake --build "$ZEITLOTSE_FUZZ_BUILD" --parallel "$(nproc)"
}
