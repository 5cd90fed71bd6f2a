# Cases of ondivex_test.sh for the screensaver protocol and the desktop:
# drawing into the root window and into a window of another program, the
# end on a signal, the options of the screensaver description, the window's
# icon. Sourced by ondivex_test.sh, whose helpers and variables they use.

# The pool floor's tiles (tools/make_pool_image.cpp) seen through a pool
# depth of water, generously: the water shades, lights and refracts them.
pool_colour="60 125 150 60"

# Expects the screenshot NAME (WIDTH x HEIGHT) to show water everywhere: no
# black pixel, and the pool's light tiles over at least half of it.
expect_water_everywhere() {
    local name=$1 width=$2 height=$3 black tiles
    black=$(colour_pixels "$name" 0 0 "$width" "$height" 0 0 0 16)
    # shellcheck disable=SC2086
    tiles=$(colour_pixels "$name" 0 0 "$width" "$height" $pool_colour)
    [ "$black" = 0 ] || fail "$name: $black black pixels"
    [ "$tiles" -gt $((width * height / 2)) ] || fail "$name: only $tiles of $((width * height)) pixels show the pool"
}

# The cursor's visible pixels with the pointer at (X, Y) of the screen.
cursor_at() {
    xdotool mousemove "$1" "$2"
    sleep 0.2
    "$cursor_pixels"
}

# Starts plain_x_window WIDTH HEIGHT [argb] and sets plain_window to its id.
open_plain_window() {
    "$plain_x_window" "$@" >"$work/plain" 2>&1 &
    plain_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/plain" ] && break
        sleep 0.1
    done
    plain_window=$(head -1 "$work/plain")
    [[ "$plain_window" =~ ^0x[0-9a-f]+$ ]] || fail "no plain window: $(cat "$work/plain")"
}

case_root_window() {
    start_display
    local before
    before=$(cursor_at 500 400)
    [ "$before" -gt 0 ] || fail "the root window's cursor shows no pixel before the program runs"
    window=root
    shot before
    launch_program 64 -root
    expect_line "^window root$"
    expect_line "^start grid 64x64 screensaver$"
    # The grid follows the water's shape inside the coping: 64 cells across, square cells.
    expect_line "^reset 1024x768 grid 64x47 "
    shot water
    [ "$(changed_count before water)" -gt $((1024 * 768 / 2)) ] || fail "the root window hardly changed"
    expect_water_everywhere water 1024 768
    [ "$(cursor_at 500 400)" = 0 ] || fail "the cursor shows over the root window"
    kill -TERM "$app_pid"
    expect_end_by_signal TERM
    [ "$(cursor_at 500 400)" = "$before" ] || fail "the root window's cursor is not back after the end"
}

case_existing_window() {
    local first_seed second_seed
    start_display
    open_plain_window 320 240
    window=$plain_window
    shot black
    [ "$(colour_pixels black 0 0 320 240 0 0 0 0)" = $((320 * 240)) ] || fail "the plain window is not black"
    xprop -id "$plain_window" >"$work/properties-before"
    # Handed over as a screensaver daemon does: the command line says -root,
    # and XSCREENSAVER_WINDOW names the daemon's window.
    XSCREENSAVER_WINDOW=$plain_window launch_program 128 -root
    expect_line "^window $plain_window$"
    expect_line "^start grid 128x128 screensaver$"
    first_seed=$(last_line "^seed ")
    expect_line "^reset 320x240 grid 128x94 "
    shot water
    expect_water_everywhere water 320 240
    [ "$(cursor_at 200 160)" = 0 ] || fail "the cursor shows over the window"
    # Its properties (title, icon, drop target, ...) stay the owner's.
    xprop -id "$plain_window" | diff "$work/properties-before" - >"$work/properties-diff" ||
        fail "the program changed the window's properties: $(cat "$work/properties-diff")"
    # A new size is a device reset at that size, with a grid of the window's
    # shape, and the picture fills it.
    xdotool windowsize "$plain_window" 400 200
    wait_for_line "^reset 400x200 grid 128x62 "
    wait_for_line "^shown$" 2
    [ "$(grep -E '^(lost|reset)' "$log" | tail -2 | cut -d' ' -f1 | paste -sd' ')" = "lost reset" ] ||
        fail "the new size did not go through a device loss"
    wait_frames 2
    shot resized
    expect_water_everywhere resized 400 200
    kill -TERM "$app_pid"
    expect_end_by_signal TERM
    # The window is the owner's: it stays, mapped.
    xwininfo -id "$plain_window" | grep -q "Map State: IsViewable" || fail "the window is gone or unmapped"

    # -window-id, in decimal, wins over XSCREENSAVER_WINDOW; SIGINT ends as SIGTERM does.
    XSCREENSAVER_WINDOW=0x1 launch_program 64 -window-id "$((plain_window))"
    expect_line "^window $plain_window$"
    # Each activation rains elsewhere: the seed comes from the clock.
    second_seed=$(last_line "^seed ")
    [ -n "$first_seed" ] && [ "$first_seed" != "$second_seed" ] && [ "$first_seed" != "seed 1" ] ||
        fail "the rain starts alike: '$first_seed', then '$second_seed'"
    expect_line "^reset 400x200 grid 64x31 "
    kill -INT "$app_pid"
    expect_end_by_signal INT
    kill "$plain_pid"
}

# A 32-bit (ARGB) window, as a daemon without its GL helper hands over: no
# EGL configuration has its visual, so the program draws into a child window
# that covers it and follows its size. The daemon writes its options with
# two dashes.
case_argb_window() {
    start_display
    open_plain_window 320 240 argb
    window=$plain_window
    xwininfo -id "$plain_window" | grep -q "Depth: 32" || fail "the plain window is not 32-bit"
    XSCREENSAVER_WINDOW=$plain_window launch_program --root --grid=128 --seed 7
    expect_line "^window $plain_window$"
    expect_line "^start grid 128x128 screensaver$"
    expect_line "^seed 7$"
    expect_line "^reset 320x240 grid 128x94 "
    shot water
    expect_water_everywhere water 320 240
    xdotool windowsize "$plain_window" 400 200
    wait_for_line "^reset 400x200 grid 128x62 "
    wait_for_line "^shown$" 2
    shot resized
    expect_water_everywhere resized 400 200
    kill -TERM "$app_pid"
    expect_end_by_signal TERM
    # The child went with the program; the window is the owner's and stays.
    xwininfo -id "$plain_window" -children | grep -q "0 children" ||
        fail "the program left a child window: $(xwininfo -id "$plain_window" -children)"
    xwininfo -id "$plain_window" | grep -q "Map State: IsViewable" || fail "the window is gone or unmapped"
    kill "$plain_pid"
}

case_signals_end_cleanly() {
    start_display
    # The demo in its own window ends on each signal as ESC ends it, then by
    # the signal itself, as a screensaver daemon expects of its programs.
    for signal in TERM INT HUP; do
        start_program 64
        kill -"$signal" "$app_pid"
        expect_end_by_signal "$signal"
        expect_line "^lost live="
    done
    # A signal ignored at start (nohup) stays ignored: the program draws on
    # after SIGHUP and ends by the next signal.
    fresh_log
    (trap '' HUP; LP_NUM_THREADS=2 with_default_signals "$program" 64 -trace -noerrormsgboxes) \
        >"$log" 2>"$errors" &
    app_pid=$!
    wait_for_line "^shown$"
    kill -HUP "$app_pid"
    wait_frames 3
    expect_no_line "^end by signal"
    kill -TERM "$app_pid"
    expect_end_by_signal TERM
}

case_unknown_window() {
    start_display
    # arguments | XSCREENSAVER_WINDOW | message
    local cases=(
        "-window-id 0x7ffffff||Cannot draw into the window 0x7ffffff: there is no such window on display"
        "-window-id 0||Cannot draw into the window 0x0: there is no such window"
        "|0x7ffffff|Cannot draw into the window 0x7ffffff: there is no such window"
        "-window-id 0x12g||The option -window-id needs an X window id, decimal or hexadecimal after 0x, as in -window-id 0x2a00007, not '0x12g'."
        "-window-id 4294967296||not '4294967296'."
        "|window|XSCREENSAVER_WINDOW holds 'window', which is no X window id"
    )
    for c in "${cases[@]}"; do
        IFS='|' read -r arguments variable message <<<"$c"
        # shellcheck disable=SC2086
        XSCREENSAVER_WINDOW=$variable run_program 16 $arguments
        [ "$exit_code" = 2 ] || fail "'$arguments' '$variable': exit code $exit_code"
        grep -qF "$message" "$errors" || fail "'$arguments' '$variable': no message '$message': $(cat "$errors")"
        expect_no_line "^created"
    done
}

# Every option the screensaver description offers is one the program
# understands, written with two dashes as the daemons' other programs take
# them: each, with every value a slider can give, reaches the state.
# As a daemon passes them, several go on one command line: the command's own
# arguments, and in run i the i-th value of every option.
case_screensaver_options() {
    start_display
    command -v xmllint >/dev/null || fail "xmllint is not installed (package libxml2-utils)"
    local xml="$source_dir/desktop/ondivex.xml" command=() options=() count i arg value name option
    attribute_values() { xmllint --xpath "$1" "$xml" | grep -o '"[^"]*"' | tr -d '"'; }
    while IFS= read -r arg; do command+=("$arg"); done < <(attribute_values '//command/@arg')
    # Choices: <option arg-set>, <boolean arg-set>.
    while IFS= read -r arg; do options+=("$arg"); done < <(
        attribute_values '//option/@arg-set | //boolean/@arg-set')
    # Sliders: their lowest, highest and default values in place of %.
    count=$(xmllint --xpath 'count(//number)' "$xml")
    for i in $(seq "$count"); do
        arg=$(xmllint --xpath "string((//number)[$i]/@arg)" "$xml")
        for value in low high default; do
            options+=("${arg/\%/$(xmllint --xpath "string((//number)[$i]/@$value)" "$xml")}")
        done
    done
    [ "${#command[@]}" -ge 1 ] && [ "${#options[@]}" -ge 10 ] ||
        fail "only ${#command[@]} command arguments and ${#options[@]} options read from $xml"
    # The values of each option by its name, in the description's order.
    local -A values=()
    local names=() runs=1
    for option in "${options[@]}"; do
        name=${option%% *}
        [ -n "${values[$name]+set}" ] || names+=("$name")
        values[$name]+="$option|"
    done
    for name in "${names[@]}"; do
        count=$(tr -cd '|' <<<"${values[$name]}" | wc -c)
        [ "$count" -gt "$runs" ] && runs=$count
    done
    for i in $(seq "$runs"); do
        local line=("${command[@]}")
        for name in "${names[@]}"; do
            option=$(cut -d'|' -f"$i" <<<"${values[$name]}")
            [ -n "$option" ] && line+=("$option")
        done
        # shellcheck disable=SC2086
        run_program 16 ${line[*]} -quitafterframe:2
        [ "$exit_code" = 0 ] || fail "'${line[*]}': exit code $exit_code: $(cat "$errors")"
        for option in "${line[@]}"; do
            read -r name value <<<"$option"
            case "$name" in
                --root) expect_line "^window root$" ;;
                --grid) expect_line "^start grid ${value}x$value screensaver$" ;;
                --velocity) expect_line "^reset [0-9x]+ grid [0-9x]+ velocity $(printf '%.2f' "$value") " ;;
                --damping) expect_line "^reset [0-9x]+ grid [0-9x]+ velocity [0-9.]+ damping $(printf '%.3f' "$value") layout 4$" ;;
                --rain-interval) expect_line "^rain on interval $value slider $((100 / value))$" ;;
                --wind) expect_line "^wind $(printf '%.2f' "$value")$" ;;
                --delay) if [ "$value" = 0 ]; then expect_no_line "^delay"; else expect_line "^delay $value$"; fi ;;
                --wireframe) expect_line "^wireframe 1$" ;;
                --fps) expect_line "^showText 1$" ;;
                *) fail "the description offers '$option', which this test does not know" ;;
            esac
        done
    done
}

# Command lines as the daemon runs its other programs, in both dash forms:
# their common options are taken, the honoured ones with their effect, the
# colour choices (-install, -visual, -mono) ignored.
case_stock_command_lines() {
    start_display
    local dashes
    for dashes in - --; do
        run_program 16 "${dashes}root" "${dashes}install" "${dashes}visual" best "${dashes}mono" \
            "${dashes}no-fps" "${dashes}no-wireframe" "${dashes}delay" 20000 -quitafterframe:2
        [ "$exit_code" = 0 ] || fail "$dashes: as a screensaver: exit code $exit_code: $(cat "$errors")"
        expect_line "^window root$"
        expect_line "^delay 20000$"
        expect_no_line "^showText 1$"
        expect_no_line "^wireframe 1$"
        run_program 16 "${dashes}window" "${dashes}geometry" 320x240+10+20 "${dashes}display" "$DISPLAY" \
            "${dashes}fps" "${dashes}wireframe" "${dashes}no-wireframe" -quitafterframe:2
        [ "$exit_code" = 0 ] || fail "$dashes: in a window: exit code $exit_code: $(cat "$errors")"
        expect_line "^geometry 320x240$"
        expect_line "^start grid 16x16 demo$"
        expect_line "^showText 1$"
        expect_no_line "^wireframe 1$"
        expect_no_line "^window root$"
    done
    # A display that is not there is the display's failure, not the option's.
    run_program 16 --display :99999 -quitafterframe:2
    [ "$exit_code" != 0 ] || fail "--display :99999: exit code 0"
    grep -q "no display is available.*DISPLAY is :99999" "$errors" ||
        fail "--display :99999: the message does not name the display: $(cat "$errors")"
}

# In a daemon's window the keys are the daemon's: the overlay (--fps) shows
# the statistics but offers no key, where the program's own window has
# "Press F1 for help" at the bottom-left. Drawn as lines (--wireframe), the
# water leaves that corner black but for its edges.
case_daemon_overlay_offers_no_keys() {
    start_display
    window=root
    launch_program 64 --root --fps --wireframe
    wait_frames 2
    shot daemon
    [ "$(colour_pixels daemon 0 0 400 60 255 255 0 40)" -gt 30 ] || fail "no yellow statistics in the daemon's window"
    [ "$(colour_pixels daemon 0 718 300 768 255 255 255 10)" -lt 10 ] ||
        fail "the overlay offers a key in the daemon's window"
    kill -TERM "$app_pid"
    expect_end_by_signal TERM
    start_program 128 --fps --wireframe
    wait_frames 2
    shot own
    [ "$(colour_pixels own 0 206 200 256 255 255 255 10)" -gt 50 ] || fail "no help hint in the program's own window"
    expect_clean_escape
}

case_fps_overlay() {
    start_display
    start_program 128 -fps
    expect_line "^showText 1$"
    wait_frames 2
    shot text
    # The frame statistics in yellow at the top-left, as T shows them.
    [ "$(colour_pixels text 0 0 256 40 255 255 0 40)" -gt 30 ] || fail "no yellow statistics"
    expect_clean_escape
}

# The window's icon (_NET_WM_ICON: width, height, then ARGB pixels) is the
# installed icon, textures/icon.png, pixel for pixel.
case_window_icon() {
    start_display
    start_program 64
    xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^_NET_WM_ICON = //' >"$work/icon-window"
    convert "$source_dir/textures/icon.png" -depth 8 rgba:- | od -An -v -tu1 |
        awk 'BEGIN { printf "128, 128" }
             { for (i = 1; i <= NF; ++i) { c[k++] = $i
                   if (k == 4) { printf ", %.0f", c[3] * 16777216 + c[0] * 65536 + c[1] * 256 + c[2]; k = 0 } } }
             END { print "" }' >"$work/icon-file"
    [ "$(identify -format '%wx%h' "$source_dir/textures/icon.png")" = 128x128 ] || fail "the icon is not 128 x 128"
    cmp -s "$work/icon-window" "$work/icon-file" ||
        fail "the window's icon differs from textures/icon.png: $(head -c 120 "$work/icon-window")"
    expect_clean_escape
    # Larger icons are scaled down to 256 pixels on their longer side: one of
    # 2048 x 2048 would not fit the one request that carries it to the X
    # server. A plain colour stays that colour (0xff3366cc).
    program_copy_with shader textures
    local size shown
    for size in 1024x1024:256x256 2048x2048:256x256 4096x1024:256x64 300x100:256x85 200x200:200x200; do
        convert -size "${size%:*}" xc:'#3366cc' "$work/copy/textures/icon.png" || fail "no icon of ${size%:*}"
        start_program 16
        shown=$(xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON |
            sed 's/^_NET_WM_ICON = //' | awk -F', ' '{ print $1 "x" $2 " " $3 " " $NF }')
        [ "$shown" = "${size#*:} 4281558732 4281558732" ] || fail "an icon of ${size%:*} is shown as '$shown'"
        expect_clean_escape
    done
}

# A dialog window of the program, by its caption: its X id, or nothing.
dialog_window() { xwininfo -root -tree | grep -F "\"$1\": " | head -1 | awk '{print $1}'; }

# How many windows the screen's root window has: a dialog adds one.
top_level_windows() { xwininfo -root -children | grep -c '^ *0x'; }

# A daemon's start that cannot work: nobody could answer a dialog over the
# daemon's window, so the message goes to standard error, the exit code is
# the usual one and no box ever appears. -noerrormsgboxes counts after a
# malformed framework switch too.
case_daemon_messages_without_dialog() {
    start_display
    open_plain_window 200 150
    local arguments code windows
    windows=$(top_level_windows)
    while IFS='|' read -r arguments code environment; do
        fresh_log
        # shellcheck disable=SC2086
        env $environment LP_NUM_THREADS=2 timeout 30 "$program" $arguments -trace >"$log" 2>"$errors" &
        app_pid=$!
        for _ in $(seq 20); do
            [ "$(top_level_windows)" = "$windows" ] || fail "a dialog for '$arguments'"
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.1
        done
        ended_within 30 || fail "'$arguments' did not end"
        [ "$exit_code" = "$code" ] || fail "exit code $exit_code for '$arguments', expected $code"
        [ -s "$errors" ] || fail "no message on standard error for '$arguments'"
    done <<CASES
-root -velocity 5|2|
-velocity 5 -root|2|
-window-id $plain_window -grid 0|2|
-grid 1073741824|2|XSCREENSAVER_WINDOW=$plain_window
16 -width:wide -noerrormsgboxes|1|
CASES
    grep -q "The switch -width needs a whole number" "$errors" || fail "no message for -width:wide: $(cat "$errors")"
    kill "$plain_pid"
}

# The processes a process started, and theirs, one per line.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# SIGTERM while the about box is up ends the program by the signal within a
# second, and the box's processes with it: nothing is left behind.
case_about_box_ends_on_signal() {
    start_display
    local signal box helpers
    for signal in TERM INT; do
        fresh_log
        (LP_NUM_THREADS=2 with_default_signals "$program" /c -trace) >"$log" 2>"$errors" &
        app_pid=$!
        box=$(window_named "Implict Ondivex") || fail "no about box"
        helpers=$(descendants "$app_pid")
        kill -"$signal" "$app_pid"
        ended_within 1 || fail "SIG$signal did not end the program within a second"
        [ "$exit_code" = $((128 + $(kill -l "$signal"))) ] || fail "exit code $exit_code after SIG$signal"
        for pid in $helpers; do
            [ -z "$(ps -o stat= -p "$pid")" ] || fail "dialog process $pid is left: $(ps -o pid,ppid,stat,cmd -p "$pid")"
        done
        [ -z "$(dialog_window "Implict Ondivex")" ] || fail "the about box is still open"
    done
}

# The window that -window-id names is destroyed by its owner: the program
# ends within a second, cleanly and with exit code 0.
case_destroyed_window_ends() {
    start_display
    open_plain_window 200 150
    launch_program 64 -window-id "$plain_window"
    xdotool windowkill "$plain_window"
    ended_within 1 || fail "the program still runs a second after its window was destroyed"
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after the window was destroyed"
    expect_line "^destroyed live=0$"
}

# The X server ends under the program: it ends within a second, with a
# message and a code that is not 0.
case_display_lost_ends() {
    start_display
    launch_program 64
    kill "$xvfb_pid"
    xvfb_pid=""
    ended_within 1 || fail "the program still runs a second after its display went away"
    [ "$exit_code" != 0 ] || fail "exit code 0 after the display went away"
    grep -q "connection to the X display was lost" "$errors" || fail "no message: $(cat "$errors")"
}

# SIGTERM at each stage of start-up (before the window, while the device's
# objects and the scene's effects are built, before the first picture) and
# while the program runs ends it by the signal within a second.
case_signal_ends_every_stage() {
    start_display
    local stage
    for stage in "^start grid" "^window root" "^created" "^reset" "^shown"; do
        fresh_log
        LP_NUM_THREADS=2 "$program" 128 -root -trace >"$log" 2>"$errors" &
        app_pid=$!
        wait_for_line "$stage"
        kill -TERM "$app_pid"
        ended_within 1 || fail "SIGTERM at '$stage' did not end the program within a second"
        [ "$exit_code" = 143 ] || fail "exit code $exit_code after SIGTERM at '$stage', not the end by SIGTERM"
        ! grep -qF "$leak_text" "$errors" || fail "leak report at '$stage': $(cat "$errors")"
    done
}

# The X server ends at each stage of start-up: the program's own message and
# exit code 2 within a second, never Xlib's.
case_display_lost_during_start_up() {
    local stage
    for stage in "^start grid" "^window root" "^created" "^reset"; do
        rm -f "$work/display"
        start_display
        fresh_log
        LP_NUM_THREADS=2 "$program" 128 -root -trace >"$log" 2>"$errors" &
        app_pid=$!
        wait_for_line "$stage"
        kill -KILL "$xvfb_pid"
        xvfb_pid=""
        ended_within 1 || fail "the program still runs a second after its display went at '$stage'"
        [ "$exit_code" = 2 ] || fail "exit code $exit_code after the display went at '$stage'"
        grep -qE "connection to the X display was lost|no display is available" "$errors" ||
            fail "no message of the program's at '$stage': $(cat "$errors")"
        ! grep -q "XIO" "$errors" || fail "Xlib's own message at '$stage': $(cat "$errors")"
    done
}
