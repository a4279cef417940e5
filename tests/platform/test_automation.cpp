/*
 * Follows a link handler from its Exec string to a started process that receives links. The first
 * two tests work on strings alone: splitExec cuts the string into arguments, and commandLines
 * fills in the field codes and returns one argument list per start. The other tests construct a
 * test::XdgDesktop before they touch the platform code, register handlers in it and then look them
 * up or create automation objects that depend on them. Where a handler is started, the test waits
 * for its record before it compares anything.
 */
#include "platform/automation.h"
#include "platform/xdghandler.h"
#include "xdgdesktop.h"

#include <QFile>
#include <QtTest>

using namespace zentrap;

class TestAutomation : public QObject {
    Q_OBJECT
private slots:
    void execIsSplitLikeTheDesktopEntryFormat_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        // The two spaces after prog count as one separator, so no empty argument appears between
        // prog and -a.
        QTest::newRow("plain") << QStringLiteral("prog  -a %u") << QStringList{u"prog"_qs, u"-a"_qs, u"%u"_qs} << true;
        QTest::newRow("quoted with spaces") << QStringLiteral("\"/opt/my app/run\" %U")
                                            << QStringList{u"/opt/my app/run"_qs, u"%U"_qs} << true;
        // Without the C++ escaping the input is sh "a\"b\$c\`d\\e". Inside the quotes a backslash
        // before a quote, dollar, backtick or backslash is dropped and the character after it
        // kept.
        QTest::newRow("escapes inside quotes") << QStringLiteral("sh \"a\\\"b\\$c\\`d\\\\e\"")
                                               << QStringList{u"sh"_qs, u"a\"b$c`d\\e"_qs} << true;
        // A quoted empty string must survive as an argument of its own, otherwise x would move
        // into its place. QString() compares equal to any empty string, null or not.
        QTest::newRow("empty quoted argument") << QStringLiteral("prog \"\" x") << QStringList{u"prog"_qs, QString(), u"x"_qs} << true;
        QTest::newRow("unterminated quote") << QStringLiteral("prog \"x") << QStringList() << false;
    }
    void execIsSplitLikeTheDesktopEntryFormat()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        const auto split = platform::splitExec(exec);
        // QCOMPARE leaves the function on a mismatch, so the dereference below is reached only
        // when the optional holds a value.
        QCOMPARE(split.has_value(), valid);
        if (valid)
            QCOMPARE(*split, arguments);
    }

    void fieldCodesExpandToSeparateArguments_data()
    {
        QTest::addColumn<QStringList>("exec");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QList<QStringList>>("commands");
        const QString evil = QStringLiteral("thunder://a b;%u $(id)");
        // Each inner list is the full argument list of one process, so two links with %u mean two
        // starts.
        QTest::newRow("%u once per link") << QStringList{u"p"_qs, u"%u"_qs} << QStringList{u"L1"_qs, u"L2"_qs}
                                          << QList<QStringList>{{u"p"_qs, u"L1"_qs}, {u"p"_qs, u"L2"_qs}};
        QTest::newRow("%U all at once") << QStringList{u"p"_qs, u"--add"_qs, u"%U"_qs} << QStringList{u"L1"_qs, u"L2"_qs}
                                        << QList<QStringList>{{u"p"_qs, u"--add"_qs, u"L1"_qs, u"L2"_qs}};
        QTest::newRow("no code: links appended") << QStringList{u"p"_qs} << QStringList{u"L1"_qs}
                                                 << QList<QStringList>{{u"p"_qs, u"L1"_qs}};
        QTest::newRow("%f inside an argument") << QStringList{u"p"_qs, u"--url=%f"_qs} << QStringList{u"L1"_qs}
                                               << QList<QStringList>{{u"p"_qs, u"--url=L1"_qs}};
        // The link holds a space and its own %u. It must stay one argument, and the %u inside it
        // must not be replaced in a second pass.
        QTest::newRow("inserted text is not expanded again") << QStringList{u"p"_qs, u"%u"_qs} << QStringList{evil}
                                                             << QList<QStringList>{{u"p"_qs, evil}};
        // A percent sign followed by a u is no code: the links are still appended.
        QTest::newRow("%%u is text") << QStringList{u"p"_qs, u"100%%u"_qs} << QStringList{u"L1"_qs, u"L2"_qs}
                                     << QList<QStringList>{{u"p"_qs, u"100%u"_qs, u"L1"_qs, u"L2"_qs}};
        // %i becomes two arguments, --icon and the icon name, while %d vanishes without leaving an
        // empty argument. %c gives the name, %k the path of the entry and %% a single percent
        // sign.
        QTest::newRow("other codes") << QStringList{u"p"_qs, u"%i"_qs, u"%c"_qs, u"%k"_qs, u"100%%"_qs, u"%d"_qs, u"%u"_qs}
                                     << QStringList{u"L"_qs}
                                     << QList<QStringList>{{u"p"_qs, u"--icon"_qs, u"icon"_qs, u"Name"_qs, u"/x.desktop"_qs, u"100%"_qs, u"L"_qs}};
    }
    void fieldCodesExpandToSeparateArguments()
    {
        QFETCH(QStringList, exec);
        QFETCH(QStringList, links);
        QFETCH(QList<QStringList>, commands);
        platform::DesktopEntry entry{u"/x.desktop"_qs, u"Name"_qs, u"icon"_qs, exec};
        QCOMPARE(platform::commandLines(entry, links), commands);
    }

    void handlerIsFoundWhereXdgMimeLooks()
    {
        test::XdgDesktop xdg;
        // Nothing may be found before a handler is registered, or the later lookups could succeed
        // through some other entry.
        QVERIFY(!platform::defaultApplication(u"x-scheme-handler/thunder"_qs));

        // Declared only: found through the application's MimeType list.
        const QString declared = xdg.registerHandler(u"thunder"_qs);
        QFile::remove(xdg.root() + u"/config/mimeapps.list"_qs);
        // The empty fallback entry turns a failed lookup into an ordinary path mismatch instead of
        // a dereference of an empty optional.
        QCOMPARE(platform::defaultApplication(u"x-scheme-handler/thunder"_qs).value_or(platform::DesktopEntry{}).path, declared);

        // A default in mimeapps.list wins; a listed application that is not installed is skipped.
        const QString chosen = xdg.registerHandler(u"thunder"_qs, u"%U"_qs, u"chosen-thunder.desktop"_qs);
        // Opening with WriteOnly truncates the file, so the text below is its whole content at the
        // next lookup.
        QFile list(xdg.root() + u"/config/mimeapps.list"_qs);
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The added association stands first in the file and names another application. Taking the
        // first line for this type would therefore give the wrong entry.
        list.write("[Added Associations]\nx-scheme-handler/thunder=zentrap-test-thunder.desktop;\n"
                   "[Default Applications]\nx-scheme-handler/thunder=missing.desktop;chosen-thunder.desktop;\n");
        list.close();
        const auto found = platform::defaultApplication(u"x-scheme-handler/thunder"_qs);
        QVERIFY(found);
        QCOMPARE(found->path, chosen);
        QCOMPARE(found->exec.first(), xdg.recorder());

        // A hidden entry or one whose program is gone is no handler.
        QVERIFY(!platform::defaultApplication(u"x-scheme-handler/flashget"_qs));
        const QString gone = xdg.registerHandler(u"flashget"_qs);
        QFile entry(gone);
        // Append keeps the registered entry intact. Truncating it would also make the lookup fail,
        // but not because of the Hidden key.
        QVERIFY(entry.open(QIODevice::Append));
        entry.write("Hidden=true\n");
        entry.close();
        QVERIFY(!platform::defaultApplication(u"x-scheme-handler/flashget"_qs));
    }

    void unknownOrUnregisteredProgIdsCannotBeCreated()
    {
        test::XdgDesktop xdg;
        QVERIFY(!platform::automation().create(u"ThunderAgent.Agent"_qs));
        QVERIFY(!platform::automation().create(u"FG2CatchUrl.Netscape"_qs));
        xdg.registerHandler(u"thunder"_qs);
        // The same ProgID failed before the registration, so a failed lookup must not be
        // remembered.
        QVERIFY(platform::automation().create(u"ThunderAgent.Agent"_qs));
        QVERIFY(!platform::automation().create(u"FG2CatchUrl.Netscape"_qs));
        QVERIFY(!platform::automation().create(u"Unknown.Object"_qs));
    }

    void thunderAgentStartsTheHandlerOnCommit_data()
    {
        QTest::addColumn<QString>("fieldCodes");
        QTest::addColumn<QList<QStringList>>("expected");
        // %U gives one start with both links and %u two starts with one link each. The size of the
        // outer list is also the number of launches the test waits for.
        QTest::newRow("list handler") << u"%U"_qs << QList<QStringList>{{u"thunder://one"_qs, u"thunder://two"_qs}};
        QTest::newRow("single-link handler") << u"%u"_qs << QList<QStringList>{{u"thunder://one"_qs}, {u"thunder://two"_qs}};
    }
    void thunderAgentStartsTheHandlerOnCommit()
    {
        QFETCH(QString, fieldCodes);
        QFETCH(QList<QStringList>, expected);
        test::XdgDesktop xdg;
        xdg.registerHandler(u"thunder"_qs, fieldCodes);
        auto agent = platform::automation().create(u"ThunderAgent.Agent"_qs);
        QVERIFY(agent);
        agent->call(u"AddTask"_qs, {u"thunder://one"_qs});
        agent->call(u"AddTask"_qs, {u"thunder://two"_qs});
        agent->call(u"CommitTasks"_qs, {});
        // Collecting starts nothing: a start made while adding would come before the commit's
        // and be among the records by the time they are all there.
        QVERIFY(xdg.waitForLaunches(expected.size()));
        QList<QStringList> got = xdg.launches();
        std::sort(got.begin(), got.end()); // separate starts may record in either order
        QCOMPARE(got, expected);
    }

    void linkWithShellCharactersArrivesUnchangedAndRunsNothing()
    {
        test::XdgDesktop xdg;
        xdg.registerHandler(u"flashget"_qs);
        const QString marker = xdg.root() + u"/ran"_qs;
        // If a shell ever parsed this link, either touch or the redirection would create the
        // marker file. The trailing %u and %U would show a second expansion.
        const QString link = u"Flashget://$(touch "_qs + marker + u");`touch "_qs + marker + u"`;\"quotes\" 'single' \\ | & > "_qs
                             + marker + u" %u %U"_qs;
        auto catcher = platform::automation().create(u"FG2CatchUrl.Netscape"_qs);
        QVERIFY(catcher);
        // Unlike the agent above, this object starts the handler from this one call, with no
        // commit.
        catcher->call(u"AddUrl"_qs, {link, QString(), link});
        QVERIFY(xdg.waitForLaunches(1));
        QCOMPARE(xdg.launches(), QList<QStringList>{{link}});
        // Checked only after the launch is recorded, since before that the file would be absent in
        // any case.
        QVERIFY(!QFile::exists(marker));
    }
};

QTEST_GUILESS_MAIN(TestAutomation)
#include "test_automation.moc"
