// The Debian package as a user gets it: built by scripts/package.sh from a Release tree of its
// own with this build's settings, unpacked with dpkg-deb into a private root, held against what
// `cmake --install` of the same tree installs, and started from that root against the demo
// services on a private display, finding its modules there as it would under /usr.

#include "codec/torrentmodule/magnethashes.h"
#include "core/modules.h"
#include "demoprocess.h"
#include "x11display.h"
#include "xdgdesktop.h"

#include <zentrap/settings.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::test;

namespace {

// Where Debian keeps what it asks of every package and no other install has.
const QString kDebianDocs = QStringLiteral("usr/share/doc/zentrap/");
const QString kManPages = QStringLiteral("usr/share/man/");

struct Run {
    int exitCode = -1;
    QByteArray output;
};

// Runs a command to its end; its exit code (-1 when it did not end normally) and what it wrote.
Run run(const QString& program, const QStringList& arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    result.output = process.readAll();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// Files and links below `root`, as paths relative to it, sorted.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isElf(const QString& path) { return fileContent(path).startsWith("\x7F" "ELF"); }

// "a (>= 1), b | c:any" → {"a", "b | c"} as lists of alternatives: {{"a"}, {"b", "c"}}.
QList<QStringList> dependencyAlternatives(const QByteArray& field)
{
    QList<QStringList> result;
    for (const QByteArray& clause : field.split(',')) {
        QStringList alternatives;
        for (const QByteArray& alternative : clause.split('|')) {
            QString name = QString::fromUtf8(alternative).trimmed();
            name = name.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0).section(QLatin1Char(':'), 0, 0);
            if (!name.isEmpty())
                alternatives << name;
        }
        if (!alternatives.isEmpty())
            result << alternatives;
    }
    return result;
}

// The packages that own each of `paths` (a full path, or "*/name" for a file of that name
// anywhere), without architecture, by one `dpkg -S`.
QMap<QString, QStringList> ownersOf(const QStringList& paths)
{
    const Run search = run(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} + paths);
    QMap<QString, QStringList> owners;
    for (const QByteArray& line : search.output.split('\n')) {
        const int colon = line.indexOf(": ");
        if (colon <= 0)
            continue;
        const QString file = QString::fromUtf8(line.mid(colon + 2)).trimmed();
        for (const QString& path : paths) {
            const bool named = path.startsWith(QStringLiteral("*/")) ? file.endsWith(path.mid(1)) : file == path;
            if (!named)
                continue;
            for (const QByteArray& package : line.left(colon).split(','))
                owners[path] << QString::fromUtf8(package.trimmed()).section(QLatin1Char(':'), 0, 0);
            owners[path].removeDuplicates();
        }
    }
    return owners;
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid() && m_installed.isValid());
        // The whole Release build and lintian: its output goes to the test log as it comes.
        const QString tree = QStringLiteral(ZENTRAP_PACKAGE_TREE);
        QProcess package;
        package.setProcessChannelMode(QProcess::ForwardedChannels);
        package.start(QStringLiteral("bash"), {QStringLiteral(ZENTRAP_SOURCE_DIR "/scripts/package.sh"), tree,
                                               QStringLiteral("-C"), QStringLiteral(ZENTRAP_PACKAGE_SETTINGS)});
        QVERIFY(package.waitForFinished(-1));
        QCOMPARE(package.exitStatus(), QProcess::NormalExit);
        QCOMPARE(package.exitCode(), 0);
        const QStringList built = QDir(tree).entryList({QStringLiteral("zentrap_*.deb")}, QDir::Files);
        QCOMPARE(built.size(), 1);
        m_package = QDir(tree).filePath(built.first());

        const Run unpack = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, m_root.path()});
        QVERIFY2(unpack.exitCode == 0, unpack.output.constData());
        // Stripped as the package is, so that every file can be compared byte for byte.
        const Run install = run(QStringLiteral(ZENTRAP_CMAKE), {QStringLiteral("--install"), tree, QStringLiteral("--prefix"),
                                                                m_installed.path(), QStringLiteral("--strip")});
        QVERIFY2(install.exitCode == 0, install.output.constData());
    }

    // Whatever `cmake --install` installs is in the package, byte for byte and with its
    // permissions (manual pages compressed), and nothing else but Debian's own documents.
    void holdsWhatInstallInstalls()
    {
        // Where each installed file is in the package.
        QMap<QString, QString> expected;
        for (const QString& file : filesBelow(m_installed.path())) {
            const QString packaged = QStringLiteral("usr/") + file;
            const bool page = packaged.startsWith(kManPages) && !packaged.endsWith(QStringLiteral(".gz"));
            expected.insert(page ? packaged + QStringLiteral(".gz") : packaged, file);
        }
        QVERIFY(expected.contains(QStringLiteral("usr/bin/zentrap")));
        QStringList packaged;
        QStringList debianOnly;
        for (const QString& file : filesBelow(m_root.path()))
            (file.startsWith(kDebianDocs) ? debianOnly : packaged) << file;
        QCOMPARE(packaged, expected.keys());
        QCOMPARE(debianOnly, (QStringList{kDebianDocs + QStringLiteral("changelog.gz"), kDebianDocs + QStringLiteral("copyright")}));

        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString source = m_installed.filePath(it.value());
            const QString target = m_root.filePath(it.key());
            QByteArray content = fileContent(target);
            if (it.key() != QStringLiteral("usr/") + it.value()) {
                const Run page = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), target});
                QVERIFY2(page.exitCode == 0, qPrintable(target));
                content = page.output;
            }
            QVERIFY2(content == fileContent(source), qPrintable(it.key()));
            QVERIFY2(QFileInfo(target).permissions() == QFileInfo(source).permissions(), qPrintable(it.key()));
        }
    }

    // Every library a packaged binary links and everything the program loads or starts at run
    // time comes from a package the package depends on.
    void dependsOnWhatTheProgramUses_data()
    {
        QTest::addColumn<QStringList>("paths");
        QStringList linked;
        for (const QString& file : filesBelow(m_root.path())) {
            const QString path = QDir(m_root.path()).filePath(file);
            if (!isElf(path))
                continue;
            const Run dynamic = run(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), path});
            static const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^]]+)\\]"));
            for (auto it = needed.globalMatch(QString::fromUtf8(dynamic.output)); it.hasNext();)
                linked << QStringLiteral("*/") + it.next().captured(1);
        }
        linked.removeDuplicates();
        QTest::newRow("linked libraries") << linked;
        QTest::newRow("browser engine process")
            << QStringList{QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess")};
        QTest::newRow("X11 platform plugin")
            << QStringList{QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so")};
        QTest::newRow("default browser") << QStringList{QStandardPaths::findExecutable(QStringLiteral("xdg-open"))};
        // The CJK font the windows fall back on where SimSun is missing: the first of their
        // families this machine has.
        QString font;
        for (const char* family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC"}) {
            const Run files = run(QStringLiteral("fc-list"), {QStringLiteral("--format=%{file}\\n"), QString::fromLatin1(family)});
            font = QString::fromUtf8(files.output.split('\n').first()).trimmed();
            if (!font.isEmpty())
                break;
        }
        QTest::newRow("CJK font") << QStringList{font};
    }

    void dependsOnWhatTheProgramUses()
    {
        QFETCH(QStringList, paths);
        QVERIFY(!paths.isEmpty());
        const Run field = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_package, QStringLiteral("Depends")});
        QCOMPARE(field.exitCode, 0);
        QSet<QString> depended;
        for (const QStringList& alternatives : dependencyAlternatives(field.output))
            for (const QString& name : alternatives)
                depended.insert(name);
        const QMap<QString, QStringList> owners = ownersOf(paths);
        for (const QString& path : paths) {
            const QStringList packages = owners.value(path);
            QVERIFY2(!packages.isEmpty(), qPrintable(QStringLiteral("no package has ") + path));
            const bool covered = std::any_of(packages.begin(), packages.end(), [&](const QString& p) { return depended.contains(p); });
            QVERIFY2(covered, qPrintable(path + QStringLiteral(" comes with ") + packages.join(QStringLiteral(", "))
                                         + QStringLiteral(", which Depends does not name: ") + QString::fromUtf8(field.output)));
        }
    }

    // What the package depends on is there to install on this machine.
    void installsOnThisMachine()
    {
        const Run simulate = run(QStringLiteral("apt-get"), {QStringLiteral("install"), QStringLiteral("--simulate"),
                                                             QStringLiteral("--quiet"), m_package});
        QVERIFY2(simulate.exitCode == 0, simulate.output.constData());
        QVERIFY2(simulate.output.contains("Inst zentrap ") || simulate.output.contains("zentrap is already the newest"),
                 simulate.output.constData());
    }

    // The unpacked program looks for its modules where the package put them, beside its bin
    // folder; the browser module finds everything it needs in the packaged program, and the
    // torrent module loads and answers from there.
    void modulesAreFoundFromTheUnpackedProgram()
    {
        // Where the packaged program looks, as its tree compiled it into the program.
        QFile commands(QStringLiteral(ZENTRAP_PACKAGE_TREE "/compile_commands.json"));
        QVERIFY(commands.open(QIODevice::ReadOnly));
        QString moduleFolder;
        static const QRegularExpression definition(QStringLiteral("ZENTRAP_MODULE_DIR_FROM_PROGRAM=\\\\?\"([^\"\\\\]*)"));
        for (const QJsonValue& command : QJsonDocument::fromJson(commands.readAll()).array()) {
            if (command[QStringLiteral("file")].toString().endsWith(QStringLiteral("/src/core/modules.cpp")))
                moduleFolder = definition.match(command[QStringLiteral("command")].toString()).captured(1);
        }
        QVERIFY(!moduleFolder.isEmpty());

        const QDir programFolder(m_root.filePath(QStringLiteral("usr/bin")));
        QStringList modules;
        for (const char* module : {"zentrap_browser", "zentrap_torrent"}) {
            const QString file = moduleFileName(QString::fromLatin1(module));
            QVERIFY2(!programFolder.exists(file), qPrintable(file));
            modules << QDir::cleanPath(programFolder.filePath(moduleFolder + QLatin1Char('/') + file));
            QVERIFY2(QFileInfo(modules.last()).isFile(), qPrintable(modules.last()));
            QVERIFY2(modules.last().startsWith(m_root.path() + QStringLiteral("/usr/")), qPrintable(modules.last()));
        }

        const Run symbols = run(QStringLiteral(ZENTRAP_CMAKE),
                                {QStringLiteral("-DPROGRAM=") + m_root.filePath(QStringLiteral("usr/bin/zentrap")),
                                 QStringLiteral("-DMODULE=") + modules[0],
                                 QStringLiteral("-P"), QStringLiteral(ZENTRAP_MODULE_SYMBOLS_CHECK)});
        QVERIFY2(symbols.exitCode == 0, symbols.output.constData());

        QLibrary torrent(modules[1]);
        QVERIFY2(torrent.load(), qPrintable(torrent.errorString()));
        const auto entry = reinterpret_cast<ZentrapMagnetHashesEntry>(torrent.resolve(ZENTRAP_MAGNET_HASHES_ENTRY));
        QVERIFY(entry);
        const QByteArray hash("c12fe1c06bba254a9dc9f519b335aa7c1367a88a");
        const QByteArray magnet = "magnet:?xt=urn:btih:" + hash + "&dn=open";
        ZentrapMagnetHashes hashes{};
        QCOMPARE(entry(magnet.constData(), std::size_t(magnet.size()), &hashes), 1);
        QCOMPARE(QByteArray(hashes.v1), hash);
        torrent.unload();
    }

    // Started from the unpacked tree, the program draws its main window, holds nothing of a
    // build tree, and ends cleanly when the window is closed.
    void unpackedProgramDrawsItsMainWindow()
    {
        QProcess check;
        check.start(DemoProcess::program(), {QStringLiteral("--check-settings")});
        if (!check.waitForFinished(10000) || check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
            QSKIP("this build names outside services, not the demo's");
        DemoProcess demo(DemoProcess::portsOfThisBuild());
        QVERIFY2(demo.isReady(), demo.errorOutput().constData());
        X11Display display;
        QVERIFY(display.isRunning());
        QTemporaryDir folder;
        XdgDesktop desktop;
        desktop.registerHandler(QStringLiteral("http"));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("TMPDIR"), folder.path());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(m_root.filePath(QStringLiteral("usr/bin/zentrap")), {});
        const std::uint32_t window = display.waitForDrawnWindow("Zentrap", 60000);
        QVERIFY(window != 0);

        const QByteArray mapped = fileContent(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(mapped.contains(m_root.filePath(QStringLiteral("usr/bin/zentrap")).toUtf8()));
        for (const QByteArray& line : mapped.split('\n')) {
            const qsizetype slash = line.indexOf('/');
            const QByteArray path = slash < 0 ? QByteArray() : line.mid(slash);
            for (const char* tree : {ZENTRAP_SOURCE_DIR "/", ZENTRAP_BUILD_DIR "/"})
                QVERIFY2(!path.startsWith(tree), line.constData());
        }

        QVERIFY(display.requestClose(window));
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(desktop.waitForLaunches(2));
    }

private:
    QTemporaryDir m_root;      // the unpacked package
    QTemporaryDir m_installed; // `cmake --install --strip` of the same tree
    QString m_package;
};

QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
