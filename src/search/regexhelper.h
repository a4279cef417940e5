#pragma once
// The program's regular-expression object: one run compiles a pattern, matches it over a
// subject and keeps the matches, which are then read by 1-based numbers. The search cuts the
// hits out of a result page with it, the result actions the eMule links out of a detail page.
//
// Pattern and subject are GBK text, but matching works on characters: both are decoded before
// matching, so a pattern never matches half of a double-byte character (a trail byte such as
// 0x61 is not the letter "a"), and what a run captured comes back as GBK text.
//
// The engine is PCRE2 (JIT-compiled where the platform has it) with the meaning that Windows
// script regular expressions give these patterns: ".*?" is lazy, groups are numbered, "." stops
// at line ends (CR, LF or CR LF), and the JavaScript-style escapes \uhhhh and \xhh are read.
//
// A run is bounded, so a hostile page cannot hold the window, exhaust the stack or grow memory
// without bound: each match attempt has PCRE2's match, depth and heap limits, the compiled
// form has a stack of fixed size, and the whole run has a time budget and a largest number of
// matches. A run that reaches one of them ends with the matches found so far and says so in
// the log (zentrap.search).

#include "core/text.h"

#include <QString>

#include <vector>

namespace zentrap::search {

struct RegexLimits {
    // Backtracking steps one match attempt may take (PCRE2's match limit, its own default).
    quint32 matchLimit = 10'000'000;
    // How deeply backtracking may nest, and the heap its frames may take, per attempt.
    quint32 depthLimit = 1'000'000;
    quint32 heapLimitKiB = 64 * 1024;
    // The largest stack of the JIT-compiled form.
    int jitStackBytes = 1024 * 1024;
    // Time a whole run may take, looked at after every match.
    qint64 runBudgetMs = 1000;
    // Matches a run keeps at most; the offsets of one match take 16 bytes per group and one.
    qsizetype maxMatches = 1'000'000;
};

class RegexHelper {
public:
    RegexHelper() = default;
    explicit RegexHelper(const RegexLimits& limits) : m_limits(limits) {}

    // Compiles `pattern` afresh and matches it over `subject`, replacing the previous run.
    // By default letter case is ignored, "^" and "$" match at every line and every match is
    // found, not only the first. True when the run produced a match list, also an empty one or
    // one cut short at a limit; false when the pattern was rejected (then there are no matches).
    bool execute(const Text& pattern, const Text& subject, bool caseSensitive = false, bool multiline = true,
                 bool global = true);

    // The pattern of the latest run; empty before the first.
    Text getPattern() const { return m_pattern; }
    // The latest run's subject with each of its matches replaced by `replacement`, in which
    // $1..$99 stand for a group, $& for the match, $` and $' for the text before and after it
    // and $$ for "$".
    Text replace(const Text& replacement) const;

    int matchCount() const;
    // Match `match` (1-based) as a whole; empty text outside the latest run's range.
    Text matchValue(int match) const;
    // Group `group` of match `match` (both 1-based); empty text outside the range and for a
    // group that took no part in the match.
    Text subMatch(int match, int group) const;
    // The number of groups of the first match; 0 when there is none.
    int subMatchCount() const;

    // Whether the latest run stopped at one of its limits before the end of the subject.
    bool stoppedAtLimit() const { return m_stoppedAtLimit; }

    const RegexLimits& limits() const { return m_limits; }
    void setLimits(const RegexLimits& limits) { m_limits = limits; }

private:
    Text textAt(qsizetype start, qsizetype end) const;
    qsizetype offsetsPerMatch() const { return 2 * (qsizetype(m_groupCount) + 1); }

    RegexLimits m_limits;
    Text m_pattern;
    QString m_subject;
    int m_groupCount = 0;
    // Per match: start and end of the whole match, then of each group, in characters of
    // m_subject; -1 for a group that took no part.
    std::vector<qsizetype> m_offsets;
    bool m_stoppedAtLimit = false;
};

} // namespace zentrap::search
