#!/bin/bash
# The sanitizers' settings of scripts/sanitizer-options.sh hold for a
# checkout whose path has a blank: a program that leaks in a function the
# GL driver's suppressions name ends cleanly, its leak suppressed, and one
# that leaks elsewhere is reported; the sanitizer never refuses the options
# ("expected '=' in LSAN_OPTIONS").
#   sanitizer_options_test.sh SOURCE_DIR
# Exits 0 when it holds, 1 when not, 77 (skipped) without a sanitizer runtime.
set -u
source_dir=${1:?source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL (sanitizer options): $*"
    exit 1
}

top="$work/a checkout"
mkdir -p "$top/scripts"
cp "$source_dir/scripts/gl-driver-leaks.supp" "$top/scripts/"
cat >"$work/leak.c" <<'C'
#include <stdlib.h>
void* kept;
/* Named as the driver's code is: the suppressions name its leaks. */
__attribute__((noinline)) void mesa_keeps_memory(void) { kept = malloc(7); }
__attribute__((noinline)) void program_keeps_memory(void) { kept = malloc(7); }
int main(int argc, char** argv) {
    (void)argv;
    if (argc > 1) program_keeps_memory();
    else mesa_keeps_memory();
    kept = 0;
    return 0;
}
C
cc -g -fsanitize=address,undefined "$work/leak.c" -o "$work/leak" 2>"$work/cc.log" ||
    { echo "SKIP: no sanitizer runtime: $(head -3 "$work/cc.log")"; exit 77; }

unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
. "$source_dir/scripts/sanitizer-options.sh"
"$work/leak" >"$work/suppressed" 2>&1 || fail "a suppressed leak: $(head -5 "$work/suppressed")"
"$work/leak" reported >"$work/reported" 2>&1 && fail "a leak outside the driver went unreported"
grep -q "detected memory leaks" "$work/reported" || fail "no leak report: $(head -5 "$work/reported")"
echo "PASS (the options hold in '$top')"
