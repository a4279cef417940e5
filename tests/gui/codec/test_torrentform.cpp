/*
 * Opens torrent files in the main window by drop and by button, and checks the magnet link that
 * comes out. A link goes to its own box, is appended as a row to the play list and runs through
 * the address converter, so the tests look at all three places. Fixture torrents are made once,
 * while the recording desktop, process objects and window are rebuilt for each test. Expected
 * hashes are computed from the raw info section of the made torrent, independently of the reader
 * under test. A failed or cancelled open publishes as well, which is why row counts grow even
 * then.
 */
#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"
#include "codec/linkschemes.h"
#include "gui/common/droptarget.h"
#include "codec/torrentfile.h"
#include "recordingdesktop.h"
#include "torrentmaker.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::codec;
using namespace zentrap::gui;
using test::TorrentVersion;

namespace {

const QString kError = QStringLiteral("这不是一个有效的 torrent种子文件，或该文件不完整或已损坏！");
const QString kHint = QStringLiteral("鼠标拖拽Torrent文件到本窗体");

// Collects the first column of the top-level rows, from top to bottom, which is the order of
// publishing.
QStringList playList(const QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0);
    return rows;
}

// toHex() gives lower-case digits; tests that expect a dropped file's link raise them with
// toUpper().
QString sha1Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

} // namespace

class TestTorrentMagnet : public QObject {
    Q_OBJECT
private:
    // The directory and both torrents last for the whole run, so their paths stay valid across
    // tests and data rows.
    QTemporaryDir m_dir;
    test::MadeTorrent m_single;
    test::MadeTorrent m_multi;
    std::unique_ptr<test::RecordingDesktop> m_desktop;
    std::unique_ptr<gui::MainWindow> m_window;

    // Emits the signal itself, so no real drag takes place. The tests read the results right after
    // it, which requires the drop to be handled synchronously.
    void drop(const QString& path) { emit m_window->dropTarget->fileDropped(path); }
    void clickOpen() { m_window->findChild<QPushButton*>(QStringLiteral("按钮4"))->click(); }
    QString box(const char* name) { return m_window->findChild<QLineEdit*>(QString::fromUtf8(name))->text(); }
    QStringList rows() { return playList(m_window->findChild<QTreeWidget*>(QStringLiteral("超级列表框3"))); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        // A short write counts as failure too. qFatal() ends the run, since tests on a
        // half-written fixture would mislead. On success the file is closed when the QFile goes
        // out of scope, before a caller uses the path.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return file.fileName();
    }

    // The converter's outputs for a link, as the converter makes them.
    void verifyConverted(const QString& link)
    {
        // A failing QCOMPARE here leaves only this helper: the test is marked as failed, but its
        // caller carries on with the next statement.
        QCOMPARE(box("地址编辑框"), link);
        QCOMPARE(box("原始地址编辑框"), link);
        QCOMPARE(box("迅雷地址编辑框"), toWidget(encodeThunder(fromWidget(link))));
        QCOMPARE(box("flashget编辑框"), toWidget(encodeFlashGet(fromWidget(link))));
        QCOMPARE(box("旋风地址编辑框"), toWidget(encodeQqdl(fromWidget(link))));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_single = test::makeTorrent(m_dir.path(), QStringLiteral("single"), TorrentVersion::V1, false);
        m_multi = test::makeTorrent(m_dir.path(), QStringLiteral("multi"), TorrentVersion::Hybrid, true);
    }

    void init()
    {
        // The recorder comes first so that message boxes and file dialogs are captured from the
        // start, and the process objects exist before the window is built.
        m_desktop = std::make_unique<test::RecordingDesktop>();
        gui::createProcessObjects();
        m_window = std::make_unique<gui::MainWindow>();
        m_window->dropTarget->registerOn(m_window.get());
        m_window->dropTarget->setEnabled(true);
    }

    void cleanup()
    {
        // The reverse of init(): the window goes before the process objects, and the recorder
        // last, so it still stands in for the desktop during the teardown.
        m_window.reset();
        gui::exitCleanup();
        m_desktop.reset();
    }

    void droppedTorrentShowsUpperCaseLink_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("info");
        QTest::newRow("single-file v1") << m_single.path << m_single.infoSection;
        // A hybrid torrent is expected to give the SHA-1 link, just like a v1 one.
        QTest::newRow("multi-file hybrid") << m_multi.path << m_multi.infoSection;
    }
    void droppedTorrentShowsUpperCaseLink()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, info);
        drop(path);
        // Only the digest is raised to upper case; the magnet prefix keeps its lower case.
        const QString link = QStringLiteral("magnet:?xt=urn:btih:") + sha1Hex(info).toUpper();
        QCOMPARE(box("编辑框2"), link);
        QCOMPARE(rows(), QStringList{link});
        verifyConverted(link);
        QVERIFY(m_desktop->messages.isEmpty());
        QCOMPARE(gui::processObjects().torrent->lastTorrentPath, path);
    }

    void chosenTorrentShowsTheReadersCase()
    {
        // The recording desktop answers the file dialog with these names, so clickOpen() does not
        // wait for a user.
        m_desktop->nextFileNames = {m_single.path};
        clickOpen();
        QCOMPARE(m_desktop->fileDialogFilters, QStringList{QStringLiteral("种子文件(*.torrent)|*.torrent")});
        // Unlike a dropped file, a chosen one keeps the lower-case digits, so the same torrent
        // gives two spellings of its link.
        const QString link = QStringLiteral("magnet:?xt=urn:btih:") + sha1Hex(m_single.infoSection);
        QCOMPARE(box("编辑框2"), link);
        QCOMPARE(rows(), QStringList{link});
        verifyConverted(link);
        QVERIFY(m_desktop->messages.isEmpty());
    }

    void v2OnlyTorrentGetsItsV2Link()
    {
        const auto v2 = test::makeTorrent(m_dir.path(), QStringLiteral("v2"), TorrentVersion::V2Only, true);
        // With no v1 part the link carries the SHA-256 of the info section under btmh instead of
        // btih. Opening and dropping the same file shows that the case rule holds here as well.
        const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(v2.infoSection, QCryptographicHash::Sha256).toHex());
        m_desktop->nextFileNames = {v2.path};
        clickOpen();
        QCOMPARE(box("编辑框2"), QStringLiteral("magnet:?xt=urn:btmh:1220") + sha256);
        drop(v2.path);
        QCOMPARE(box("编辑框2"), QStringLiteral("magnet:?xt=urn:btmh:1220") + sha256.toUpper());
        QVERIFY(m_desktop->messages.isEmpty());
    }

    void unreadableFileShowsErrorAndRepublishesThePreviousText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("byButton");
        // May start uninitialized because the next line overwrites all of it: 20971520 bytes are
        // exactly 5242880 words of four bytes. The fixed seed gives the same garbage on each run.
        QByteArray garbage(20 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
        // Qt Test calls the data function after initTestCase() but before init(), so the made
        // torrents can be used here and the window cannot.
        const QList<QPair<const char*, QString>> files = {
            {"text file", writeFile(QStringLiteral("readme.txt"), "Just some text.\n")},
            {"empty file", writeFile(QStringLiteral("empty.torrent"), {})},
            {"truncated torrent", writeFile(QStringLiteral("cut.torrent"), m_multi.file.left(m_multi.file.size() - 40))},
            {"20 MB of garbage", writeFile(QStringLiteral("garbage.torrent"), garbage)},
            {"directory", m_dir.path()},
        };
        // Five inputs in two ways of opening make ten rows.
        for (const auto& [name, path] : files) {
            QTest::addRow("%s dropped", name) << path << false;
            QTest::addRow("%s chosen", name) << path << true;
        }
    }
    void unreadableFileShowsErrorAndRepublishesThePreviousText()
    {
        QFETCH(QString, path);
        QFETCH(bool, byButton);
        const auto open = [&](const QString& file) {
            if (byButton) {
                m_desktop->nextFileNames = {file};
                clickOpen();
            } else {
                drop(file);
            }
        };

        // Right after start the hint is what gets published.
        open(path);
        QCOMPARE(m_desktop->messages.size(), 1);
        QCOMPARE(m_desktop->messages[0].text, kError);
        QCOMPARE(m_desktop->messages[0].title, QStringLiteral("错误！"));
        QCOMPARE(m_desktop->messages[0].icon, gui::MessageIcon::Error);
        QCOMPARE(box("编辑框2"), kHint);
        // The failed open still adds a row, and with no link yet it is the hint text that is
        // published and converted.
        QCOMPARE(rows(), QStringList{kHint});
        verifyConverted(kHint);

        // After a good torrent, its link stays and is published again.
        open(m_single.path);
        const QString link = box("编辑框2");
        QVERIFY(link.startsWith(QStringLiteral("magnet:?xt=urn:btih:")));
        open(path);
        // Two messages after three opens: the good torrent in between raised none.
        QCOMPARE(m_desktop->messages.size(), 2);
        QCOMPARE(box("编辑框2"), link);
        // One row per open: the hint from the first failure, the link, and the same link again
        // from the second failure.
        QCOMPARE(rows(), (QStringList{kHint, link, link}));
        verifyConverted(link);
        // The box keeps the old link, but the current torrent object is an empty one, so the two
        // disagree after a failure.
        QCOMPARE(gui::processObjects().torrent->current->infoHash(), QString());
    }

    void cancelledDialogPublishesAnEmptyLink()
    {
        drop(m_single.path);
        const QString before = box("原始地址编辑框");
        // An empty answer from the file dialog stands for cancelling it.
        m_desktop->nextFileNames.clear();
        clickOpen();
        QCOMPARE(box("编辑框2"), QString());
        QCOMPARE(box("地址编辑框"), QString());
        // One row from the drop and an empty one from the cancelled dialog.
        QCOMPARE(rows().size(), 2);
        QCOMPARE(rows().last(), QString());
        QCOMPARE(m_desktop->messages.size(), 1);
        QCOMPARE(m_desktop->messages[0].text, QStringLiteral("请在输入需要转换的地址"));
        QCOMPARE(m_desktop->messages[0].title, QStringLiteral("地址栏为空"));
        QCOMPARE(m_desktop->messages[0].icon, gui::MessageIcon::Warning);
        QCOMPARE(box("原始地址编辑框"), before); // the converter stops at the empty input
        // The drop had set this path; cancelling clears it.
        QCOMPARE(gui::processObjects().torrent->lastTorrentPath, QString());
    }

    void severalFilesDroppedAreTakenInOrder()
    {
        drop(m_single.path);
        drop(m_multi.path);
        QCOMPARE(rows(), (QStringList{QStringLiteral("magnet:?xt=urn:btih:") + sha1Hex(m_single.infoSection).toUpper(),
                                      QStringLiteral("magnet:?xt=urn:btih:") + sha1Hex(m_multi.infoSection).toUpper()}));
    }

    void oneTorrentObjectIsAliveAtATime()
    {
        QCOMPARE(codec::TorrentFile::aliveCount(), 1); // the empty one made at start-up
        const QString bad = writeFile(QStringLiteral("bad.torrent"), "nope");
        for (int i = 0; i < 10; ++i) {
            // Rounds 2, 5 and 8 drop the bad file and the others a good one, so the count is
            // checked after failures as well as successes.
            if (i % 3 == 2)
                drop(bad);
            else
                drop(i % 2 ? m_single.path : m_multi.path);
            QCOMPARE(codec::TorrentFile::aliveCount(), 1);
        }
        // cleanup() calls this a second time after the test, so it has to tolerate being repeated.
        gui::exitCleanup();
        QCOMPARE(codec::TorrentFile::aliveCount(), 0);
    }
};

QTEST_MAIN(TestTorrentMagnet)
#include "test_torrentform.moc"
