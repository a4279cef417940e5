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
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
