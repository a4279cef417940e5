/*
 * Checks a regular expression helper that works on GBK text, and keeps the outcome of its last run
 * for later queries. The tables hold QString values, which fromWidget converts on the way in and
 * toWidget on the way out. A test calls execute first and then reads matches, groups or a
 * replacement from the same object, with matches and groups numbered from 1. Further tests cover
 * characters whose second byte looks like a letter, runs cut short by a limit, and copies.
 */
#include "search/regexhelper.h"
#include "core/text.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::search;

namespace {

// The flags as a caller passes them: only as many as the list holds, the rest omitted.
bool run(RegexHelper& regex, const QString& pattern, const QString& subject, const QList<bool>& flags)
{
    const Text p = fromWidget(pattern);
    const Text s = fromWidget(subject);
    // Default arguments apply only when an argument is left out of the call, so each count needs a
    // call of its own. Passing fixed values here would hide a change of the defaults. The last
    // branch reads three elements.
    switch (flags.size()) {
    case 0: return regex.execute(p, s);
    case 1: return regex.execute(p, s, flags[0]);
    case 2: return regex.execute(p, s, flags[0], flags[1]);
    default: return regex.execute(p, s, flags[0], flags[1], flags[2]);
    }
}

QStringList matchValues(const RegexHelper& regex)
{
    QStringList values;
    for (int m = 1; m <= regex.matchCount(); ++m)
        values << toWidget(regex.matchValue(m));
    return values;
}

// GBK characters whose trail byte is an ASCII letter: 丄 is 81 41 ("A"), 乤 is 81 61 ("a").
const Text kTrailA = Text("\x81\x41");
// Both characters share the lead byte 81, so folding case byte by byte would turn one into the
// other.
const Text kTrailLowerA = Text("\x81\x61");

} // namespace

class TestRegexHelper : public QObject {
    Q_OBJECT
private slots:
    void runs_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QList<bool>>("flags"); // case-sensitive, multiline, global; missing ones omitted
        QTest::addColumn<bool>("executed");
        QTest::addColumn<QStringList>("matches");
        // An empty list makes run() leave out all three flags.
        const QList<bool> omitted;

        // The result of execute tells whether the pattern was accepted, not whether anything was
        // found. No match is still true, while the unbalanced patterns below give false.
        QTest::newRow("nothing matches") << u"xyz"_qs << u"abc"_qs << omitted << true << QStringList();
        QTest::newRow("unbalanced (") << u"("_qs << u"(abc"_qs << omitted << false << QStringList();
        QTest::newRow("unbalanced ) ") << u"a)"_qs << u"a)"_qs << omitted << false << QStringList();
        QTest::newRow("case ignored when the flag is omitted") << u"abc"_qs << u"xABCx"_qs << omitted << true << QStringList{u"ABC"_qs};
        QTest::newRow("case-sensitive when asked") << u"abc"_qs << u"xABCx abc"_qs << QList<bool>{true} << true << QStringList{u"abc"_qs};
        QTest::newRow("every match when global is omitted") << u"a."_qs << u"a1 a2 A3"_qs << omitted << true
                                                          << QStringList{u"a1"_qs, u"a2"_qs, u"A3"_qs};
        QTest::newRow("first match only when not global") << u"a."_qs << u"a1 a2"_qs << QList<bool>{false, true, false} << true
                                                         << QStringList{u"a1"_qs};
        // CR LF, a lone LF and a lone CR each end a line, so the four lines give four matches.
        QTest::newRow("^ at every line when multiline is omitted") << u"^x\\d"_qs << u"x1\r\nx2\nx3\rx4"_qs << omitted << true
                                                                 << QStringList{u"x1"_qs, u"x2"_qs, u"x3"_qs, u"x4"_qs};
        QTest::newRow("^ at the start only without multiline") << u"^x\\d"_qs << u"x1\r\nx2"_qs << QList<bool>{false, false} << true
                                                             << QStringList{u"x1"_qs};
        QTest::newRow("lazy .*?") << u"<b>(.*?)</b>"_qs << u"<b>1</b><b>2</b>"_qs << omitted << true
                                  << QStringList{u"<b>1</b>"_qs, u"<b>2</b>"_qs};
        // Both candidates have a line break between a and b, one a CR and the other an LF, so
        // neither may match.
        QTest::newRow(". stops at CR and LF") << u"a.*b"_qs << u"a\rb a\nb"_qs << omitted << true << QStringList();
        QTest::newRow("CR LF in the pattern") << u"a\r\nb"_qs << u"a\r\nb a\nb"_qs << omitted << true << QStringList{u"a\r\nb"_qs};
        // The pattern matches the empty string before a, before b and at the end, which makes
        // three matches. After an empty match the search has to move on by itself, or it would
        // find the same place forever.
        QTest::newRow("empty matches move on") << u"x*"_qs << u"ab"_qs << omitted << true << QStringList{QString(), QString(), QString()};
        QTest::newRow("chinese text") << u"文件大小：.*?<"_qs << u"文件大小：12 MB<"_qs << omitted << true << QStringList{u"文件大小：12 MB<"_qs};
        QTest::newRow("full-width letters fold too") << u"ａｂ"_qs << u"ＡＢ"_qs << omitted << true << QStringList{u"ＡＢ"_qs};
        QTest::newRow("\\u escape") << u"\\u4e2d"_qs << u"一中"_qs << omitted << true << QStringList{u"中"_qs};
        QTest::newRow("empty subject") << u"a"_qs << QString() << omitted << true << QStringList();
    }
    void runs()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(QList<bool>, flags);
        QFETCH(bool, executed);
        QFETCH(QStringList, matches);
        RegexHelper regex;
        QCOMPARE(run(regex, pattern, subject, flags), executed);
        // Rows with a rejected pattern pass through here too, with an empty list, so a failed run
        // must not leave matches behind.
        QCOMPARE(matchValues(regex), matches);
        QCOMPARE(regex.matchCount(), matches.size());
        QVERIFY(!regex.stoppedAtLimit());
    }

    void groupsAndRanges()
    {
        RegexHelper regex;
        // Before the first run, queries must answer with empty text or zero.
        QVERIFY(regex.getPattern().isEmpty());
        QCOMPARE(regex.matchCount(), 0);
        QCOMPARE(regex.subMatchCount(), 0);
        QVERIFY(regex.subMatch(1, 1).isEmpty());

        // The matches are a=1, b=2 and #. The first two fill groups 1 and 2, the last one only
        // group 3.
        QVERIFY(regex.execute("(\\w)=(\\d)|(#)", "a=1 b=2 #"));
        QCOMPARE(regex.getPattern(), Text("(\\w)=(\\d)|(#)"));
        QCOMPARE(regex.matchCount(), 3);
        // This counts the groups in the pattern, not those that took part in a match.
        QCOMPARE(regex.subMatchCount(), 3);
        QCOMPARE(regex.subMatch(2, 1), Text("b"));
        QCOMPARE(regex.subMatch(2, 2), Text("2"));
        QCOMPARE(regex.subMatch(3, 3), Text("#"));
        // A group that took no part in its match, and numbers outside the run.
        QVERIFY(regex.subMatch(1, 3).isEmpty());
        QVERIFY(regex.subMatch(3, 1).isEmpty());
        QVERIFY(regex.subMatch(4, 1).isEmpty());
        QVERIFY(regex.subMatch(0, 1).isEmpty());
        QVERIFY(regex.subMatch(1, 0).isEmpty());
        QVERIFY(regex.subMatch(1, 4).isEmpty());
        QVERIFY(regex.matchValue(0).isEmpty());
        QVERIFY(regex.matchValue(4).isEmpty());

        // The second run replaces everything of the first.
        QVERIFY(regex.execute("<(.)>", "<x>"));
        QCOMPARE(regex.getPattern(), Text("<(.)>"));
        QCOMPARE(regex.matchCount(), 1);
        QCOMPARE(regex.subMatchCount(), 1);
        QCOMPARE(regex.subMatch(1, 1), Text("x"));
        // Match 2 and group 2 both existed in the run before. Left-over results would give b here
        // and 1 in the next check.
        QVERIFY(regex.subMatch(2, 1).isEmpty());
        QVERIFY(regex.subMatch(1, 2).isEmpty());

        // A rejected pattern leaves no matches of the run before, but is still the pattern.
        QVERIFY(!regex.execute("(x", "(x"));
        QCOMPARE(regex.getPattern(), Text("(x"));
        QCOMPARE(regex.matchCount(), 0);
        QCOMPARE(regex.subMatchCount(), 0);
        QVERIFY(regex.subMatch(1, 1).isEmpty());
        // With no matches there is nothing to replace, so the text comes back unchanged.
        QCOMPARE(regex.replace("y"), Text("(x"));
    }

    void replace_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("global");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        QTest::newRow("groups") << u"(\\w)=(\\d)"_qs << u"a=1, b=2"_qs << true << u"$2:$1"_qs << u"1:a, 2:b"_qs;
        // replace() has no flag of its own. It works on the matches that execute collected, so a
        // run that is not global changes only the first one.
        QTest::newRow("first only") << u"(\\w)=(\\d)"_qs << u"a=1, b=2"_qs << false << u"$2:$1"_qs << u"1:a, b=2"_qs;
        QTest::newRow("whole match, dollar") << u"\\d"_qs << u"a1b"_qs << true << u"[$&$$]"_qs << u"a[1$]b"_qs;
        // The hyphen alone is replaced, by (ab|cd), and the text around it stays. That is why ab
        // and cd appear twice in the result.
        QTest::newRow("before and after") << u"-"_qs << u"ab-cd"_qs << true << u"($`|$')"_qs << u"ab(ab|cd)cd"_qs;
        // The pattern has one group, so $2 is kept as plain text, and so is the lone dollar at the
        // end.
        QTest::newRow("group beyond the pattern stays") << u"(a)"_qs << u"a"_qs << true << u"$2$"_qs << u"$2$"_qs;
        // There is no group 10, so this reads as $1 followed by the character 0.
        QTest::newRow("one digit when two name no group") << u"(a)"_qs << u"a"_qs << true << u"$10"_qs << u"a0"_qs;
        QTest::newRow("unset group is empty") << u"(a)|(b)"_qs << u"b"_qs << true << u"<$1>"_qs << u"<>"_qs;
        QTest::newRow("chinese") << u"大小：(.*)"_qs << u"文件大小：3 MB"_qs << true << u"$1 / 中"_qs << u"文件3 MB / 中"_qs;
        QTest::newRow("no match") << u"z"_qs << u"abc"_qs << true << u"y"_qs << u"abc"_qs;
    }
    void replace()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(bool, global);
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        RegexHelper regex;
        QVERIFY(regex.execute(fromWidget(pattern), fromWidget(subject), false, true, global));
        QCOMPARE(toWidget(regex.replace(fromWidget(replacement))), result);
    }

    // A byte-wise match would take the trail bytes of 丄 and 乤 for the letters A and a.
    void trailBytesAreNotLetters()
    {
        RegexHelper regex;
        // As bytes this is 81 41, 81 61, 78, 81 41, where only 78 is a letter by itself.
        const Text subject = kTrailA + kTrailLowerA + "x" + kTrailA;
        QVERIFY(regex.execute("a", subject));
        QCOMPARE(regex.matchCount(), 0);
        // The range runs from 40 to 7E, so a search over bytes would report four matches: 41, 61,
        // 78 and 41.
        QVERIFY(regex.execute("[@-~]", subject));
        QCOMPARE(regex.matchCount(), 1); // only the "x"
        QCOMPARE(regex.matchValue(1), Text("x"));
        // Numeric escapes name characters too, so they must not hit the trail bytes 41 and 61.
        QVERIFY(regex.execute("\\x41|\\x61", subject));
        QCOMPARE(regex.matchCount(), 0);

        // Groups come back as whole GBK characters.
        QVERIFY(regex.execute("(.)(.)x", subject));
        QCOMPARE(regex.matchCount(), 1);
        // Taken byte by byte, the groups in front of x would be 81 and 61, the two halves of one
        // character.
        QCOMPARE(regex.subMatch(1, 1), kTrailA);
        QCOMPARE(regex.subMatch(1, 2), kTrailLowerA);

        // A pattern holding such a character matches it, and only it, case ignored around it.
        QVERIFY(regex.execute(kTrailLowerA + "x", Text("A") + kTrailLowerA + "X"));
        QCOMPARE(regex.matchCount(), 1);
        // The value is cut from the subject, so it keeps the capital X although the pattern has a
        // small one.
        QCOMPARE(regex.matchValue(1), kTrailLowerA + "X");
    }

    // Catastrophic backtracking after two good matches: the run stops at the match limit, keeps
    // what it found and says so in the log.
    void hostileSubjectStopsAtTheLimit()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("zentrap.search.warning=true"));
        // This must come before the run that logs. It also makes the test fail if the message
        // never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("stopped after 2 matches")));
        RegexHelper regex;
        // The exclamation mark keeps (a+)+$ from ever matching. Forty letters can be divided into
        // runs in 2^39 ways, and plain backtracking would go through them before giving up.
        const Text subject = "x1 x2 " + Text(40, 'a') + "!";
        // Stopping at a limit is not a failure: execute still returns true, and only
        // stoppedAtLimit() shows that the result may be incomplete.
        QVERIFY(regex.execute("x(\\d)|(a+)+$", subject));
        QVERIFY(regex.stoppedAtLimit());
        QCOMPARE(regex.matchCount(), 2);
        QCOMPARE(regex.subMatch(2, 1), Text("2"));

        // The next run starts afresh.
        QVERIFY(regex.execute("a", "aa"));
        QVERIFY(!regex.stoppedAtLimit());
        QCOMPARE(regex.matchCount(), 2);
        // Filter rules hold for the whole process, so they are cleared for the tests that follow.
        QLoggingCategory::setFilterRules(QString());

        // Less backtracking fits the default limit, but not a smaller one.
        const Text milder = "x1 x2 " + Text(16, 'a') + "!";
        // Sixteen letters allow 2^15 = 32768 divisions, far fewer than above but still many more
        // than the limit of 1000 set below.
        QVERIFY(regex.execute("x(\\d)|(a+)+$", milder));
        QVERIFY(!regex.stoppedAtLimit());
        QCOMPARE(regex.matchCount(), 2);
        RegexLimits small;
        small.matchLimit = 1000;
        RegexHelper limited(small);
        QVERIFY(limited.execute("x(\\d)|(a+)+$", milder));
        // Both runs over this subject find two matches, so the flag is the only thing that tells
        // them apart.
        QVERIFY(limited.stoppedAtLimit());
        QCOMPARE(limited.matchCount(), 2);
    }

    void runLimits_data()
    {
        QTest::addColumn<int>("maxMatches");
        QTest::addColumn<int>("budgetMs");
        QTest::addColumn<int>("matches");
        // The subject holds six matches, so a cap of three ends the run early, and that counts as
        // a limit as well.
        QTest::newRow("most matches") << 3 << 1000 << 3;
        // Even with no time left the first match is found and kept.
        QTest::newRow("time budget already spent") << 1000 << 0 << 1;
    }
    void runLimits()
    {
        QFETCH(int, maxMatches);
        QFETCH(int, budgetMs);
        QFETCH(int, matches);
        RegexLimits limits;
        limits.maxMatches = maxMatches;
        limits.runBudgetMs = budgetMs;
        RegexHelper regex(limits);
        QVERIFY(regex.execute("a(.)", "a1 a2 a3 a4 a5 a6"));
        QVERIFY(regex.stoppedAtLimit());
        QCOMPARE(regex.matchCount(), matches);
        // Match n is the letter a followed by the digit n, so its group equals its number. With
        // three matches the last group is 3, which shows that the kept matches are the earliest
        // ones.
        QCOMPARE(regex.subMatch(matches, 1), Text::number(matches));
    }

    void copiesKeepTheirRun()
    {
        RegexHelper regex;
        QVERIFY(regex.execute("(\\d)", "1 2"));
        // Taken before the original runs again. If the two shared their results, the failed search
        // for x would leave the copy with no matches.
        const RegexHelper copy = regex;
        QVERIFY(regex.execute("x", "y"));
        QCOMPARE(copy.matchCount(), 2);
        QCOMPARE(copy.subMatch(2, 1), Text("2"));
        QCOMPARE(copy.getPattern(), Text("(\\d)"));
    }
};

// No application object is created, as nothing in these tests needs an event loop.
QTEST_APPLESS_MAIN(TestRegexHelper)
#include "test_regexhelper.moc"
