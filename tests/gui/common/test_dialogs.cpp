/*
 * Checks how a dialog filter is rewritten for the toolkit, and that a RecordingDesktop takes over
 * both the platform desktop and the dialogs for as long as it lives.
 */
#include "gui/common/dialogs.h"
#include "recordingdesktop.h"

#include <QtTest>

using namespace zentrap;

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void filterBecomesToolkitForm_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("torrent") << QStringLiteral("种子文件(*.torrent)|*.torrent") << QStringLiteral("种子文件(*.torrent) (*.torrent)");
        // Labels and patterns alternate between bars. Each pair becomes one entry, entries are
        // joined by two semicolons, and the semicolon within a pattern turns into a space.
        QTest::newRow("two entries") << QStringLiteral("A|*.a|B|*.b;*.c") << QStringLiteral("A (*.a);;B (*.b *.c)");
        QTest::newRow("empty") << QString() << QString();
    }
    void filterBecomesToolkitForm()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(gui::toolkitFilter(filter), expected);
    }
    void recordingDesktopIsInstalledForItsLifetime()
    {
        {
            test::RecordingDesktop recorder;
            // The casts pick the matching base of the recorder, since the two bases can lie at
            // different addresses.
            QCOMPARE(&platform::desktop(), static_cast<platform::Desktop*>(&recorder));
            QCOMPARE(&gui::dialogs(), static_cast<gui::Dialogs*>(&recorder));
            platform::openPage(QStringLiteral("http://127.0.0.1/x"));
            gui::dialogs().messageBox(nullptr, QStringLiteral("t"), QStringLiteral("T"), gui::MessageIcon::Warning);
            QCOMPARE(recorder.openedUrls, QStringList{QStringLiteral("http://127.0.0.1/x")});
            QCOMPARE(recorder.messages.size(), 1);
            QCOMPARE(recorder.messages[0].icon, gui::MessageIcon::Warning);
        }
        // The recorder is destroyed by now, so the type is tested instead of comparing with its
        // address.
        QVERIFY(dynamic_cast<test::RecordingDesktop*>(&platform::desktop()) == nullptr);
        QVERIFY(dynamic_cast<test::RecordingDesktop*>(&gui::dialogs()) == nullptr);
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
