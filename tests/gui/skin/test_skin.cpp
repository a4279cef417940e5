#include "gui/shell/mainwindow.h"
#include "app/startup.h"
#include "gui/skin/skin.h"
#include "gui/skin/skinengine.h"
#include "recordingdesktop.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace zentrap;
using namespace zentrap::gui;

class TestSkin : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_temp;
    QByteArray m_savedTmpDir;

    QString skinPath() const { return m_temp.filePath(QStringLiteral("mrhh.she")); }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeAll(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    static QString sheetOf(const QByteArray& skinFile) { return QString::fromUtf8(skinFile.mid(skinFile.indexOf('\n') + 1)); }

private slots:
    void initTestCase()
    {
        // The temporary-files folder of this process is a private one.
        QVERIFY(m_temp.isValid());
        m_savedTmpDir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        QCOMPARE(QFileInfo(gui::skinFilePath()).absoluteFilePath(), QFileInfo(skinPath()).absoluteFilePath());
    }
    void cleanupTestCase()
    {
        if (m_savedTmpDir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTmpDir);
    }

    void init()
    {
        qApp->setStyleSheet(QString());
        QFile::remove(skinPath());
    }

    void embeddedSkinIsAStyleSheetSkin()
    {
        const Bytes image = gui::embeddedSkin();
        QVERIFY(image.startsWith(".SHE"));
        QVERIFY(sheetOf(image).contains(QStringLiteral("QPushButton")));
    }

    void attachWritesAndAppliesTheSkin()
    {
        gui::attachSkin(gui::embeddedSkin());
        QCOMPARE(readAll(skinPath()), gui::embeddedSkin());
        QCOMPARE(qApp->styleSheet(), sheetOf(gui::embeddedSkin()));
    }

    // The sheet draws on Fusion, whichever style ran before; a Fusion already running is kept.
    void skinDrawsOnFusion_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("another style") << QStringLiteral("Windows");
        QTest::newRow("Fusion already") << QStringLiteral("Fusion");
    }
    void skinDrawsOnFusion()
    {
        QFETCH(QString, before);
        QStyle* running = QStyleFactory::create(before);
        QVERIFY(running);
        QApplication::setStyle(running);
        gui::attachSkin(gui::embeddedSkin());
        QCOMPARE(qApp->styleSheet(), sheetOf(gui::embeddedSkin()));
        qApp->setStyleSheet(QString()); // back to the style under the sheet
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        if (before == QLatin1String("Fusion"))
            QCOMPARE(QApplication::style(), running);
    }

    void damagedSkinFileIsRepaired_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("garbage") << QByteArray("\x01\x02garbage");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << gui::embeddedSkin().left(100);
    }
    void damagedSkinFileIsRepaired()
    {
        QFETCH(QByteArray, damage);
        writeAll(skinPath(), damage);
        QFile::setPermissions(skinPath(), QFile::ReadOwner); // read-only does not stop the repair
        gui::attachSkin(gui::embeddedSkin());
        QCOMPARE(readAll(skinPath()), gui::embeddedSkin());
        QCOMPARE(qApp->styleSheet(), sheetOf(gui::embeddedSkin()));
    }

    void symbolicLinkAtTheSkinPathIsReplacedNotFollowed()
    {
        const QString victim = m_temp.filePath(QStringLiteral("victim.txt"));
        writeAll(victim, "precious");
        QVERIFY(QFile::link(victim, skinPath()));
        gui::attachSkin(gui::embeddedSkin());
        QCOMPARE(readAll(victim), QByteArray("precious"));
        QVERIFY(!QFileInfo(skinPath()).isSymLink());
        QCOMPARE(readAll(skinPath()), gui::embeddedSkin());
        QFile::remove(victim);
    }

    void unwritableSkinPathLeavesTheProgramUnskinned_data()
    {
        QTest::addColumn<bool>("styledAhead");
        QTest::newRow("as attached") << false;
        QTest::newRow("styled ahead by the start") << true;
    }
    void unwritableSkinPathLeavesTheProgramUnskinned()
    {
        QFETCH(bool, styledAhead);
        // What lies there cannot be replaced, so it is not applied either.
        QVERIFY(QDir(m_temp.path()).mkpath(QStringLiteral("mrhh.she/inside")));
        if (styledAhead)
            gui::styleAhead(gui::embeddedSkin());
        gui::attachSkin(gui::embeddedSkin());
        QCOMPARE(qApp->styleSheet(), QString());
        QVERIFY(QDir(skinPath()).removeRecursively());
    }

    void missingTemporaryFolderWritesNothingElsewhere()
    {
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_temp.path()));
        qputenv("TMPDIR", QFile::encodeName(m_temp.filePath(QStringLiteral("gone"))));
        gui::attachSkin(gui::embeddedSkin());
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        QVERIFY(QDir::setCurrent(current));
        QVERIFY(!QFile::exists(skinPath()));
        QCOMPARE(qApp->styleSheet(), QString());
    }

    void engineLoadsOnlySkinFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("result");
        QTest::newRow("skin") << QByteArray(".SHE 1\nQLabel { color: red; }") << 1;
        QTest::newRow("other format version") << QByteArray(".SHE 2\nQLabel { color: red; }") << 0;
        QTest::newRow("no header") << QByteArray("QLabel { color: red; }") << 0;
        QTest::newRow("too large") << QByteArray(".SHE 1\n") + QByteArray(gui::kMaxSkinFileBytes, ' ') << 0;
    }
    void engineLoadsOnlySkinFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        const QString path = m_temp.filePath(QStringLiteral("test.she"));
        writeAll(path, content);
        QCOMPARE(gui::SkinH_AttachEx(QFile::encodeName(path).constData(), ""), result);
        QCOMPARE(qApp->styleSheet().isEmpty(), result == 0);
        QCOMPARE(gui::SkinH_AttachEx(QFile::encodeName(m_temp.filePath(QStringLiteral("absent.she"))).constData(), ""), 0);
    }

    void startUpSkinsOnlyTheNormalPath_data()
    {
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<bool>("skinned");
        QTest::newRow("same version") << QByteArray("1") << true;
        QTest::newRow("no version published") << QByteArray() << true;
        QTest::newRow("newer version") << QByteArray("2") << false;
    }
    // The skin's sheet is on while the main window is built. A start that goes on to the update
    // window takes it off first, so that window shows as on a start that never skinned, in the
    // style the desktop had, and writes no skin file.
    void startUpSkinsOnlyTheNormalPath()
    {
        QFETCH(QByteArray, published);
        QFETCH(bool, skinned);
        test::RecordingDesktop desktop;
        QStyle* desktopStyle = QStyleFactory::create(QStringLiteral("Windows"));
        QVERIFY(desktopStyle);
        QApplication::setStyle(desktopStyle);
        const QString desktopStyleName = desktopStyle->name();
        app::StartupServices services = app::productionStartupServices();
        services.checkForUpdate = [published] { return Text(published); };
        std::optional<QString> sheetOfUpdateWindow, styleOfUpdateWindow;
        services.runUpdateWindow = [&] {
            sheetOfUpdateWindow = qApp->styleSheet();
            styleOfUpdateWindow = QApplication::style()->name();
        };
        services.styleAhead();
        gui::MainWindow window;
        app::onMainWindowCreated(window, services);
        QCOMPARE(sheetOfUpdateWindow.has_value(), !skinned);
        QCOMPARE(QFile::exists(skinPath()), skinned);
        if (!skinned) {
            QCOMPARE(*sheetOfUpdateWindow, QString());
            QCOMPARE(*styleOfUpdateWindow, desktopStyleName);
        }
        QCOMPARE(qApp->styleSheet().isEmpty(), !skinned);
    }

    void captionsFitTheirButtonsWhenSkinned()
    {
        gui::attachSkin(gui::embeddedSkin());
        gui::MainWindow window;
        window.show();
        for (const QPushButton* button : window.findChildren<QPushButton*>()) {
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            QVERIFY2(needed + 4 <= button->width(), qPrintable(button->objectName()));
        }
    }
};

QTEST_MAIN(TestSkin)
#include "test_skin.moc"
