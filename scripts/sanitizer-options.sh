# The sanitizers' settings for the tests of the checkout at $top, sourced by
# sanitize-test.sh. Only what the GL driver itself leaks is suppressed.

# The sanitizers split their options at blanks, colons and commas: a path
# among them is quoted.
sanitizer_quoted() {
    case $1 in
        *\'*) printf '"%s"' "$1" ;;
        *) printf "'%s'" "$1" ;;
    esac
}

# The leak checker cannot follow dynamic TLS blocks here: this runtime takes
# a block's size from what it expects to be the C library's malloc header just
# before it, but ASan's allocator made the block; depending on the heap's
# contents it then scans a wild range and dies ("Tracer caught signal 11").
# Only libraries loaded at run time (the GL driver) have dynamic TLS.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export LSAN_OPTIONS="suppressions=$(sanitizer_quoted "$top/scripts/gl-driver-leaks.supp"):print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
