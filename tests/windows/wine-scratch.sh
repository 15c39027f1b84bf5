# Sourced by the scripts that run Wine for a test or a measurement (run-under-wine,
# bench-startup):
#   wine_scratch_environment SCRATCH
# Every file Wine and the programs under it write lands in SCRATCH: a prefix of its own, and a
# home folder of its own. Wine links the prefix's Documents and Desktop to folders of the home
# (to the home itself where it has none, so the installer's "Dokumente\Zeitlotse" became
# ~/Zeitlotse), and its desktop integration, winemenubuilder, writes menu entries, icons and file
# types into the XDG folders; so both point into SCRATCH, and winemenubuilder is off as well.
wine_scratch_environment() {
    local scratch=$1
    export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
    export HOME="$scratch/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
    export XDG_RUNTIME_DIR="$scratch/runtime"
    # Debian's Wine keeps its wineserver's socket folder in TMPDIR (wine-XXXXXX), and leaves it.
    export TMPDIR="$scratch/tmp"
    export XDG_DESKTOP_DIR="$HOME/Desktop" XDG_DOCUMENTS_DIR="$HOME/Documents"
    export XDG_DOWNLOAD_DIR="$HOME/Downloads" XDG_MUSIC_DIR="$HOME/Music"
    export XDG_PICTURES_DIR="$HOME/Pictures" XDG_VIDEOS_DIR="$HOME/Videos"
    # No system folders (XDG_DATA_DIRS, XDG_CONFIG_DIRS) are set: they are only read.
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
        "$XDG_DESKTOP_DIR" "$XDG_DOCUMENTS_DIR" "$XDG_DOWNLOAD_DIR" "$XDG_MUSIC_DIR" \
        "$XDG_PICTURES_DIR" "$XDG_VIDEOS_DIR"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$TMPDIR"
    # Wine reads the user folders from this file, as xdg-user-dirs writes it.
    cat >"$XDG_CONFIG_HOME/user-dirs.dirs" <<EOF
XDG_DESKTOP_DIR="$XDG_DESKTOP_DIR"
XDG_DOCUMENTS_DIR="$XDG_DOCUMENTS_DIR"
XDG_DOWNLOAD_DIR="$XDG_DOWNLOAD_DIR"
XDG_MUSIC_DIR="$XDG_MUSIC_DIR"
XDG_PICTURES_DIR="$XDG_PICTURES_DIR"
XDG_VIDEOS_DIR="$XDG_VIDEOS_DIR"
EOF
    # No Mono or Gecko download prompts in a fresh prefix, and no desktop integration.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# The places in a home folder that Wine writes to when it is let (a prefix, the folders it links
# the prefix's user folders to, the desktop integration's menus, icons, file types and desktop
# shortcuts, its download cache), one path a line: for a check that the real home gained nothing.
#   wine_home_listing HOME
wine_home_listing() {
    (
        cd "$1" 2>/dev/null || exit 0
        {
            find .wine Zeitlotse Desktop Documents .local/share/applications .local/share/mime \
                .local/share/icons .local/share/desktop-directories .config/menus .cache/wine \
                -maxdepth 4 2>/dev/null
            # a desktop shortcut, where the home itself is the desktop
            find . -maxdepth 1 \( -name '*.desktop' -o -name '*.lnk' \) 2>/dev/null
        } | LC_ALL=C sort
    )
}
