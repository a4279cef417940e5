#!/usr/bin/env bash
# Builds every libFuzzer target of tests/fuzz with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer, leak detection) into ./build-fuzz and runs each for the given number of seconds
# (default 60), one after the other, starting from its committed seed corpus and its
# dictionary. A target fails on a crash or failed check, a leak, a UBSan report, a single
# input running over 2 s, or memory over 2 GB. What a fuzzer finds is written to
# tests/fuzz/found/<target>/, where the test suite replays it from then on: mend the fault and
# commit the input. New inputs that reach new code stay in build-fuzz/corpus/<target>/ for the
# next run.
#
#   scripts/fuzz.sh [seconds] [target ...]     (build folder: $ZENTRAP_FUZZ_BUILD or ./build-fuzz)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="${ZENTRAP_FUZZ_BUILD:-$top/build-fuzz}"
"$top/scripts/install-deps.sh" sanitizers
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZENTRAP_FUZZ=ON -DZENTRAP_SANITIZE=address,undefined -DZENTRAP_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zentrap_fuzzers

suppressions="$top/scripts/sanitizer-suppressions"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen

failed=()
ran=0
while IFS=$'\t' read -r name fuzzer seeds found dictionary; do
    if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then
        continue
    fi
    corpus="$build/corpus/$name"
    mkdir -p "$corpus" "$found"
    log="$build/fuzz-$name.log"
    options=(-max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -malloc_limit_mb=2048
             -artifact_prefix="$found/" -print_final_stats=1)
    [ -n "$dictionary" ] && options+=(-dict="$dictionary")
    echo "== $name: ${seconds}s"
    ran=$((ran + 1))
    # The scratch corpus comes first: libFuzzer adds what it finds to the first folder only.
    if "$fuzzer" "${options[@]}" "$corpus" "$seeds" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | tail -2 || true
    else
        echo "!! $name failed; see $log"
        grep -E 'ERROR|SUMMARY|check failed|Test unit written' "$log" | head -8 || true
        failed+=("$name")
    fi
done <"$build/tests/fuzz/fuzz-targets.txt"

echo
echo "$ran targets run for ${seconds}s each; ${#failed[@]} failed${failed:+: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
