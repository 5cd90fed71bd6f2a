#!/bin/bash
# Drives tests/framework_app under its own Xvfb with xdotool and checks its
# log, its exit code and screenshots.
#   framework_test.sh CASE APP SCREENSHOT_CHECKER
# Exits 0 when the case passes, 1 when it fails, 77 (skipped) when Xvfb is
# not installed.
set -u

case_name=${1:?case}
app=${2:?framework_app}
checker=${3:?framework_screenshot_check}
title="Framework test window"

. "$(dirname "$0")/xvfb_session.sh"

# Starts the program in the background with the given arguments.
start_app() {
    fresh_log
    LP_NUM_THREADS=2 "$app" -noerrormsgboxes "$@" >"$log" 2>"$errors" &
    app_pid=$!
    wait_for_line "^frame-after-reset" 1
    window=$(xdotool search --sync --name "$title" | head -1)
    [ -n "$window" ] || fail "no window titled '$title'"
    xdotool windowfocus --sync "$window" 2>/dev/null
}

# The device lifecycle as one line: "created 320 240, reset 320 240, lost, ...".
lifecycle() {
    grep -E '^(created|reset|lost|destroyed)' "$log" | sed 's/^destroyed.*/destroyed/' | paste -sd, - |
        sed 's/,/, /g'
}

expect_lifecycle() {
    local got
    got=$(lifecycle)
    [ "$got" = "$1" ] || fail "callbacks in the order '$got', expected '$1'"
}

panel_origin() {
    local line
    line=$(grep -E '^panel ' "$log" | tail -1)
    panel_x=$(echo "$line" | cut -d' ' -f2)
    panel_y=$(echo "$line" | cut -d' ' -f3)
}

# ---------------------------------------------------------------- cases

case_start_and_escape() {
    start_display
    start_app
    [ "$(xdotool getwindowname "$window")" = "$title" ] || fail "window title '$(xdotool getwindowname "$window")'"
    local geometry
    geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    [ "$geometry" = "320x240" ] || fail "client size $geometry, expected the suggested 320x240"
    press_escape
    expect_exit 0
    expect_lifecycle "created 320 240, reset 320 240, lost, destroyed"
    expect_line "^destroyed live=0 "
    expect_line "^stats HAL "
}

case_quit_after_frame() {
    start_display
    fresh_log
    LP_NUM_THREADS=2 timeout 30 "$app" -noerrormsgboxes -QuitAfterFrame:7 >"$log" 2>"$errors"
    exit_code=$?
    [ "$exit_code" = 0 ] || fail "exit code $exit_code, expected 0"
    expect_line "^destroyed live=0 frames=7$"
    expect_lifecycle "created 320 240, reset 320 240, lost, destroyed"
    # The device statistics say which rasteriser thread count the program
    # chose for its grid, or that LP_NUM_THREADS gave it; only llvmpipe has one.
    local chosen given
    fresh_log
    env -u LP_NUM_THREADS timeout 30 "$app" -noerrormsgboxes -QuitAfterFrame:1 --grid:128x128 >"$log" 2>"$errors"
    chosen=$(grep '^stats ' "$log")
    fresh_log
    LP_NUM_THREADS=3 timeout 30 "$app" -noerrormsgboxes -QuitAfterFrame:1 --grid:128x128 >"$log" 2>"$errors"
    given=$(grep '^stats ' "$log")
    if [[ "$chosen" == *llvmpipe* ]]; then
        [[ "$chosen" == *", 1 thread (chosen for 128x128)" ]] || fail "statistics after a choice: $chosen"
        [[ "$given" == *", LP_NUM_THREADS=3" ]] || fail "statistics with LP_NUM_THREADS=3: $given"
    else
        [[ "$chosen" != *thread* ]] || fail "a thread count on a renderer that is not llvmpipe: $chosen"
    fi
}

case_switches() {
    start_display
    # Size and position switches override what the program suggests.
    start_app -width:300 -height:200 -startx:40 -starty:30 notaswitch -unknown:1
    local geometry position
    geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    position=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p')
    [ "$geometry" = "300x200" ] || fail "client size $geometry, expected 300x200 from -width/-height"
    [ "$position" = "40,30" ] || fail "window at $position, expected 40,30 from -startx/-starty"
    press_escape
    expect_exit 0
    # -forcehal: the REF device type is not offered, F3 says so and changes nothing.
    start_app -forcehal
    key F3
    sleep 0.5
    press_escape
    expect_exit 0
    grep -q "switched off by the command line" "$errors" || fail "F3 under -forcehal: $(cat "$errors")"
    expect_lifecycle "created 320 240, reset 320 240, lost, destroyed"
    # A malformed value is an error that names the switch; no window opens.
    fresh_log
    LP_NUM_THREADS=2 timeout 30 "$app" -noerrormsgboxes -width:wide >"$log" 2>"$errors"
    exit_code=$?
    [ "$exit_code" = 1 ] || fail "a malformed -width ends with $exit_code, expected 1"
    grep -q "width" "$errors" || fail "the message does not name the switch: $(cat "$errors")"
    expect_no_line "^created"
}

case_resize() {
    start_display
    start_app
    xdotool windowsize "$window" 400 300
    wait_for_line "^reset 400 300"
    wait_for_line "^frame-after-reset" 2
    panel_origin
    [ "$panel_x" = 210 ] || fail "panel at x $panel_x after the resize, expected 400 - 190"
    press_escape
    expect_exit 0
    expect_lifecycle "created 320 240, reset 320 240, lost, reset 400 300, lost, destroyed"
}

# The frames drawn per second of the framework's time over at least a second
# from now, from the frame count and the time the program prints on the key
# Q: a mean over many frames, which holds on a loaded machine.
measured_rate() {
    local first_time first_frames time frames
    key q
    first_time=$(last_line "^time ")
    first_frames=$(last_line "^frames ")
    for _ in $(seq 100); do
        key q
        time=$(last_line "^time ")
        frames=$(last_line "^frames ")
        if awk -v a="$first_time" -v b="$time" 'BEGIN { exit !(b - a >= 1) }'; then
            awk -v t0="$first_time" -v t1="$time" -v n0="$first_frames" -v n1="$frames" \
                'BEGIN { printf "%.1f", (n1 - n0) / (t1 - t0) }'
            return 0
        fi
    done
    fail "the framework's time did not advance by a second: $time after $first_time"
}

last_line() { grep -E "$1" "$log" | tail -1 | cut -d' ' -f2; }

case_vsync_pacing() {
    start_display
    start_app
    local paced free
    paced=$(measured_rate)
    awk -v r="$paced" 'BEGIN { exit !(r <= 62) }' || fail "$paced fps with vsync on"
    key s
    key v
    key Return
    wait_for_line "^frame-after-reset" 2
    free=$(measured_rate)
    awk -v r="$free" 'BEGIN { exit !(r > 100) }' || fail "only $free fps with vsync off"
    press_escape
    expect_exit 0
}

case_settings_change() {
    start_display
    start_app
    # The settings dialog: the next larger resolution, OK (Enter): lost, reset.
    key s
    key period
    key Return
    wait_for_line "^reset 640 480"
    wait_for_line "^frame-after-reset" 2
    geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    [ "$geometry" = "640x480" ] || fail "client size $geometry after choosing 640 x 480"
    # Vertical sync off, then F2: the dialog closes and nothing changes.
    key s
    key v
    key F2
    sleep 0.5
    [ "$(count_lines '^reset')" = 2 ] || fail "F2 applied the settings"
    # REF in the dialog, OK: a new device (lost, destroyed, created, reset).
    key s
    key r
    key Return
    wait_for_line "^stats REF "
    wait_for_line "^frame-after-reset" 3
    # F3 back to HAL.
    key F3
    wait_for_line "^stats HAL " 3
    wait_for_line "^frame-after-reset" 4
    # Alt+Enter: full screen at the desktop's size, then back.
    key alt+Return
    wait_for_line "^reset 1024 768"
    wait_for_line "^frame-after-reset" 5
    expect_line "^key 13 down alt=1$"
    key alt+Return
    wait_for_line "^reset 640 480" 4
    wait_for_line "^frame-after-reset" 6
    press_escape
    expect_exit 0
    expect_lifecycle "created 320 240, reset 320 240, lost, reset 640 480, lost, destroyed, created 640 480, reset 640 480, lost, destroyed, created 640 480, reset 640 480, lost, reset 1024 768, lost, reset 640 480, lost, destroyed"
    [ "$(count_lines '^destroyed live=0 ')" = 3 ] || fail "objects left on a released device"
}

case_default_keys() {
    start_display
    start_app
    # The keyboard callback runs before the message callback, with the
    # upper-case code of a letter.
    key q
    wait_for_line "^fillmode"
    local key_line message_line
    key_line=$(grep -n -E '^key 81 down alt=0$' "$log" | head -1 | cut -d: -f1)
    message_line=$(grep -n -E '^message 0x100 wParam=81$' "$log" | head -1 | cut -d: -f1)
    [ -n "$key_line" ] && [ -n "$message_line" ] && [ "$key_line" -lt "$message_line" ] ||
        fail "keyboard callback (line $key_line) not before the message callback (line $message_line)"
    expect_line "^fillmode 3$"
    grep -q -E '^framestats [0-9.]+ fps \(320 x 240\), X8R8G8B8 \(D24S8\), vsync on$' "$log" ||
        fail "frame statistics: $(grep '^framestats' "$log")"
    # Mouse moves reach the mouse callback.
    for x in 10 20 30; do xdotool mousemove --window "$window" $x 100; sleep 0.1; done
    # F8: wireframe fill, and back.
    key F8
    key q
    wait_for_line "^fillmode" 2
    expect_line "^fillmode 2$"
    [ "$(grep '^moves' "$log" | tail -1 | cut -d' ' -f2)" -ge 3 ] || fail "mouse moves did not reach the mouse callback"
    key F8
    # Pause: the frame time stands still until Pause again.
    key Pause
    key q
    sleep 0.5
    key q
    wait_for_line "^time" 4
    local t1 t2
    t1=$(grep '^time' "$log" | sed -n 3p)
    t2=$(grep '^time' "$log" | sed -n 4p)
    [ "$t1" = "$t2" ] || fail "time moved while paused: $t1, $t2"
    key Pause
    sleep 0.3
    key q
    wait_for_line "^time" 5
    [ "$(grep '^time' "$log" | sed -n 5p)" != "$t2" ] || fail "time still stands after Pause again"
    grep '^fillmode' "$log" | sed -n 3,5p | grep -q -v '^fillmode 3$' && fail "F8 did not switch back to solid fill"
    press_escape
    expect_exit 0

    # A key that a panel takes gets no default handling: F8 as the panel
    # button's hot key clicks the button and leaves the fill mode alone.
    start_app --hotkey-f8
    key F8
    wait_for_line "^gui 1 "
    key q
    wait_for_line "^fillmode"
    expect_line "^fillmode 3$"
    press_escape
    expect_exit 0
}

case_failed_callbacks() {
    start_display
    # A reset callback that fails: reported, lost runs, no frame, exit code 6.
    start_app --fail-reset:2
    xdotool windowsize "$window" 400 300
    expect_exit 6
    expect_lifecycle "created 320 240, reset 320 240, lost, reset 400 300, lost, destroyed"
    [ "$(count_lines '^frame-after-reset')" = 1 ] || fail "frames ran after the failed reset"
    grep -q "could not set up its resources" "$errors" || fail "the failed reset was not reported"
    expect_line "^destroyed live=0 "
    # A created callback that fails: reported, destroyed runs, exit code 5.
    fresh_log
    LP_NUM_THREADS=2 timeout 30 "$app" -noerrormsgboxes --fail-create >"$log" 2>"$errors"
    exit_code=$?
    [ "$exit_code" = 5 ] || fail "exit code $exit_code after a failed created callback, expected 5"
    expect_lifecycle "created 320 240, destroyed"
    expect_line "^destroyed live=0 "
    grep -q "could not set up its objects" "$errors" || fail "the failed creation was not reported"
}

case_panel_events() {
    start_display
    start_app
    panel_origin
    local px=$panel_x py=$panel_y
    # Button 1 at (10, 10) 150 × 24 in the panel.
    click_at $((px + 80)) $((py + 22))
    wait_for_line "^gui 1 "
    # Slider 2 at (10, 50) 150 × 24, range 10 to 100 from 30: a press at the
    # left end gives 10, a drag to the right end 100, a press in the middle 55.
    click_at $((px + 11)) $((py + 62))
    wait_for_line "^gui 2 value=10$"
    xdotool mousemove --window "$window" $((px + 11)) $((py + 62)) mousedown 1
    for step in 40 80 120 159; do xdotool mousemove --window "$window" $((px + step)) $((py + 62)); sleep 0.05; done
    xdotool mouseup 1
    sleep 0.3
    wait_for_line "^gui 2 value=100$"
    click_at $((px + 85)) $((py + 62))
    wait_for_line "^gui 2 value=5[456]$"
    # Check box 3 at (10, 90).
    click_at $((px + 40)) $((py + 102))
    wait_for_line "^gui 3 value=1$"
    # None of these presses reached the program as plain mouse input.
    expect_no_line "^plain"
    # Off the controls (on the panel's empty part and beside it) they do.
    click_at $((px + 100)) $((py + 165))
    click_at 20 200
    wait_for_line "^plain UP" 2
    # A hidden panel still takes its clicks.
    key h
    local before
    before=$(count_lines "^gui 1 ")
    click_at $((px + 80)) $((py + 22))
    wait_for_line "^gui 1 " $((before + 1))
    [ "$(count_lines '^plain DOWN')" = 2 ] || fail "a click on the hidden panel's button was plain mouse input"
    # The mouse callback saw every press and release.
    [ "$(count_lines '^mouse l=1')" -ge 7 ] || fail "presses missing in the mouse callback"
    press_escape
    expect_exit 0
}

case_program_sets_check_box() {
    start_display
    start_app
    key c
    wait_for_line "^key 67 up"
    expect_no_line "^gui 3"
    key n
    wait_for_line "^gui 3 value=0$"
    [ "$(count_lines '^gui 3')" = 1 ] || fail "check box events: $(grep '^gui 3' "$log")"
    press_escape
    expect_exit 0
}

case_release_outside() {
    start_display
    start_app
    # Pressed in the window, released outside it: the release still arrives.
    xdotool mousemove --window "$window" 30 200 mousedown 1
    sleep 0.3
    xdotool mousemove 900 700
    sleep 0.3
    xdotool mouseup 1
    wait_for_line "^mouse l=0"
    local line x
    line=$(grep -E '^mouse l=0' "$log" | head -1)
    x=$(echo "$line" | sed -n 's/.*x=\(-\?[0-9]*\).*/\1/p')
    [ "$x" -gt 320 ] || fail "release at x=$x, expected outside the 320-pixel client area"
    press_escape
    expect_exit 0
}

case_text_screenshot() {
    start_display
    start_app
    sleep 0.3
    import -window "$window" -depth 8 "$work/shot.ppm" || fail "no screenshot"
    press_escape
    expect_exit 0
    local inside outside cyan_first cyan_second
    # "ONDIVEX MMM" at (20, 40) in orange (255, 128, 0): full-coverage pixels
    # are the exact colour, within 2 of 255 for rounding in blending.
    inside=$("$checker" "$work/shot.ppm" 20 40 130 56 255 128 0 2)
    outside=$("$checker" "$work/shot.ppm" 0 60 130 240 255 128 0 60)
    above=$("$checker" "$work/shot.ppm" 0 0 320 38 255 128 0 60)
    [ "$inside" -ge 80 ] || fail "only $inside orange pixels where the text was drawn"
    [ "$outside" = 0 ] && [ "$above" = 0 ] || fail "orange pixels away from the text ($outside below, $above above)"
    # The cyan text has a line feed: one line at y 100, the next 15 pixels lower.
    cyan_first=$("$checker" "$work/shot.ppm" 20 100 120 115 0 255 255 2)
    cyan_second=$("$checker" "$work/shot.ppm" 20 115 120 130 0 255 255 2)
    [ "$cyan_first" -ge 40 ] && [ "$cyan_second" -ge 40 ] ||
        fail "two cyan lines expected, found $cyan_first and $cyan_second pixels"
}

case_leak_report() {
    start_display
    # The leak is deliberate: LeakSanitizer, when built in, would end the
    # program with its own exit code.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    start_app --leak
    press_escape
    expect_exit 7
    expect_line "^destroyed live=1 "
    grep -q "The D3D device has a non-zero reference count, meaning some objects were not released." "$errors" ||
        fail "the leak was not reported"
}

case_no_display() {
    # No display at all: a clear message and a non-zero exit, quickly.
    fresh_log
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LP_NUM_THREADS=2 timeout 30 "$app" -noerrormsgboxes >"$log" 2>"$errors"
    exit_code=$?
    [ "$exit_code" = 2 ] || fail "exit code $exit_code without a display, expected 2"
    grep -q "no display" "$errors" || fail "no clear message: $(cat "$errors")"
}

"case_$case_name"
echo "PASS ($case_name)"
