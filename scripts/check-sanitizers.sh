#!/usr/bin/env bash
# Builds everything, tests included, with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-sanitize (or $1) and runs the whole test suite there
# with leak detection on and UBSan stopping at its first report. Any report fails a test.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build-sanitize}"
"$top/scripts/install-deps.sh" sanitizers
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZENTRAP_SANITIZE=address,undefined -DZENTRAP_BUILD_BENCHMARKS=OFF \
    -DZENTRAP_WERROR="${ZENTRAP_WERROR:-OFF}" "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

suppressions="$top/scripts/sanitizer-suppressions"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
cd "$build"
status=0
# The package test (label package) builds a Release tree of its own, which no sanitizer
# reaches; the program it packages is tested here by the other tests.
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -LE 'browser-engine|x11|package' || status=$?

# Two ASan checks report inside system libraries, where neither a fix nor a suppression file
# (LSan's is for leaks only) can reach them, so each is off for the tests (by label) that load
# its library, and for nothing else:
#   browser-engine: libQt6WebEngineCore (Chromium) frees objects it allocated with a sized
#                   delete of another size (new-delete-type-mismatch, both ends in the library);
#   x11:            libxkbcommon-x11 hands strndup a buffer without a terminating zero, which
#                   strndup may take but strict_string_checks refuses.
ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -L 'browser-engine' || status=$?
ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -L 'x11' -LE 'package' || status=$?
exit "$status"
