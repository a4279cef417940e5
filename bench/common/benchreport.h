#pragma once
// One row of the benchmark table. Each benchmark prints its own readable lines and, for
// scripts/bench.sh, one machine-readable line per measured figure:
//   @row|what|unit|better|our min|our median|anchor|anchor min|anchor median|goal|goal value|scope
// `better` is "lower" or "higher"; `goal` is "ratio" (ours / anchor), "value" (an absolute
// bound) or "none"; `scope` is "both" (the goal must hold for the minimum and the median) or
// "min" (for the minimum only).

#include <algorithm>
#include <cstdio>
#include <string>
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

struct Row {
    std::string what;
    std::string unit;
    Better better = Better::Lower;
    Stats ours;
    std::string anchor; // empty: no anchor
    Stats anchorStats;
    enum class Goal { None, Ratio, Value } goal = Goal::None;
    double goalValue = 0;
    bool minOnly = false;
};

inline void report(const Row& row)
{
    const char* goal = row.goal == Row::Goal::Ratio ? "ratio" : row.goal == Row::Goal::Value ? "value" : "none";
    std::printf("@row|%s|%s|%s|%.6g|%.6g|%s|%.6g|%.6g|%s|%.6g|%s\n", row.what.c_str(), row.unit.c_str(),
                row.better == Better::Lower ? "lower" : "higher", row.ours.min, row.ours.median,
                row.anchor.empty() ? "-" : row.anchor.c_str(), row.anchorStats.min, row.anchorStats.median, goal,
                row.goalValue, row.minOnly ? "min" : "both");
    std::fflush(stdout);
}

} // namespace zentrap::bench
