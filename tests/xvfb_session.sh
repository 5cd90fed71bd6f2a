# Shared by the windowed tests: a private Xvfb display, the program's log
# and error output, waiting for log lines and for the program's end, keys
# and clicks. The test script sets case_name, then sources this file.
# Exits 77 (skipped) when Xvfb is not installed.

work=$(mktemp -d)
log="$work/log"
errors="$work/errors"
launches=0
xvfb_pid=""
app_pid=""

# A new log and error file for the next launch, so that a wait for a line
# never matches what an earlier run wrote (or still writes while it ends).
# Call it in the test's own shell, before the launch.
fresh_log() {
    launches=$((launches + 1))
    log="$work/log.$launches"
    errors="$work/errors.$launches"
    : >"$log"
    : >"$errors"
}

# The program ends first, while its X server still runs (without the server
# it could not end cleanly and would be waited for), then the server.
cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$app_pid" 2>/dev/null
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# On failure the case's files (log, screenshots) are copied into the folder
# named by KEEP_TEST_FILES, when it is set.
fail() {
    echo "FAIL ($case_name): $*"
    if [ -n "${KEEP_TEST_FILES:-}" ]; then
        mkdir -p "$KEEP_TEST_FILES" && cp -r "$work" "$KEEP_TEST_FILES/$case_name"
        echo "(files kept in $KEEP_TEST_FILES/$case_name)"
    fi
    echo "---- program output"; cat "$log" 2>/dev/null
    echo "---- program errors"; cat "$errors" 2>/dev/null
    exit 1
}

start_display() {
    if ! command -v Xvfb >/dev/null; then
        echo "SKIP: Xvfb is not installed (the windowed tests need a virtual display)"
        exit 77
    fi
    for tool in xdotool import; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (packages xdotool, imagemagick)"
    done
    # Xvfb picks a free display number itself and writes it to fd 3. It
    # never resets: an X server resets when its last client leaves and
    # refuses connections meanwhile, which a program that opens the display
    # twice in a row (to find its window, then for its video) would meet.
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(tr -d '\n' <"$work/display")"
}

# Runs the command in its arguments (exec) with SIGINT and SIGQUIT at their
# defaults, as a terminal runs a command in the foreground: a script's
# background jobs start with them ignored, and a program keeps a signal
# that is ignored at its start ignored. Use it in a subshell sent to the
# background: (with_default_signals "$program" ...) >"$log" &.
with_default_signals() {
    trap - INT QUIT
    exec "$@"
}

# Waits until the log holds at least COUNT lines matching PATTERN.
wait_for_line() {
    local pattern=$1 count=${2:-1}
    for _ in $(seq 600); do
        [ "$(grep -c -E "$pattern" "$log" 2>/dev/null)" -ge "$count" ] && return 0
        if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
            [ "$(grep -c -E "$pattern" "$log" 2>/dev/null)" -ge "$count" ] && return 0
            wait "$app_pid"
            fail "the program ended (exit code $?) before printing '$pattern' ($count times)"
        fi
        sleep 0.1
    done
    fail "no '$pattern' ($count times) within 60 seconds"
}

# Waits up to SECONDS (tenths allowed) for the program to end, without
# failing; true when it has ended (exit_code is then set).
ended_within() {
    local tenths
    tenths=$(awk -v s="$1" 'BEGIN { printf "%d", s * 10 }')
    for _ in $(seq "$tenths"); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && return 1
    wait "$app_pid"
    exit_code=$?
    app_pid=""
    return 0
}

# Waits for the program to end and sets exit_code.
wait_for_exit() {
    for _ in $(seq 600); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end within 60 seconds"
    wait "$app_pid"
    exit_code=$?
    app_pid=""
}

key() { xdotool key --window "$window" --clearmodifiers "$@"; sleep 0.3; }
# ESC ends the program, so the window may be gone before the key's release.
press_escape() { xdotool key --window "$window" Escape 2>/dev/null; }
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }

expect_line() { grep -q -E "$1" "$log" || fail "no line '$1'"; }
expect_no_line() { ! grep -q -E "$1" "$log" || fail "unexpected line '$1': $(grep -E "$1" "$log" | head -3)"; }
count_lines() { grep -c -E "$1" "$log"; }

expect_exit() {
    wait_for_exit
    [ "$exit_code" = "$1" ] || fail "exit code $exit_code, expected $1"
}

