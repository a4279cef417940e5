#!/usr/bin/env bash
# Builds what the benchmarks need, runs every benchmark of bench/ and prints one table: what
# is measured, our figure, the anchor's figure measured in the same run, the ratio, the goal
# and whether it is met. Each figure is the minimum and the median over its runs; a ratio
# goal holds only if it holds for both (rows marked "min" judge the minimum only).
#
#   scripts/bench.sh [benchmark-name-filter]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"
filter="${1:-}"
"$top/scripts/build.sh" "$build" >/dev/null

rows="$(mktemp)"
logs="$build/bench-logs"
mkdir -p "$logs"
# shellcheck source=scripts/demo-services.sh
. "$top/scripts/demo-services.sh"
cleanup() {
    rm -f "$rows"
    stop_demo_services
}
trap cleanup EXIT

# The start-up benchmark reads the update page like a real start: the demo services serve it
# when the build names them and they are not running already.
start_demo_services "$build/demo/zentrap_demo" "$logs/demo-services.log"

# name and command line of every benchmark, in the order of the table
benchmarks=(
    "linkschemes|$build/bench/codec/bench_linkschemes"
    "torrentmagnet|$build/bench/codec/bench_torrentmagnet"
    "torrenthostile|$build/bench/codec/bench_torrenthostile"
    "linktool|$build/bench/linktool/bench_linktool"
    "fetchpage|$build/bench/http/bench_fetchpage"
    "cookiechurn|$build/bench/http/bench_cookiechurn"
    "regexextraction|$build/bench/search/bench_regexextraction"
    "resultlist|$build/bench/search/bench_resultlist"
    "windowfreeze|$build/bench/search/bench_windowfreeze"
    "ftpdownload|$build/bench/update/bench_update_ftpdownload"
    "startup|$build/bench/app/bench_startup"
    "cloudplay|$build/bench/app/bench_cloudplay"
)

status=0
for entry in "${benchmarks[@]}"; do
    name="${entry%%|*}"
    command="${entry#*|}"
    [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
    echo "running $name ..." >&2
    # shellcheck disable=SC2086
    if ! QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" $command >"$logs/$name.log" 2>&1; then
        echo "  $name failed; see $logs/$name.log" >&2
        echo "@row|$name: FAILED (see $logs/$name.log)|-|lower|0|0|-|0|0|failed|0|both" >>"$rows"
        status=1
    fi
    grep '^@row|' "$logs/$name.log" >>"$rows" || true
done

awk -F'|' '
function fmt(v) { return (v >= 100 ? sprintf("%.0f", v) : v >= 10 ? sprintf("%.1f", v) : sprintf("%.3g", v)) }
function holds(v, goal, better) { return better == "lower" ? v <= goal : v >= goal }
BEGIN {
    printf "%-46s %-22s %-34s %-22s %-15s %-10s %s\n", "measured", "ours (min / median)", "anchor", "anchor (min / median)", "ratio", "goal", "met"
}
{
    what = $2; unit = $3; better = $4; omin = $5; omed = $6; anchor = $7; amin = $8; amed = $9; goal = $10; gval = $11; scope = $12
    ours = fmt(omin) " / " fmt(omed) " " unit
    if (goal == "failed") { printf "%-46s %s\n", what, "FAILED"; failed = 1; next }
    if (anchor != "-" && amin > 0 && amed > 0) {
        rmin = omin / amin; rmed = omed / amed
        anch = fmt(amin) " / " fmt(amed)
        ratio = sprintf("%.2f / %.2f", rmin, rmed)
    } else { anch = "-"; ratio = "-" }
    sign = better == "lower" ? "<=" : ">="
    if (goal == "ratio") {
        goaltext = sign " " gval "x"
        ok = holds(rmin, gval, better) && (scope == "min" || holds(rmed, gval, better))
    } else if (goal == "value") {
        goaltext = sign " " gval
        ok = holds(omin, gval, better) && (scope == "min" || holds(omed, gval, better))
    } else { goaltext = "-"; ok = -1 }
    if (scope == "min" && goal != "none") goaltext = goaltext " (min)"
    met = ok == -1 ? "-" : ok ? "yes" : "NO"
    if (ok == 0) unmet = 1
    printf "%-46s %-22s %-34s %-22s %-15s %-10s %s\n", what, ours, anchor == "-" ? "-" : anchor, anch, ratio, goaltext, met
}
END { exit failed ? 2 : 0 }
' "$rows" || status=1
exit $status
