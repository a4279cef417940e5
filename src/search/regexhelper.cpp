/*
 * Runs a pattern over a subject with PCRE2 and keeps only offsets, from which the matches are cut
 * later. execute() decodes both texts to UTF-16 and appends one row of offsets per match to
 * m_offsets; the accessors and replace() slice m_subject by these rows and turn the result back
 * into GBK. The subject, the group count and the offsets describe one run together, so they change
 * only in execute(). Before the first run there are no rows and the accessors return empty text.
 */
#include "search/regexhelper.h"

#include "core/wait.h"
#include "search/logging.h"

// Must come before the include: it maps the unsuffixed pcre2_ names to the 16-bit library, which
// reads QString's UTF-16 units without conversion.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>

namespace zentrap::search {
namespace {

// Owners of PCRE2's objects.
struct CompileContextFree {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct JitStackFree {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

QString errorMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    // A negative length means PCRE2 has no message for the code or the buffer was too small, so
    // the bare number is reported.
    return length < 0 ? QStringLiteral("error %1").arg(code)
                      : QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

bool jitAvailable()
{
    static const bool available = [] {
        uint32_t jit = 0;
        return pcre2_config(PCRE2_CONFIG_JIT, &jit) >= 0 && jit == 1;
    }();
    return available;
}

// GBK text as characters, and back. GBK keeps ASCII as it is, so ASCII-only text (most of a
// page's markup, most captured addresses) skips the code-page converter.
QString decodeGbk(const Text& text) { return toWidget(text); }

Text encodeGbk(QStringView characters)
{
    bool ascii = true;
    for (const QChar c : characters) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // For ASCII the Latin-1 bytes equal the GBK bytes. One character from 0x80 up sends the whole
    // text through the converter.
    return ascii ? Text(characters.toLatin1()) : fromWidget(characters.toString());
}

} // namespace

bool RegexHelper::execute(const Text& pattern, const Text& subject, bool caseSensitive, bool multiline, bool global)
{
    m_pattern = textOf(pattern);
    m_subject = decodeGbk(subject);
    // Cleared before anything can fail, so a false return leaves no rows of the previous run
    // behind.
    m_groupCount = 0;
    m_offsets.clear();
    m_stoppedAtLimit = false;

    std::unique_ptr<pcre2_compile_context, CompileContextFree> compileContext(pcre2_compile_context_create(nullptr));
    if (!compileContext)
        return false;
    pcre2_set_newline(compileContext.get(), PCRE2_NEWLINE_ANYCRLF);
    const QString patternText = decodeGbk(m_pattern);
    // UTF mode treats a surrogate pair as one character, and forbidding \C keeps a pattern from
    // splitting one. A back reference to a group that took no part matches empty text, as in
    // JavaScript, instead of failing.
    uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    if (multiline)
        options |= PCRE2_MULTILINE;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::unique_ptr<pcre2_code, CodeFree> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(patternText.utf16()), PCRE2_SIZE(patternText.size()), options,
                      &errorCode, &errorOffset, compileContext.get()));
    if (!code) {
        qCWarning(lcSearch).noquote() << "pattern rejected at character" << errorOffset << ":" << errorMessage(errorCode);
        return false;
    }
    // Without JIT (or when it cannot compile this pattern) the interpreter runs it, slower.
    if (jitAvailable())
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    uint32_t captures = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    // Has to be set before offsetsPerMatch() is read below, because the row length follows from
    // it.
    m_groupCount = int(captures);

    const std::unique_ptr<pcre2_match_context, MatchContextFree> matchContext(pcre2_match_context_create(nullptr));
    const std::unique_ptr<pcre2_match_data, MatchDataFree> matchData(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    // The stack starts at 32 KiB and may grow to jitStackBytes; std::max keeps that maximum from
    // falling below the start. A null stack is not a failure: compiled code then runs on PCRE2's
    // small default stack.
    const std::unique_ptr<pcre2_jit_stack, JitStackFree> jitStack(
        jitAvailable() ? pcre2_jit_stack_create(32 * 1024, PCRE2_SIZE(std::max(m_limits.jitStackBytes, 32 * 1024)), nullptr)
                       : nullptr);
    if (!matchContext || !matchData)
        return false;
    pcre2_set_match_limit(matchContext.get(), m_limits.matchLimit);
    pcre2_set_depth_limit(matchContext.get(), m_limits.depthLimit);
    pcre2_set_heap_limit(matchContext.get(), m_limits.heapLimitKiB);
    if (jitStack)
        pcre2_jit_stack_assign(matchContext.get(), nullptr, jitStack.get());

    const auto* units = reinterpret_cast<PCRE2_SPTR>(m_subject.utf16());
    const auto length = PCRE2_SIZE(m_subject.size());
    const Deadline budget = Deadline::in(m_limits.runBudgetMs);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData.get());
    const qsizetype stride = offsetsPerMatch();
    PCRE2_SIZE start = 0;
    bool subjectChecked = false;
    // After an empty match the next attempt must not be empty at the same place; when there
    // is nothing else there, the search moves on by one character (CR LF counts as one).
    bool afterEmptyMatch = false;
    const auto stop = [this](const QString& why) {
        m_stoppedAtLimit = true;
        qCWarning(lcSearch).noquote() << "regular-expression run stopped after" << matchCount() << "matches:" << why;
    };
    for (;;) {
        // The first call checks that the subject is well-formed UTF-16. Later calls skip this, or
        // every match would scan the text again; that relies on m_subject staying unchanged and on
        // start not pointing inside a surrogate pair.
        uint32_t matchOptions = subjectChecked ? PCRE2_NO_UTF_CHECK : 0;
        if (afterEmptyMatch)
            matchOptions |= PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        const int result = pcre2_match(code.get(), units, length, start, matchOptions, matchData.get(), matchContext.get());
        subjectChecked = true;
        if (result == PCRE2_ERROR_NOMATCH) {
            // After an ordinary attempt, no match means the rest of the subject has none. After an
            // empty match it only means that nothing longer begins at this place.
            if (!afterEmptyMatch)
                break;
            afterEmptyMatch = false;
            // Steps over one whole character. With "x*" on "ab", the empty match at 0 is followed
            // by a failed retry, start becomes 1, and the same happens there; the run ends with
            // empty matches at 0, 1 and 2.
            if (start + 1 < length && units[start] == u'\r' && units[start + 1] == u'\n')
                start += 2;
            else if (start + 1 < length && QChar::isHighSurrogate(units[start]) && QChar::isLowSurrogate(units[start + 1]))
                start += 2;
            else
                ++start;
            if (start > length)
                break;
            continue;
        }
        // The rows already stored stay valid, and execute() still returns true.
        if (result < 0) {
            stop(errorMessage(result));
            break;
        }
        // The match data was created from the pattern, so the vector holds a pair for the whole
        // match and for each group, exactly stride entries.
        for (qsizetype i = 0; i < stride; ++i)
            m_offsets.push_back(ovector[i] == PCRE2_UNSET ? qsizetype(-1) : qsizetype(ovector[i]));
        if (!global)
            break;
        if (matchCount() >= m_limits.maxMatches) {
            stop(QStringLiteral("the most matches a run keeps"));
            break;
        }
        if (budget.hasPassed()) {
            stop(QStringLiteral("out of time after %1 ms").arg(m_limits.runBudgetMs));
            break;
        }
        start = ovector[1];
        afterEmptyMatch = ovector[0] == ovector[1];
        // An empty match at the end leaves nothing to try. A non-empty match ending there gets one
        // more attempt, so "a*" on "aa" yields "aa" and then an empty match.
        if (afterEmptyMatch && start >= length)
            break;
    }
    return true;
}

int RegexHelper::matchCount() const { return int(qsizetype(m_offsets.size()) / offsetsPerMatch()); }

Text RegexHelper::textAt(qsizetype start, qsizetype end) const
{
    // A group that took no part has start -1 and ends up here as empty text.
    if (start < 0 || end < start)
        return {};
    return encodeGbk(QStringView(m_subject).sliced(start, end - start));
}

Text RegexHelper::matchValue(int match) const
{
    if (match < 1 || match > matchCount())
        return {};
    const qsizetype base = (match - 1) * offsetsPerMatch();
    return textAt(m_offsets[base], m_offsets[base + 1]);
}

Text RegexHelper::subMatch(int match, int group) const
{
    if (match < 1 || match > matchCount() || group < 1 || group > m_groupCount)
        return {};
    // With three groups a row has 8 entries, so group 3 of match 2 starts at 8 + 6 = 14 and ends
    // at entry 15.
    const qsizetype at = (match - 1) * offsetsPerMatch() + 2 * qsizetype(group);
    return textAt(m_offsets[at], m_offsets[at + 1]);
}

int RegexHelper::subMatchCount() const { return matchCount() > 0 ? m_groupCount : 0; }

Text RegexHelper::replace(const Text& replacement) const
{
    const QString with = decodeGbk(replacement);
    const QStringView subject(m_subject);
    const qsizetype stride = offsetsPerMatch();
    QString out;
    qsizetype copied = 0;
    // For each row, copies the text since the previous match, then the expanded replacement.
    // Without rows the loop is skipped and the whole subject is returned.
    for (qsizetype base = 0; base + stride <= qsizetype(m_offsets.size()); base += stride) {
        const qsizetype matchStart = m_offsets[base];
        const qsizetype matchEnd = m_offsets[base + 1];
        out += subject.sliced(copied, matchStart - copied);
        for (qsizetype i = 0; i < with.size(); ++i) {
            const QChar c = with[i];
            const QChar next = i + 1 < with.size() ? with[i + 1] : QChar();
            // A "$" at the end of the replacement has nothing to refer to and is copied as it is.
            if (c != u'$' || next.isNull()) {
                out += c;
                continue;
            }
            if (next == u'$') {
                out += u'$';
                ++i;
            } else if (next == u'&') {
                out += subject.sliced(matchStart, matchEnd - matchStart);
                ++i;
            } else if (next == u'`') {
                // Taken from the original subject, so replacements already made do not show up in
                // it.
                out += subject.first(matchStart);
                ++i;
            } else if (next == u'\'') {
                out += subject.sliced(matchEnd);
                ++i;
            } else if (next >= u'0' && next <= u'9') {
                // Two digits when they name a group, else one, else the "$" stays as it is.
                const int one = next.unicode() - u'0';
                const QChar second = i + 2 < with.size() ? with[i + 2] : QChar();
                const int two = second >= u'0' && second <= u'9' ? one * 10 + (second.unicode() - u'0') : -1;
                int group = -1;
                int digits = 0;
                // With three groups, "$12" gives group 1 followed by a literal "2", since 12 is
                // out of range, while "$03" gives group 3 and uses both digits.
                if (two >= 1 && two <= m_groupCount) {
                    group = two;
                    digits = 2;
                } else if (one >= 1 && one <= m_groupCount) {
                    group = one;
                    digits = 1;
                }
                // Only the "$" is written here; the digits follow as ordinary characters in the
                // next rounds, so "$0" stays "$0".
                if (group < 0) {
                    out += c;
                    continue;
                }
                const qsizetype groupStart = m_offsets[base + 2 * group];
                const qsizetype groupEnd = m_offsets[base + 2 * group + 1];
                // A group that took no part inserts nothing, but its digits are still consumed.
                if (groupStart >= 0)
                    out += subject.sliced(groupStart, groupEnd - groupStart);
                i += digits;
            } else {
                out += c;
            }
        }
        copied = matchEnd;
    }
    out += subject.sliced(copied);
    return fromWidget(out);
}

} // namespace zentrap::search
