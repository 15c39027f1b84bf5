#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack and checks it without installing it:
# its control fields, its dependencies against what this machine has, and its files unpacked with
# dpkg-deb into the test's scratch folder (the program started from there, the menu entry
# validated, icons, guide, copyright and changelog). The machine's dpkg database and its /usr
# stay as they were. Exit status 77 means skipped (no dpkg-deb).
#   tst_package.sh BUILD_DIR VERSION
set -uo pipefail
build="$1"
version="$2"
skip() { echo "SKIP: $*"; exit 77; }

command -v dpkg-deb >/dev/null || skip "dpkg-deb is missing: no Debian package can be made or unpacked here"
command -v dpkg-query >/dev/null || skip "dpkg-query is missing"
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
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb="$(ls "$work"/zeitlotse_"$version"_*.deb 2>/dev/null)"
[ -f "$deb" ] || { ls "$work"; echo "FAIL: no zeitlotse_${version}_*.deb"; exit 1; }

check "control: dependencies found by dpkg-shlibdeps" \
    bash -c "dpkg-deb -f '$deb' Depends | grep -q 'libqt5widgets5' && dpkg-deb -f '$deb' Depends | grep -q 'libqt5serialport5'"
check "control: Qt's German translations" \
    bash -c "dpkg-deb -f '$deb' Depends | grep -q 'qttranslations5-l10n'"

# Each dependency (one of its alternatives, in the version asked for) is installed here: the
# package would install alone, fetching nothing, and the program unpacked below runs on them.
dependencies_installed() {
    local groups group alternatives alternative name relation wanted status have satisfied
    IFS=',' read -ra groups <<<"$(dpkg-deb -f "$deb" Depends)"
    for group in "${groups[@]}"; do
        satisfied=no
        IFS='|' read -ra alternatives <<<"$group"
        for alternative in "${alternatives[@]}"; do
            read -r name relation wanted <<<"$(tr '()' '  ' <<<"$alternative")"
            status=$(dpkg-query -W -f='${db:Status-Abbrev} ${Version}\n' "${name%:any}" 2>/dev/null |
                grep -m 1 '^ii ')
            [ -n "$status" ] || continue
            have=${status##* }
            [ -z "$relation" ] || dpkg --compare-versions "$have" "$relation" "$wanted" || continue
            satisfied=yes
            break
        done
        [ "$satisfied" = yes ] || { echo "   not installed here:$group"; return 1; }
    done
}
check "control: every dependency is installed on this machine" dependencies_installed

# What dpkg would put on the system, unpacked into the scratch folder instead.
root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
contents="$(dpkg-deb -c "$deb")" || { echo "FAIL: dpkg-deb -c"; exit 1; }
outside_usr="$(awk '$6 != "./" && index($6, "./usr/") != 1 { print "   " $6 }' <<<"$contents")"
check "every file of the package under /usr" [ -z "$outside_usr" ]
[ -z "$outside_usr" ] || echo "$outside_usr"
not_root="$(awk '$2 != "root/root" { print "   " $2 " " $6 }' <<<"$contents")"
check "every file of the package owned by root" [ -z "$not_root" ]
[ -z "$not_root" ] || echo "$not_root"

# The unpacked program, started from the scratch folder with a home of its own there: nothing it
# might write lands outside.
mkdir -p "$work/home"
check "zeitlotse --version from the unpacked usr/bin prints $version" \
    bash -c "cd '$work' && [ \"\$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME='$work/home' XDG_CONFIG_HOME='$work/home/.config' XDG_DATA_HOME='$work/home/.local/share' XDG_CACHE_HOME='$work/home/.cache' '$root/usr/bin/zeitlotse' --version)\" = 'zeitlotse $version' ]"
desktop="$root/usr/share/applications/zeitlotse.desktop"
check "desktop entry is valid" desktop-file-validate "$desktop"
check "desktop entry: German and English names" \
    bash -c "grep -q '^Comment=' '$desktop' && grep -q '^Comment\[de\]=' '$desktop' && grep -q '^Exec=zeitlotse$' '$desktop' && grep -q '^Icon=zeitlotse$' '$desktop'"
for size in 16 32 48 256; do
    check "icon ${size}x${size} in the hicolor theme" \
        bash -c "file '$root/usr/share/icons/hicolor/${size}x${size}/apps/zeitlotse.png' | grep -q '${size} x ${size}'"
done
check "scalable icon" test -s "$root/usr/share/icons/hicolor/scalable/apps/zeitlotse.svg"
doc="$root/usr/share/doc/zeitlotse"
check "operator's guide" grep -q '^# ' "$doc/anleitung.md"
check "the guide as the web page the help dialog names" grep -q '<h1>' "$doc/anleitung.html"
for picture in $(grep -o '(anleitung-[a-z-]*\.png)' "$doc/anleitung.md" | tr -d '()'); do
    check "the guide's picture $picture" test -s "$doc/$picture"
done
check "copyright and changelog" \
    bash -c "test -s '$doc/copyright' && gzip -t '$doc/changelog.gz'"

echo "$failures failed"
[ "$failures" -eq 0 ]
