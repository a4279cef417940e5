// The start-up decision with the real update check and update window: an update page served on
// loopback decides between the update path and a normal start.

#include "gui/shell/mainwindow.h"
#include "app/startup.h"
#include "app/startupservices.h"
#include "codec/linkschemes.h"
#include "pythonservers.h"
#include "recordingdesktop.h"
#include "gui/update/updatewindow.h"
#include "update/versioncheck.h"
#include "windowdriver.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zentrap;
using namespace std::chrono_literals;

namespace {

QByteArray updatePage(const char* block)
{
    return "<html>\r\n" + codec::encodeThunder(gbk(block)) + "<p class=v></p>\r\n";
}

template <typename T>
T* visibleTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* typed = qobject_cast<T*>(widget); typed && typed->isVisible())
            return typed;
    return nullptr;
}

} // namespace

class TestStartupDecision : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_pages.isRunning());
        QVERIFY(m_ftp.isRunning());
        m_archive = test::archiveBytes(256 * 1024 + 3);
        QFile file(m_ftp.rootPath() + QStringLiteral("/Zentrap.rar"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_archive);
    }

    void startupDecision_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("update");
        QTest::newRow("newer version 2") << updatePage("说明\r\n账号：2\r\n") << true;
        QTest::newRow("same version 1") << updatePage("账号：1\r\n") << false;
        QTest::newRow("no page") << QByteArray() << false;
    }

    void startupDecision()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, update);
        test::RecordingDesktop desktop;
        QTemporaryDir programDir;
        m_pages.setPage(QStringLiteral("/p2pUpdate.htm"), page);

        app::StartupServices services = app::productionStartupServices();
        services.checkForUpdate = [&] {
            return update::checkForUpdate(m_pages.address(QStringLiteral("/p2pUpdate.htm")), 5s);
        };
        bool updateWindowRan = false;
        bool mainWindowSeenDuringUpdate = false;
        services.runUpdateWindow = [&] {
            updateWindowRan = true;
            const Text address = "ftp://127.0.0.1:" + Text::number(m_ftp.port()) + "/Zentrap.rar";
            QTimer spy;
            connect(&spy, &QTimer::timeout, this, [&] {
                mainWindowSeenDuringUpdate = mainWindowSeenDuringUpdate || visibleTopLevel<gui::MainWindow>();
            });
            spy.start(5);
            gui::runUpdateWindow(test::windowOptions(address, programDir.path()));
        };
        // A normal start runs until the main window is closed.
        bool mainWindowShown = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* window = visibleTopLevel<gui::MainWindow>()) {
                mainWindowShown = true;
                window->close();
            }
        });
        closer.start(10);

        QCOMPARE(app::runProgram(services), 0);
        closer.stop();

        QCOMPARE(updateWindowRan, update);
        QCOMPARE(mainWindowShown, !update);
        QVERIFY(!mainWindowSeenDuringUpdate);
        const QString archive = programDir.path() + QStringLiteral("/Zentrap.rar");
        if (update)
            QCOMPARE(test::sha256(test::fileContent(archive)), test::sha256(m_archive));
        else
            QVERIFY(!QFile::exists(archive));
    }

private:
    test::PageServer m_pages;
    test::FtpServer m_ftp;
    QByteArray m_archive;
};

QTEST_MAIN(TestStartupDecision)
#include "test_startupdecision.moc"
