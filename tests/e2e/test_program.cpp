// The built program as a user meets it: a separate process, started against the demo services
// on the ports its default settings name, on a private display and a private desktop.

#include "demoprocess.h"
#include "x11display.h"
#include "xdgdesktop.h"

#include <zentrap/settings.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::test;

namespace {

// Why the demo cannot stand in for the services this build names (the demo's own words), or
// empty when it can.
QByteArray whyTheDemoCannotServe()
{
    QProcess check;
    check.start(DemoProcess::program(), {QStringLiteral("--check-settings")});
    if (!check.waitForFinished(10000) || check.exitStatus() != QProcess::NormalExit)
        return "zentrap_demo --check-settings did not answer";
    if (check.exitCode() == 0)
        return {};
    const QByteArray said = check.readAllStandardOutput().trimmed().replace('\n', "; ");
    return said.isEmpty() ? QByteArray("zentrap_demo --check-settings refused this build's settings") : said;
}

// Newer than the build's own version, compared byte by byte as the program does.
QByteArray newerVersion() { return QByteArray(settings::version) + '1'; }

QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QByteArray why = whyTheDemoCannotServe(); !why.isEmpty())
            QSKIP(QByteArray("the demo cannot stand in for this build's services: " + why).constData());
    }

    void newerPublishedVersionDownloadsTheUpdateAndEnds()
    {
        DemoProcess demo(DemoProcess::portsOfThisBuild() << QStringLiteral("--publish-version") << QString::fromLatin1(newerVersion()));
        QVERIFY2(demo.isReady(), demo.errorOutput().constData());

        // The archive goes into the program's own directory: run a copy from a folder of its own.
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("bin/zentrap"));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("bin"))));
        QVERIFY(QFile::copy(QStringLiteral(ZENTRAP_PROGRAM), program));
        const QString temporary = folder.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporary));
        // The release before: replaced only by the whole new archive, signed by the demo's key
        // for the version its page publishes, which a default build trusts.
        {
            QFile previous(folder.filePath(QStringLiteral("bin/Zentrap.rar")));
            QVERIFY(previous.open(QIODevice::WriteOnly) && previous.write(demo::releaseArchive(QString::fromUtf8(settings::version))) > 0);
        }
        XdgDesktop desktop;
        desktop.registerHandler(QStringLiteral("http"));

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(program, {});
        QVERIFY(run.waitForFinished(120000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);

        const QByteArray archive = fileContent(folder.filePath(QStringLiteral("bin/Zentrap.rar")));
        QVERIFY(!archive.isEmpty());
        QCOMPARE(sha256(archive), sha256(demo::releaseArchive(QString::fromLatin1(newerVersion()))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("bin/Zentrap.rar.part"))));
        // The main window never came: no skin was written for it, and no page was opened on
        // closing it.
        QVERIFY(!QFile::exists(QDir(temporary).filePath(QStringLiteral("mrhh.she"))));
        QVERIFY(desktop.launches().isEmpty());
    }

    void currentVersionShowsTheMainWindowAndClosingEndsWithThePages()
    {
        DemoProcess demo(DemoProcess::portsOfThisBuild());
        QVERIFY2(demo.isReady(), demo.errorOutput().constData());
        X11Display display;
        QVERIFY(display.isRunning());
        QTemporaryDir folder;
        XdgDesktop desktop;
        desktop.registerHandler(QStringLiteral("http"));

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("TMPDIR"), folder.path());
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QStringLiteral(ZENTRAP_PROGRAM), {});
        const std::uint32_t window = display.waitForMappedWindow("Zentrap", 60000);
        QVERIFY(window != 0);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("mrhh.she"))));
        // The main window brings neither the browser engine nor an OpenGL driver with it.
        const QByteArray mapped = fileContent(QStringLiteral("/proc/%1/maps").arg(run.processId()));
        QVERIFY(mapped.contains("zentrap"));
        for (const char* late : {"WebEngine", "zentrap_browser", "_dri.so", "libLLVM"})
            QVERIFY2(!mapped.contains(late), late);

        QVERIFY(display.requestClose(window));
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(desktop.waitForLaunches(2));
        // Both pages, each once. The program asks in order, but the two xdg-open processes it
        // starts race each other, so the order they reach the browser in is not its to keep.
        QStringList opened;
        for (const QStringList& launch : desktop.launches())
            opened << launch.last();
        opened.sort();
        QStringList expected{QString::fromUtf8(settings::resourcePackPage), QString::fromUtf8(settings::blogPostPage)};
        expected.sort();
        QCOMPARE(opened, expected);
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
