#!/bin/bash
# Drives the program ondivex under its own Xvfb with xdotool, as a person
# would use it, and checks its trace (-trace), its exit code, its message
# boxes and screenshots. The cases of the screensaver protocol and the
# desktop are in ondivex_screensaver_cases.sh.
#   ondivex_test.sh CASE ONDIVEX PICTURE_DIFF COLOUR_COUNT SOURCE_DIR
#                   PLAIN_X_WINDOW CURSOR_PIXELS
# Exits 0 when the case passes, 1 when it fails, 77 (skipped) when Xvfb is
# not installed.
set -u

case_name=${1:?case}
program=${2:?ondivex}
picture_diff=${3:?picture_diff}
colour_count=${4:?framework_screenshot_check}
source_dir=${5:?source folder}
plain_x_window=${6:?plain_x_window}
cursor_pixels=${7:?cursor_pixels}
# The build tree's media, laid out as installed: shader/ holds the library's
# effects and the program's, textures/ the images.
media_dir=$(cd "$(dirname "$program")/.." && pwd)
# The library's effects, in the build tree's data folder of the library.
library_effects=$(ls -d "$media_dir"/share/libondivex*/shader | head -1)
unset XSCREENSAVER_WINDOW  # a window of the session's screensaver is not the test's
title="Shader 2.0 Ondivex V. 1.1 (Build:Tue May 24 09:50:34 2005)"
leak_text="The D3D device has a non-zero reference count, meaning some objects were not released."

. "$(dirname "$0")/xvfb_session.sh"

# Starts the program in the background with the given arguments and waits
# until its first picture is on the screen.
launch_program() {
    fresh_log
    (LP_NUM_THREADS=${LP_NUM_THREADS:-2} with_default_signals "$program" "$@" -trace -noerrormsgboxes) \
        >"$log" 2>"$errors" &
    app_pid=$!
    wait_for_line "^shown$"
}

# The same, and finds the program's own window.
start_program() {
    launch_program "$@"
    find_window
}

find_window() {
    window=$(xdotool search --sync --name "^$(printf '%s' "$title" | sed 's/[.()]/\\&/g')\$" | head -1)
    [ -n "$window" ] || fail "no window titled '$title'"
    xdotool windowfocus --sync "$window" 2>/dev/null
}

# Runs the program to its end (it must end by itself within 60 seconds).
run_program() {
    fresh_log
    LP_NUM_THREADS=${LP_NUM_THREADS:-2} timeout 60 "$program" "$@" -trace -noerrormsgboxes >"$log" 2>"$errors"
    exit_code=$?
}

# A window by its exact name, found with xwininfo: the message boxes name
# themselves in UTF-8 only, which xdotool's search does not read. Waits up
# to 30 seconds.
window_named() {
    local id
    for _ in $(seq 300); do
        id=$(xwininfo -root -tree | grep -F "\"$1\": " | head -1 | awk '{print $1}')
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Closes a message box as a person would: focus it and press Enter.
close_box() {
    xdotool windowfocus --sync "$1" 2>/dev/null
    sleep 0.2
    xdotool key Return
}

shot() { import -window "$window" -depth 8 "$work/$1.ppm" || fail "no screenshot $1"; }

# "changed N box L T R B" between two screenshots.
changes() { "$picture_diff" "$work/$1.ppm" "$work/$2.ppm" "${3:-8}" ${4:+$4 $5 $6 $7}; }
changed_count() { changes "$@" | cut -d' ' -f2; }

# Pixels near a colour in a rectangle of a screenshot.
colour_pixels() { "$colour_count" "$work/$1.ppm" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "$9"; }

client_size() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }

# Waits for N more trace lines matching PATTERN than there were before.
after_key() {
    local pattern=$1 before
    before=$(count_lines "$pattern")
    shift
    key "$@"
    wait_for_line "$pattern" $((before + 1))
}

last_line() { grep -E "$1" "$log" | tail -1; }

# Waits until the program has drawn at least 10 x (N - 1) more frames: it
# writes "frames" every tenth frame. Pictures are taken after frames, not
# seconds, so that a loaded machine sees the same water.
wait_frames() {
    wait_for_line "^frames " $(($(count_lines "^frames ") + $1))
}

# Holds the left button at (X, Y) in the window until three drops have fallen.
hold_for_drops() {
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1
    wait_for_line "^drop " 3
    xdotool mouseup 1
}

# Presses U, expecting showControls to become STATE, and checks against the
# screenshot BEFORE that the pixels that changed lie right of PANEL_LEFT,
# where the panels are, on a still picture.
expect_u_changes_only_panels() {
    local before=$1 state=$2 panel_left=$3 count left
    after_key "^showControls $state$" u
    wait_frames 2
    shot "$before-u"
    read -r _ count _ left _ _ _ <<<"$(changes "$before" "$before-u")"
    [ "$count" -gt 200 ] || fail "U changed only $count pixels"
    [ "$left" -ge "$panel_left" ] || fail "U changed pixels left of the panels (from x $left)"
}

# The program's end: exit code 0, everything released, no leak report.
expect_clean_end() {
    expect_exit 0
    expect_line "^destroyed live=0$"
    ! grep -qF "$leak_text" "$errors" || fail "leak report: $(cat "$errors")"
}

# The program's end by the signal SIG (TERM, INT, HUP) after releasing
# everything: the shell sees 128 + the signal's number.
expect_end_by_signal() {
    wait_for_exit
    [ "$exit_code" = $((128 + $(kill -l "$1"))) ] || fail "exit code $exit_code, not the end by SIG$1"
    expect_line "^destroyed live=0$"
    expect_line "^end by signal $(kill -l "$1")$"
    ! grep -qF "$leak_text" "$errors" || fail "leak report: $(cat "$errors")"
}

expect_clean_escape() {
    press_escape
    expect_clean_end
}

# A folder holding a copy of the program and the media it is given, so
# that missing or altered media can be shown: the copy finds its media
# beside itself and nowhere else.
program_copy_with() {
    local copy="$work/copy"
    mkdir -p "$copy/bin"
    cp "$program" "$copy/bin/ondivex"
    for item in "$@"; do
        mkdir -p "$copy/$(dirname "$item")"
        cp -rL "$media_dir/$item" "$copy/$item"
    done
    program="$copy/bin/ondivex"
    cd "$copy" || fail "no copy folder"
}

# ---------------------------------------------------------------- the program

case_start_and_escape() {
    start_display
    start_program
    [ "$(xdotool getwindowname "$window")" = "$title" ] || fail "title '$(xdotool getwindowname "$window")'"
    [ "$(client_size)" = "600x600" ] || fail "client size $(client_size), expected 600x600"
    expect_line "^start grid 512x512 demo$"
    expect_line "^reset 600x600 grid 512x512 velocity 0.30 damping 0.008 layout 4$"
    expect_line "^wind 0.00$"  # the demo starts still
    shot start
    # The overlay is hidden: no yellow statistics at the top-left.
    [ "$(colour_pixels start 0 0 400 60 255 255 0 40)" = 0 ] || fail "text shown at start"
    # The panels are shown: hiding them changes their place and nothing else.
    expect_u_changes_only_panels start 0 430
    expect_clean_escape
}

case_window_sizes() {
    start_display
    # grid argument(s) -> grid, window, mode; -windowed keeps the
    # screensaver in a window so its size shows.
    local cases=(
        "64|64x64|128x128|demo"
        "65|65x65|130x130|demo"
        "128|128x128|256x256|demo"
        "301|301x301|600x600|demo"
        "0|512x512|600x600|demo"
        "256 /s -windowed|256x256|512x512|screensaver"
    )
    for c in "${cases[@]}"; do
        IFS='|' read -r arguments grid size mode <<<"$c"
        # shellcheck disable=SC2086
        run_program $arguments -quitafterframe:2
        [ "$exit_code" = 0 ] || fail "'$arguments': exit code $exit_code"
        expect_line "^start grid $grid $mode$"
        expect_line "^reset $size grid $grid "
        expect_line "^seed 1$"  # the demo and /s rain alike in every run
    done
    # The screensaver's own defaults: a coarser grid, faster rings, the wind.
    run_program /s -windowed -quitafterframe:2
    [ "$exit_code" = 0 ] || fail "'/s -windowed': exit code $exit_code"
    expect_line "^reset 512x512 grid 256x256 velocity 0.70 "
    expect_line "^wind 1.00$"
}

case_preview_and_about() {
    start_display
    run_program /p 1234
    [ "$exit_code" = 0 ] || fail "/p: exit code $exit_code"
    expect_no_line "^created"
    # The about box is a real dialog: found by its caption and closed with Enter.
    fresh_log
    LP_NUM_THREADS=2 "$program" /c:1234 -trace >"$log" 2>"$errors" &
    app_pid=$!
    local box
    box=$(window_named "Implict Ondivex") || fail "no about box"
    close_box "$box"
    expect_exit 0
    expect_no_line "^created"
    ! xwininfo -root -tree | grep -qF '"Implict Ondivex": ' || fail "the about box is still open"
}

case_overlay_and_help() {
    start_display
    start_program 300
    shot before
    # F1 shows the orange help with the rest of the overlay hidden, and hides it.
    after_key "^showHelp 1$" F1
    wait_frames 2
    shot alone
    [ "$(colour_pixels alone 0 300 420 600 255 191 0 40)" -gt 200 ] || fail "no orange help without the overlay"
    [ "$(colour_pixels alone 0 0 420 40 255 255 0 40)" -eq 0 ] || fail "statistics without the overlay"
    after_key "^showHelp 0$" F1
    after_key "^showText 1$" t
    wait_frames 2
    shot text
    # Yellow statistics at the top-left, and "Press F1 for help" near the bottom.
    [ "$(colour_pixels text 0 0 420 40 255 255 0 40)" -gt 30 ] || fail "no yellow statistics"
    [ "$(changed_count before text 8 0 560 120 600)" -gt 30 ] || fail "no help hint at the bottom-left"
    after_key "^showHelp 1$" F1
    wait_frames 2
    shot help
    # The orange help block, as tall as its fifteen lines and the heading.
    [ "$(colour_pixels help 0 300 420 600 255 191 0 40)" -gt 200 ] || fail "no orange help"
    [ "$(colour_pixels help 0 340 420 360 255 191 0 40)" -gt 10 ] || fail "the help's upper lines are missing"
    expect_clean_escape
}

# The statistics keep left of the panels (170 pixels wide at the right edge)
# in a 600-pixel window, the rasteriser's thread note on a line of its own.
case_overlay_beside_panels() {
    start_display
    start_program 300
    after_key "^showText 1$" t
    after_key "^showControls 0$" u
    wait_frames 2
    shot text
    [ "$(colour_pixels text 0 0 430 80 255 255 0 40)" -gt 30 ] || fail "no yellow statistics"
    [ "$(colour_pixels text 430 0 600 80 255 255 0 40)" = 0 ] ||
        fail "the statistics run into the panels' place: $(colour_pixels text 430 0 600 80 255 255 0 40) pixels"
    expect_clean_escape
}

case_hidden_panels_take_no_clicks() {
    start_display
    start_program 128
    after_key "^showControls 0$" u
    # Where the hidden controls lie, quick clicks drop water and do nothing
    # else: button 1 ("Toggle full screen") at (35, 10) in the panel at
    # (256 - 170, 0); the velocity slider at (50, 50) and the rain check box
    # at (50, 100) in the panel at (86, 106).
    xdotool mousemove --window "$window" 146 20 click 1
    wait_for_line "^drop 0.570 0.078$"
    xdotool mousemove --window "$window" 150 167 click 1
    wait_for_line "^drop 0.586 0.652$"
    xdotool mousemove --window "$window" 145 211 click 1
    wait_for_line "^drop 0.566 0.824$"
    # T's line comes after every effect of the clicks.
    after_key "^showText 1$" t
    [ "$(count_lines '^reset')" = 1 ] || fail "a click rebuilt the scene: $(grep '^reset' "$log")"
    expect_no_line "^(velocity|rain) "
    # Shown again, the panels take their clicks: button 1 goes full screen.
    after_key "^showControls 1$" u
    xdotool mousemove --window "$window" 146 20 click 1
    wait_for_line "^reset 1024x768 grid 128x94 "
    [ "$(count_lines '^drop 0.570 0.078$')" = 1 ] || fail "the shown button's click dropped water too"
    expect_clean_escape
}

case_state_keys() {
    start_display
    start_program 64
    after_key "^rain on interval 10 slider 10$" space
    after_key "^rain off interval 10 slider 10$" space
    # Velocity in whole hundredths: 0.30 -> 0.33 -> ... up to 1.00, then stays.
    after_key "^velocity 0.33 slider 33$" Right
    for _ in $(seq 14); do key Right; done
    [ "$(last_line '^velocity')" = "velocity 1.00 slider 100" ] || fail "after many RIGHT: $(last_line '^velocity')"
    after_key "^velocity 1.00 slider 100$" Right
    after_key "^velocity 0.90 slider 90$" Left
    for _ in $(seq 24); do key Left; done
    [ "$(last_line '^velocity')" = "velocity 0.10 slider 10" ] || fail "after many LEFT: $(last_line '^velocity')"
    # Rain interval 1 to 100, the slider at 100 / interval.
    after_key "^rain off interval 9 slider 11$" Up
    for _ in $(seq 9); do key Up; done
    [ "$(last_line '^rain')" = "rain off interval 1 slider 100" ] || fail "after many UP: $(last_line '^rain')"
    after_key "^rain off interval 2 slider 50$" Down
    # W, P's flag and T are traced too.
    after_key "^wireframe 1$" w
    after_key "^wireframe 0$" w
    expect_clean_escape
}

case_rain_slider() {
    start_display
    start_program 128
    after_key "^rain on interval 10 slider 10$" space
    # The rain-rate slider: 100 wide at (50, 124) of the panel at
    # (256 - 170, 256 - 150); its thumb's centre runs from 5.5 to 94.5 over
    # the values 1 to 100. Pixel 35 chooses 34, which gives interval 2.
    local x0=$((86 + 50)) y=$((106 + 124 + 11)) before
    for target in "35 34 2" "99 100 1" "0 1 100"; do
        read -r dx value interval <<<"$target"
        before=$(count_lines "^rain on interval $interval slider $value$")
        xdotool mousemove --window "$window" $((x0 + dx)) $y mousedown 1
        sleep 0.2
        xdotool mouseup 1
        wait_for_line "^rain on interval $interval slider $value$" $((before + 1))
    done
    expect_no_line "^drop "
    expect_clean_escape
}

case_grid_keys() {
    start_display
    start_program 128
    after_key "^reset 256x256 grid 64x128 " x
    after_key "^reset 256x256 grid 64x64 " y
    after_key "^reset 256x256 grid 128x64 " alt+x
    after_key "^reset 256x256 grid 128x128 " alt+y
    expect_clean_escape
}

case_grid_limits() {
    start_display
    start_program 2
    after_key "^reset 128x128 grid 1x2 " x
    # Halving 1 gives 0: refused, the grid of 1 x 2 stays and the program goes on.
    after_key "^notice The grid 0 x 2 cannot be used" x
    expect_line "^grid 1x2 restored$"
    wait_for_line "^reset 128x128 grid 1x2 " 2
    # Doubling past the device's limit is refused the same way. Every press
    # ends in a rebuild: at the doubled grid, or at the kept one after a refusal.
    local limit
    for _ in $(seq 20); do
        after_key "^reset " alt+x
        grep -q "^notice The grid [0-9]* x 2 cannot be used" <(grep -v "0 x 2" "$log") && break
    done
    limit=$(last_line "^reset 128x128 grid [0-9]*x2 " | sed 's/.* grid \([0-9]*\)x2 .*/\1/')
    wait_for_line "^notice The grid $((limit * 2)) x 2 cannot be used: each side must be 1 to $limit cells"
    after_key "^reset 128x128 grid $((limit / 2))x2 " x
    expect_clean_escape
}

# A resize after X or Y takes back the halvings that no longer leave a cell
# (and doublings beyond the device's limit): the program goes on, never
# ending over the grid.
case_resize_after_grid_keys() {
    start_display
    start_program 16
    after_key "^reset 128x128 grid 8x16 " x
    xdotool windowsize "$window" 9 681
    wait_for_line "^reset 9x681 grid 1x16 "
    after_key "^reset 9x681 grid 2x16 " alt+x
    xdotool windowsize "$window" 527 14
    wait_for_line "^reset 527x14 grid 32x1 "
    # A key's halving to no cell is refused as ever.
    after_key "^notice The grid 32 x 0 cannot be used" y
    wait_for_line "^reset 527x14 grid 32x1 " 2
    xdotool windowsize "$window" 128 128
    wait_for_line "^reset 128x128 grid 32x16 "
    expect_clean_escape
}

case_rebuilds_release_everything() {
    start_display
    start_program 16
    # 200 rebuilds, alternating between 8 x 16 and 16 x 16.
    local keys=()
    for _ in $(seq 100); do keys+=(x alt+x); done
    xdotool key --window "$window" --delay 15 "${keys[@]}"
    wait_for_line "^reset [0-9x]* grid 16x16 " 101
    [ "$(count_lines "^reset [0-9x]* grid 8x16 ")" = 100 ] || fail "$(count_lines "^reset [0-9x]* grid 8x16 ") rebuilds at 8 x 16"
    [ "$(count_lines "^destroyed live=0$")" = 200 ] || fail "not every rebuild released everything"
    expect_clean_escape
}

case_bad_grid() {
    start_display
    run_program -5
    [ "$exit_code" = 2 ] || fail "exit code $exit_code for grid -5"
    grep -q "The grid -5 x -5 cannot be used: each side must be at least 1 cell." "$errors" ||
        fail "no clear message: $(cat "$errors")"
    expect_no_line "^created"
    # Beyond the driver's texture size: refused before any window exists,
    # naming the driver's limit, the same for every side beyond it. A side
    # whose window size or cell count would overflow is refused before any
    # arithmetic on it (the sanitizer build traps an overflow).
    local side limit limits=""
    for side in 16385 32768 32769 99999 1073741824; do
        run_program -grid "$side"
        [ "$exit_code" = 2 ] || fail "exit code $exit_code for grid $side"
        limit=$(sed -n "s/^Ondivex: The grid $side x $side cannot be used: each side must be 1 to \([0-9]*\) cells\.$/\1/p" "$errors")
        [ -n "$limit" ] || fail "no clear message for grid $side: $(cat "$errors")"
        limits="$limits $limit"
        expect_no_line "^start grid"
    done
    [ "$(tr ' ' '\n' <<<"$limits" | sort -u | grep -c .)" = 1 ] && [ "$limit" -lt 16385 ] ||
        fail "the limits named:$limits"
}

# ---------------------------------------------------------------- the scene

case_click_makes_rings() {
    start_display
    # Undamped, so that the rings are still there however many frames pass.
    start_program 128 -damping 0
    shot flat
    # A quick click at (100, 160): pressed and released within a frame or two.
    xdotool mousemove --window "$window" 100 160 click 1
    wait_for_line "^drop 0.391 0.625$"
    # Frames, not seconds, set how far the rings have spread: the early
    # picture is at most ten frames after the drop, the late one at least
    # eighty.
    local ticks
    ticks=$(count_lines "^frames ")
    wait_for_line "^frames " $((ticks + 1))
    shot early
    wait_for_line "^frames " $((ticks + 9))
    shot late
    local count left top right bottom early_size late_size
    read -r _ count _ left top right bottom <<<"$(changes flat early)"
    [ "$count" -gt 10 ] || fail "the click changed only $count pixels"
    # At first the change lies around the click (a drop is 2.5 cells, 5
    # pixels, wide and reaches 11 cells; the waves move a cell in about 3
    # frames; the light its lens focuses, worked out a texel of 3 pixels at a
    # time and spread over about one, reaches a few pixels further).
    [ "$left" -ge 40 ] && [ "$right" -le 160 ] && [ "$top" -ge 100 ] && [ "$bottom" -le 220 ] ||
        fail "early change in the box $left $top $right $bottom, not around (100, 160)"
    early_size=$(( (right - left) * (bottom - top) ))
    read -r _ count _ left top right bottom <<<"$(changes flat late)"
    late_size=$(( (right - left) * (bottom - top) ))
    [ "$late_size" -gt $((early_size * 2)) ] || fail "the rings did not spread: box $early_size, then $late_size pixels"
    expect_clean_escape
}

case_right_button_flattens() {
    start_display
    start_program 128
    shot flat
    hold_for_drops 60 180
    wait_frames 2
    shot rippled
    [ "$(changed_count flat rippled)" -gt 10 ] || fail "the click left no rings"
    xdotool mousedown 3
    wait_frames 2
    shot held
    xdotool mouseup 3
    [ "$(changed_count flat held 2)" = 0 ] || fail "holding the right button left $(changes flat held 2)"
    expect_clean_escape
}

case_screensaver_rain() {
    start_display
    # Without the wind, so that flattened water stands still below.
    start_program 128 /s -windowed -wind 0
    expect_line "^start grid 128x128 screensaver$"
    shot first
    wait_frames 4
    shot second
    wait_frames 4
    shot third
    [ "$(changed_count first second)" -gt 20 ] || fail "rain did not change the picture"
    [ "$(changed_count second third)" -gt 20 ] || fail "rain stopped changing the picture"
    # No panel is drawn: with the rain off and the water flattened (a right
    # click), showing them (U) changes their place and nothing else.
    after_key "^rain off " space
    xdotool mousemove --window "$window" 40 40 click 3
    wait_frames 2
    shot calm
    expect_u_changes_only_panels calm 1 86
    expect_clean_escape
}

case_wireframe() {
    start_display
    start_program 128 -width:300 -height:200
    after_key "^showControls 0$" u
    after_key "^wireframe 1$" w
    wait_frames 2
    shot lines
    # Only the stretched quad's edges are drawn, with the water's colours:
    # its diagonal from the top-left to the bottom-right, and nothing in
    # the middle of either triangle.
    local on_diagonal=0 x y
    for x in 30 90 150 210 270; do
        y=$((x * 200 / 300))
        [ "$(colour_pixels lines $((x - 2)) $((y - 2)) $((x + 3)) $((y + 3)) 0 0 0 20)" -lt 25 ] && on_diagonal=$((on_diagonal + 1))
    done
    [ "$on_diagonal" = 5 ] || fail "the diagonal is drawn at only $on_diagonal of 5 places"
    [ "$(colour_pixels lines 200 20 280 80 0 0 0 0)" = 4800 ] || fail "pixels inside the upper triangle"
    [ "$(colour_pixels lines 20 120 100 180 0 0 0 0)" = 4800 ] || fail "pixels inside the lower triangle"
    after_key "^wireframe 0$" w
    wait_frames 2
    shot solid
    [ "$(colour_pixels solid 0 0 300 200 0 0 0 0)" = 0 ] || fail "the water image has black holes"
    expect_clean_escape
}

case_benchmark_box() {
    start_display
    # Message boxes are shown here: "Timings" is a real dialog.
    fresh_log
    (LP_NUM_THREADS=2 with_default_signals "$program" 16 -trace) >"$log" 2>"$errors" &
    app_pid=$!
    wait_for_line "^shown$"
    find_window
    shot flat
    hold_for_drops 64 115
    wait_frames 2
    shot rippled
    [ "$(changed_count flat rippled)" -gt 5 ] || fail "the click left no rings"
    # While the device settings are shown (button 3), a request waits; P
    # twice before the benchmark's frame gives one run once they close (F2).
    xdotool mousemove --window "$window" 60 69 click 1
    sleep 0.5
    key p
    key p
    sleep 0.5
    expect_no_line "^benchmark vector"
    key F2
    local box
    box=$(window_named "Timings") || fail "no Timings box"
    expect_line "^benchmark vector size 16 16 a vector reduce takes [0-9.e+-]+ms a vector-vector add takes [0-9.e+-]+ms$"
    close_box "$box"
    wait_for_line "^benchmark closed$"
    xdotool mousemove --window "$window" 64 115  # off the buttons, so none is lit
    wait_frames 2
    shot after
    [ "$(changed_count flat after 2)" = 0 ] || fail "the water is not flat after the benchmark: $(changes flat after 2)"
    [ "$(count_lines "^benchmark vector")" = 1 ] || fail "P pressed twice ran $(count_lines "^benchmark vector") benchmarks"
    expect_clean_escape
}

# SIGTERM, SIGINT and ESC end the program within a second while the
# benchmark runs, a signal by the signal itself; the window says that it runs.
case_benchmark_ends_on_signal() {
    start_display
    local how expected
    for how in TERM INT Escape; do
        start_program 256
        shot before
        after_key "^benchmark running$" p
        shot running
        [ "$(changed_count before running)" -gt 100 ] || fail "the window does not show that the benchmark runs"
        if [ "$how" = Escape ]; then xdotool key --window "$window" Escape; else kill -"$how" "$app_pid"; fi
        ended_within 1 || fail "$how did not end the program within a second of the benchmark"
        if [ "$how" = Escape ]; then expected=0; else expected=$((128 + $(kill -l "$how"))); fi
        [ "$exit_code" = "$expected" ] || fail "exit code $exit_code after $how, expected $expected"
        expect_line "^benchmark interrupted$"
        expect_no_line "^benchmark vector"
        expect_line "^destroyed live=0$"
    done
}

case_missing_pool_image() {
    start_display
    program_copy_with shader
    run_program 16
    [ "$exit_code" = 255 ] || fail "exit code $exit_code without pool.png"
    grep -q "Critical Error: File 'textures/pool.png' not found.$" "$errors" ||
        fail "no message naming the path: $(cat "$errors")"
    grep -q "^Error: Unable to load pool cubemap$" "$errors" || fail "no cube-map message: $(cat "$errors")"
    [ "$(grep -n "" "$errors" | grep -E "pool.png|cubemap" | cut -d: -f1 | paste -sd' ')" = "1 2" ] ||
        fail "the two messages in the wrong order: $(cat "$errors")"
}

case_missing_main_effect() {
    start_display
    program_copy_with textures
    mkdir -p shader
    run_program 16
    [ "$exit_code" = 6 ] || fail "exit code $exit_code without main.fx"
    grep -q "Critical Error: File 'main.fx' not found." "$errors" || fail "no message: $(cat "$errors")"
    expect_no_line "^shown$"
    ! grep -q "HLSL Compile Error" "$errors" || fail "a compile box for a missing file"
}

case_broken_displace_pass() {
    start_display
    program_copy_with textures shader
    # A technique the device cannot validate: its vertex function is missing.
    sed -i 's/VertexShader = compile vs_3_0 vsDisplace();/VertexShader = compile vs_3_0 vsMissing();/' shader/main.fx
    run_program 16
    [ "$exit_code" = 6 ] || fail "exit code $exit_code with a broken tDisplacePass"
    grep -q "HLSL Compile Error" "$errors" || fail "no compile message: $(cat "$errors")"
    expect_no_line "^shown$"
    # Without the technique at all the reset fails with a message naming the
    # file and the technique.
    cp "$media_dir/shader/main.fx" shader/main.fx
    sed -i 's/^technique tDisplacePass {/technique tOtherPass {/' shader/main.fx
    run_program 16
    [ "$exit_code" = 6 ] || fail "exit code $exit_code without tDisplacePass"
    ! grep -q "HLSL Compile Error" "$errors" || fail "a compile message without a compile error"
    grep -q "Critical Error: File '$PWD/shader/main.fx' has no technique 'tDisplacePass'." "$errors" ||
        fail "no message naming the file and the technique: $(cat "$errors")"
}

# A stale copy of the library's effects in the folder ONDIVEX_DATA_DIR
# names: an effect there that lacks a technique the library uses ends the
# program with -1 and a message naming the file and the technique, before
# anything is drawn with the wrong pass.
case_renamed_library_technique() {
    start_display
    program_copy_with textures shader
    mkdir -p stale/shader
    cp "$library_effects"/cl*.fx stale/shader/
    export ONDIVEX_DATA_DIR="$PWD/stale"
    local file name
    for file_and_name in clVector.fx:tVectorAdd clFloat.fx:tInvert clCrNiVector.fx:tCompRHS; do
        file=${file_and_name%%:*}
        name=${file_and_name#*:}
        sed -i "s/\\b$name\\b/${name}Old/" "stale/shader/$file"
        grep -q "${name}Old" "stale/shader/$file" || fail "$file has no $name to rename"
        run_program 16
        [ "$exit_code" = 255 ] || fail "exit code $exit_code with $name renamed in $file"
        grep -q "Critical Error: File '$PWD/stale/shader/$file' has no technique '$name'." "$errors" ||
            fail "no message naming $file and $name: $(cat "$errors")"
        expect_no_line "^shown$"
        cp "$library_effects/$file" "stale/shader/$file"
    done
    unset ONDIVEX_DATA_DIR
}

# The manual page's EXIT STATUS entry for TAG (a code, or "signal"), its
# lines joined by blanks.
manual_entry() {
    awk -v tag="$1" '
        /^\.SH/ { inside = $0 ~ /EXIT STATUS/; entry = 0; next }
        inside && /^\.TP/ { getline; entry = ($0 == ".B " tag); next }
        inside && entry { printf "%s ", $0 }' "$source_dir/desktop/ondivex.1"
}

# Each way of ending gives the exit status the manual page gives it, and the
# page's entry for that status names the cause.
case_exit_codes_match_manual() {
    start_display
    local original=$program setup arguments code tag words entry
    while IFS='|' read -r setup arguments code tag words; do
        program=$original
        cd "$source_dir" || fail "no source folder"
        rm -rf "$work/copy"
        case "$setup" in
            no-main) program_copy_with textures; mkdir -p shader ;;
            main-technique)
                program_copy_with textures shader
                sed -i 's/^technique tMainPass {/technique tOtherPass {/' shader/main.fx ;;
            no-pool) program_copy_with shader ;;
            library-technique)
                program_copy_with textures shader
                mkdir -p stale/shader
                cp "$library_effects"/cl*.fx stale/shader/
                sed -i 's/\btVectorAdd\b/tVectorAddOld/' stale/shader/clVector.fx
                export ONDIVEX_DATA_DIR="$PWD/stale" ;;
        esac
        if [ "$setup" = signal ]; then
            launch_program 16
            kill -TERM "$app_pid"
            wait_for_exit
        else
            # shellcheck disable=SC2086
            run_program $arguments
        fi
        unset ONDIVEX_DATA_DIR
        [ "$exit_code" = "$code" ] || fail "$setup '$arguments': exit code $exit_code, the manual says $code"
        entry=$(manual_entry "$tag")
        [ -n "$entry" ] || fail "the manual page has no exit status entry '$tag'"
        grep -qF "$words" <<<"$entry" ||
            fail "$setup '$arguments': the manual's entry '$tag' does not name '$words': $entry"
    done <<CASES
none|/p|0|0|/p
none|--version|0|0|version
none|16 -width:wide|1|1|framework switch
none|16 hello|2|2|unknown option or argument
none|-grid 99999|2|2|driver's textures
no-main|16|6|6|main.fx
main-technique|16|6|6|lacks a technique
no-pool|16|255|255|pool image
library-technique|16|255|255|library effect
signal||143|signal|SIGTERM
CASES
}

# With vsync on (the default) frames follow the display even though the
# virtual X server's swap returns at once: a small grid that could run at
# well over 100 frames a second shows the refresh rate (60 Hz here). A frame
# delay (-delay, microseconds) lowers the rate below the display's.
case_paced_frames() {
    start_display
    local delay highest lowest
    while read -r delay highest lowest; do
        start_program 64 -delay "$delay"
        wait_for_line "^stats .* fps" 4
        expect_line "vsync on$"
        # The third and fourth lines each count a whole second after the start.
        grep -E "^stats " "$log" | tail -n 2 | awk '{ print $2 }' >"$work/rates"
        awk -v h="$highest" '$1 > h { bad = 1 } END { exit bad }' "$work/rates" ||
            fail "-delay $delay: frames faster than $highest fps: $(tr '\n' ' ' <"$work/rates") fps"
        awk -v l="$lowest" '$1 < l { slow = 1 } END { exit slow }' "$work/rates" ||
            fail "-delay $delay: frames slower than $lowest fps: $(tr '\n' ' ' <"$work/rates") fps"
        expect_clean_escape
    done <<CASES
0 66 20
50000 20.5 10
CASES
}

. "$(dirname "$0")/ondivex_screensaver_cases.sh"

"case_$case_name"
echo "PASS ($case_name)"
