#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack, installs it into this machine with
# apt-get, runs the installed program, validates its menu entry, checks its files, and removes
# it again. Exit status 77 means skipped (no dpkg, not root, or zeitlotse already installed).
#   tst_package.sh BUILD_DIR VERSION
set -uo pipefail
build="$1"
version="$2"
skip() { echo "SKIP: $*"; exit 77; }

command -v dpkg >/dev/null || skip "dpkg is missing: no Debian package can be installed here"
command -v apt-get >/dev/null || skip "apt-get is missing"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
if dpkg-query -W -f='${Status}' zeitlotse 2>/dev/null | grep -q 'install ok installed'; then
    skip "a zeitlotse package is installed already; it is left alone"
fi
command -v desktop-file-validate >/dev/null || { echo "FAIL: desktop-file-validate is missing (desktop-file-utils)"; exit 1; }

work="$(mktemp -d)"
failures=0
check() { # description, command...
    local what="$1"
    shift
    if "$@"; then
        echo "PASS: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}
cleanup() {
    if dpkg-query -W -f='${Status}' zeitlotse 2>/dev/null | grep -q 'install ok installed'; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zeitlotse >/dev/null 2>&1
    fi
    rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb="$(ls "$work"/zeitlotse_"$version"_*.deb 2>/dev/null)"
[ -f "$deb" ] || { ls "$work"; echo "FAIL: no zeitlotse_${version}_*.deb"; exit 1; }

check "control: dependencies found by dpkg-shlibdeps" \
    bash -c "dpkg-deb -f '$deb' Depends | grep -q 'libqt5widgets5' && dpkg-deb -f '$deb' Depends | grep -q 'libqt5serialport5'"
check "control: Qt's German translations" \
    bash -c "dpkg-deb -f '$deb' Depends | grep -q 'qttranslations5-l10n'"

# The package's dependencies are on this machine already (the build needs them): the test
# installs the package alone and fetches nothing.
cd "$work"
others="$(apt-get install -s --no-install-recommends "./$(basename "$deb")" 2>&1 | grep '^Inst ' | grep -v '^Inst zeitlotse ')"
[ -z "$others" ] || { echo "$others"; echo "FAIL: dependencies missing on this machine; nothing is fetched"; exit 1; }
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$(basename "$deb")" \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "FAIL: apt-get install"; exit 1; }

check "zeitlotse --version from /usr/bin prints $version" \
    bash -c "[ \"\$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/zeitlotse --version)\" = 'zeitlotse $version' ]"
check "desktop entry is valid" desktop-file-validate /usr/share/applications/zeitlotse.desktop
check "desktop entry: German and English names" \
    bash -c "grep -q '^Comment=' /usr/share/applications/zeitlotse.desktop && grep -q '^Comment\[de\]=' /usr/share/applications/zeitlotse.desktop && grep -q '^Exec=zeitlotse$' /usr/share/applications/zeitlotse.desktop && grep -q '^Icon=zeitlotse$' /usr/share/applications/zeitlotse.desktop"
for size in 16 32 48 256; do
    check "icon ${size}x${size} in the hicolor theme" \
        bash -c "file /usr/share/icons/hicolor/${size}x${size}/apps/zeitlotse.png | grep -q '${size} x ${size}'"
done
check "scalable icon" test -s /usr/share/icons/hicolor/scalable/apps/zeitlotse.svg
check "operator's guide" grep -q '^# ' /usr/share/doc/zeitlotse/anleitung.md
check "the guide as the web page the help dialog names" \
    grep -q '<h1>' /usr/share/doc/zeitlotse/anleitung.html
for picture in $(grep -o '(anleitung-[a-z-]*\.png)' /usr/share/doc/zeitlotse/anleitung.md | tr -d '()'); do
    check "the guide's picture $picture" test -s "/usr/share/doc/zeitlotse/$picture"
done
check "copyright and changelog" \
    bash -c "test -s /usr/share/doc/zeitlotse/copyright && gzip -t /usr/share/doc/zeitlotse/changelog.gz"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zeitlotse >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "FAIL: apt-get purge"; exit 1; }
check "removed again" bash -c "! test -e /usr/bin/zeitlotse && ! test -e /usr/share/applications/zeitlotse.desktop"

echo "$failures failed"
[ "$failures" -eq 0 ]
