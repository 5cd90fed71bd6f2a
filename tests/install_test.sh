#!/bin/bash
# Installs the build into a temporary prefix with cmake --install and checks
# what a desktop reads there: the files in their places, both desktop entries
# (desktop-file-validate), the AppStream metainfo (appstreamcli validate,
# where it is installed), the icons' sizes, the screensaver description
# (xmllint), both compressed manual pages (man -l), and both programs started
# from / finding their media in the prefix (ondivex under its own Xvfb).
#   install_test.sh BUILD_DIR SOURCE_DIR
# Exits 0 when everything holds, 1 when something fails, 77 (skipped) when
# Xvfb is not installed.
set -u

build_dir=${1:?build folder}
source_dir=${2:?source folder}
case_name=install
unset XSCREENSAVER_WINDOW
leak_text="The D3D device has a non-zero reference count, meaning some objects were not released."

. "$(dirname "$0")/xvfb_session.sh"

for tool in desktop-file-validate xmllint man; do
    command -v "$tool" >/dev/null ||
        fail "$tool is not installed (packages desktop-file-utils, libxml2-utils, man-db)"
done

prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"

for file in bin/ondivex bin/ondivex-sim \
    share/ondivex/shader/main.fx share/ondivex/shader/clVector.fx share/ondivex/shader/clFloat.fx \
    share/ondivex/shader/clCrNiVector.fx share/ondivex/shader/levels.fx \
    share/ondivex/textures/pool.png share/ondivex/textures/icon.png share/ondivex/screenshots/water.png \
    share/applications/ondivex.desktop share/applications/screensavers/ondivex.desktop \
    share/metainfo/org.ondivex.ondivex.metainfo.xml share/icons/hicolor/scalable/apps/ondivex.svg \
    share/man/man1/ondivex.1.gz share/man/man1/ondivex-sim.1.gz share/xscreensaver/config/ondivex.xml; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in ondivex ondivex-sim; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
cmp -s "$prefix/share/icons/hicolor/128x128/apps/ondivex.png" "$source_dir/textures/icon.png" ||
    fail "the desktop's icon is not the window's (textures/icon.png)"
for size in 48 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x$size/apps/ondivex.png"
    [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x$size" ] ||
        fail "the ${size}x$size icon is $(identify -format '%wx%h' "$icon" 2>&1)"
done
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/ondivex.svg" 2>"$work/svg" ||
    fail "the scalable icon is not well-formed: $(cat "$work/svg")"

# The desktop entry: valid, and its program and icon are the installed ones.
entry="$prefix/share/applications/ondivex.desktop"
desktop-file-validate "$entry" >"$work/validate" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate")"
[ ! -s "$work/validate" ] || fail "desktop-file-validate complains: $(cat "$work/validate")"
grep -qx "Exec=ondivex" "$entry" || fail "the entry does not run ondivex"
grep -qx "Icon=ondivex" "$entry" || fail "the entry does not name the icon ondivex"

# The screensaver's entry, where desktops look for screensavers: valid (a
# hint about its reserved category aside), hidden from menus, and it starts
# the program on the daemon's window.
saver="$prefix/share/applications/screensavers/ondivex.desktop"
desktop-file-validate "$saver" >"$work/validate" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate")"
! grep -v ": hint: " "$work/validate" | grep -q . ||
    fail "desktop-file-validate complains about the screensaver entry: $(cat "$work/validate")"
for line in "Exec=ondivex -root" "TryExec=ondivex" "NoDisplay=true" "Categories=Screensaver;"; do
    grep -qxF "$line" "$saver" || fail "the screensaver entry lacks '$line'"
done

if command -v appstreamcli >/dev/null; then
    # Pedantic too: only what needs the network (the home page and the
    # screenshot's address) is left unchecked.
    appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/org.ondivex.ondivex.metainfo.xml" \
        >"$work/appstream" 2>&1 || fail "appstreamcli validate: $(cat "$work/appstream")"
    ! grep -q '^[EWIP]: ' "$work/appstream" || fail "appstreamcli validate --pedantic: $(cat "$work/appstream")"
    # The screenshot named there is the picture installed beside the media.
    size=$(sed -n 's/.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\1x\2/p' \
        "$prefix/share/metainfo/org.ondivex.ondivex.metainfo.xml")
    [ -n "$size" ] && [ "$(identify -format '%wx%h' "$prefix/share/ondivex/screenshots/water.png")" = "$size" ] ||
        fail "the metainfo's screenshot ($size) is not the installed picture"
else
    echo "(appstreamcli is not installed: the metainfo is not validated)"
fi

xmllint --noout "$prefix/share/xscreensaver/config/ondivex.xml" 2>"$work/xml" ||
    fail "the screensaver description is not well-formed: $(cat "$work/xml")"

# Both manual pages render, without a warning, under their names.
for page in ondivex ondivex-sim; do
    LC_ALL=C MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/$page.warnings" ||
        fail "man -l $page.1.gz failed: $(cat "$work/$page.warnings")"
    [ ! -s "$work/$page.warnings" ] || fail "man -l $page.1.gz warns: $(cat "$work/$page.warnings")"
    grep -q "^NAME" "$work/$page.txt" && grep -q "^ *$page  *- " "$work/$page.txt" ||
        fail "$page.1 renders without its NAME line: $(head -5 "$work/$page.txt")"
done

# The programs, started from /, find their media in the prefix: the
# simulator shades the pool into a picture; the screensaver chooses the
# prefix's data folder and the demo shows its first picture.
cd / || fail "no /"
"$prefix/bin/ondivex-sim" --grid 16x16 --steps 2 --drop 0.5,0.5 --render "$work/water.png" >"$log" 2>"$errors" ||
    fail "ondivex-sim from / failed"
[ "$(identify -format '%wx%h' "$work/water.png" 2>/dev/null)" = 16x16 ] || fail "ondivex-sim wrote no 16 x 16 picture"

# Run from a folder that holds an unrelated shader/, the installed programs
# still take their own effects.
mkdir -p "$work/elsewhere/shader"
echo "not an effect" >"$work/elsewhere/shader/clVector.fx"
(cd "$work/elsewhere" && "$prefix/bin/ondivex-sim" --grid 16x16 --steps 2 >"$log" 2>"$errors") ||
    fail "ondivex-sim took the working directory's shader/clVector.fx: $(cat "$errors")"

start_display
run_installed() {
    LP_NUM_THREADS=2 timeout 60 "$prefix/bin/ondivex" 16 "$@" -quitafterframe:3 -trace -noerrormsgboxes \
        >"$log" 2>"$errors"
    exit_code=$?
    [ "$exit_code" = 0 ] || fail "ondivex $* from /: exit code $exit_code"
    expect_line "^shown$"
    expect_line "^destroyed live=0$"
    ! grep -qF "$leak_text" "$errors" || fail "leak report: $(cat "$errors")"
}
run_installed
run_installed /s -windowed
expect_line "^folder $prefix/share/ondivex$"
echo "PASS ($case_name)"
