#pragma once
// Rows of the benchmark table. Each benchmark prints its own readable lines and, for
// scripts/bench.sh, one machine-readable line per measured figure:
//   @row|what|unit|better|our min|our median|anchor|anchor min|anchor median|goal|goal value|scope
// `better` is "lower" or "higher"; `goal` is "ratio" (ours / anchor), "value" (an absolute
// bound) or "none"; `scope` is "both" (the goal must hold for the minimum and the median) or
// "min" (for the minimum only).

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zentrap::bench {

struct Stats {
    double min = 0;
    double median = 0;
};

inline Stats statsOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2]};
}

enum class Better { Lower, Higher };

enum class Scope { MinimumAndMedian, MinimumOnly };

namespace detail {
inline void row(const char* what, const char* unit, Better better, Stats ours, const char* anchor, Stats anchorStats,
                const char* goal, double goalValue, Scope scope)
{
    std::printf("@row|%s|%s|%s|%.6g|%.6g|%s|%.6g|%.6g|%s|%.6g|%s\n", what, unit, better == Better::Lower ? "lower" : "higher",
                ours.min, ours.median, anchor, anchorStats.min, anchorStats.median, goal, goalValue,
                scope == Scope::MinimumOnly ? "min" : "both");
    std::fflush(stdout);
}
} // namespace detail

// A figure with an anchor measured in the same run; the goal bounds ours / anchor.
inline void reportRatio(const char* what, const char* unit, Better better, Stats ours, const char* anchor,
                        Stats anchorStats, double goalRatio, Scope scope = Scope::MinimumAndMedian)
{
    detail::row(what, unit, better, ours, anchor, anchorStats, "ratio", goalRatio, scope);
}

// A figure with an anchor measured in the same run, shown for information, without a goal.
inline void reportComparison(const char* what, const char* unit, Better better, Stats ours, const char* anchor,
                             Stats anchorStats)
{
    detail::row(what, unit, better, ours, anchor, anchorStats, "none", 0, Scope::MinimumAndMedian);
}

// A figure with an absolute bound.
inline void reportValue(const char* what, const char* unit, Better better, Stats ours, double goalValue)
{
    detail::row(what, unit, better, ours, "-", {}, "value", goalValue, Scope::MinimumAndMedian);
}

// A figure shown for information, without anchor or goal.
inline void reportFigure(const char* what, const char* unit, Better better, Stats ours)
{
    detail::row(what, unit, better, ours, "-", {}, "none", 0, Scope::MinimumAndMedian);
}

} // namespace zentrap::bench
