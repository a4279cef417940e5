#include "gui/shell/mainwindow.h"
#include "platform/automation.h"
#include "mainwindowfixture.h"
#include "xdgdesktop.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::gui;

namespace {

// Automation objects that record what was asked of them; a ProgID is "installed" when listed.
class RecordingAutomation final : public platform::Automation {
public:
    struct Call {
        QString progId;
        QString member;
        QStringList arguments;
        // Memberwise equality lets a test compare the whole call list, order and arguments
        // included, in one QCOMPARE.
        bool operator==(const Call&) const = default;
    };

    // Construction installs the recorder process-wide and destruction takes it out again, so two
    // of them must not overlap: the first to go would uninstall the other.
    RecordingAutomation() { platform::setAutomation(this); }
    ~RecordingAutomation() override { platform::setAutomation(nullptr); }

    std::unique_ptr<platform::AutomationObject> create(const QString& progId) override
    {
        // Noted before the installed check, so a refused ProgID is counted too.
        // notInstalledIsReported() depends on this when it expects one creation and no calls.
        created << progId;
        if (!installed.contains(progId))
            return nullptr;
        return std::make_unique<Object>(*this, progId);
    }

    QStringList installed;
    QStringList created;
    QList<Call> calls;
    // Objects handed out and not yet destroyed. The constructor and destructor of Object keep the
    // count, so 0 after a click means that the click kept nothing.
    int alive = 0;

private:
    class Object final : public platform::AutomationObject {
    public:
        // Holds the recorder by reference, so an object must be destroyed before the recorder that
        // made it.
        Object(RecordingAutomation& owner, QString progId) : m_owner(owner), m_progId(std::move(progId)) { ++m_owner.alive; }
        ~Object() override { --m_owner.alive; }
        QVariant call(const QString& member, const QStringList& arguments) override
        {
            m_owner.calls << Call{m_progId, member, arguments};
            // CommitTasks answers 1 and any other member an invalid QVariant, so AddTask and
            // AddUrl return nothing a caller could use.
            return member == u"CommitTasks" ? QVariant(1) : QVariant();
        }

    private:
        RecordingAutomation& m_owner;
        QString m_progId;
    };
};

const QString kThunderLink = QStringLiteral("thunder://QUFodHRwOi8vaC9jLnJhclpa");
const QString kFlashGetLink = QStringLiteral("Flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==&force");

} // namespace

class TestHandoff : public QObject, private test::MainWindowFixture {
    Q_OBJECT
private:
    void convert(const QString& address)
    {
        box("地址编辑框")->setText(address);
        button("地址转换1")->click();
    }

private slots:
    // Qt Test runs this pair around each test function and each data row. A recorder declared
    // inside a test is already destroyed when cleanup() takes the window down.
    void init() { setUpMainWindow(); }
    void cleanup() { tearDownMainWindow(); }

    void convertedLinksAreHandedOverInOrder()
    {
        RecordingAutomation automation;
        automation.installed = {QStringLiteral("ThunderAgent.Agent"), QStringLiteral("FG2CatchUrl.Netscape")};
        convert(QStringLiteral("http://h/c.rar"));
        button("迅雷下载")->click();
        button("快车下载")->click();
        using Call = RecordingAutomation::Call;
        QCOMPARE(automation.created, (QStringList{QStringLiteral("ThunderAgent.Agent"), QStringLiteral("FG2CatchUrl.Netscape")}));
        // Thunder takes two calls on one object, adding and then committing, while FlashGet takes
        // a single AddUrl with the link as first and third argument and an empty second one.
        QCOMPARE(automation.calls, (QList<Call>{
                                       {QStringLiteral("ThunderAgent.Agent"), QStringLiteral("AddTask"), {kThunderLink}},
                                       {QStringLiteral("ThunderAgent.Agent"), QStringLiteral("CommitTasks"), {}},
                                       {QStringLiteral("FG2CatchUrl.Netscape"), QStringLiteral("AddUrl"), {kFlashGetLink, QString(), kFlashGetLink}},
                                   }));
        QCOMPARE(automation.alive, 0);
        QVERIFY(desktop->messages.isEmpty());
    }

    void handTypedLinkIsHandedOverUnchecked()
    {
        RecordingAutomation automation;
        automation.installed = {QStringLiteral("ThunderAgent.Agent")};
        // Written straight into the link box, past the converter, so the text has no link form at
        // all and must still arrive unchanged.
        box("迅雷地址编辑框")->setText(QStringLiteral("not even a link"));
        button("迅雷下载")->click();
        // value(0) yields an empty Call when nothing was recorded, so a missing call fails the
        // comparison instead of indexing past the end of the list.
        QCOMPARE(automation.calls.value(0).arguments, QStringList{QStringLiteral("not even a link")});
    }

    void notInstalledIsReported_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("message");
        QTest::newRow("Thunder") << QStringLiteral("迅雷下载") << QStringLiteral("您还没有安装迅雷");
        QTest::newRow("FlashGet") << QStringLiteral("快车下载") << QStringLiteral("您还没有安装网际快车");
    }
    void notInstalledIsReported()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, message);
        RecordingAutomation automation; // nothing installed
        convert(QStringLiteral("http://h/c.rar"));
        // The temporary UTF-8 array lives until the end of this statement, which keeps the pointer
        // valid for the lookup.
        button(buttonName.toUtf8().constData())->click();
        QCOMPARE(automation.created.size(), 1);
        QVERIFY(automation.calls.isEmpty());
        // A failed QCOMPARE returns from the test, so the accesses to messages[0] below run only
        // when that entry exists.
        QCOMPARE(desktop->messages.size(), 1);
        QCOMPARE(desktop->messages[0].text, message);
        QCOMPARE(desktop->messages[0].title, QStringLiteral("提示"));
        QCOMPARE(desktop->messages[0].icon, gui::MessageIcon::Information);
    }

    void emptyBoxesDoNothing()
    {
        RecordingAutomation automation;
        automation.installed = {QStringLiteral("ThunderAgent.Agent"), QStringLiteral("FG2CatchUrl.Netscape")};
        // Fills the boxes first, so that it is the clearing that leaves the buttons with nothing
        // to send. Both programs count as installed, which rules out the message box as the reason
        // for silence.
        convert(QStringLiteral("http://h/c.rar"));
        button("清空地址")->click();
        button("迅雷下载")->click();
        button("快车下载")->click();
        QVERIFY(automation.created.isEmpty());
        QVERIFY(desktop->messages.isEmpty());
    }

    void everyClickReleasesItsObject()
    {
        RecordingAutomation automation;
        automation.installed = {QStringLiteral("ThunderAgent.Agent"), QStringLiteral("FG2CatchUrl.Netscape")};
        convert(QStringLiteral("http://h/c.rar"));
        for (int i = 0; i < 10; ++i) {
            // Even rounds click FlashGet and odd ones Thunder, five each. The count is checked
            // after each click, so an object that lingers is caught in its own round.
            button(i % 2 ? "迅雷下载" : "快车下载")->click();
            QCOMPARE(automation.alive, 0);
        }
        QCOMPARE(automation.created.size(), 10);
    }

    // The desktop's own handlers, through the real automation objects.
    void desktopHandlersReceiveTheLinks()
    {
        test::XdgDesktop xdg;
        xdg.registerHandler(QStringLiteral("thunder"), QStringLiteral("%U"));
        xdg.registerHandler(QStringLiteral("flashget"), QStringLiteral("%u"));
        convert(QStringLiteral("http://h/c.rar"));
        button("迅雷下载")->click();
        // Waiting here before the second click fixes the order of the launches compared below.
        QVERIFY(xdg.waitForLaunches(1));
        button("快车下载")->click();
        QVERIFY(xdg.waitForLaunches(2));
        QCOMPARE(xdg.launches(), (QList<QStringList>{{kThunderLink}, {kFlashGetLink}}));
        QVERIFY(desktop->messages.isEmpty());
    }

    void shellCharactersInALinkStayText()
    {
        test::XdgDesktop xdg;
        xdg.registerHandler(QStringLiteral("thunder"));
        const QString marker = xdg.root() + QStringLiteral("/ran");
        // Holds command substitutions, quotes, a command separator and a field code. Run by a
        // shell, the touch commands would create the marker file; passed on properly, the whole
        // text is one argument, with the trailing %u left as it is.
        const QString link = QStringLiteral("thunder://$(touch ") + marker + QStringLiteral("); `touch ") + marker
                             + QStringLiteral("`; \"quotes\" 'x' && touch ") + marker + QStringLiteral(" # %u");
        box("迅雷地址编辑框")->setText(link);
        button("迅雷下载")->click();
        QVERIFY(xdg.waitForLaunches(1));
        QCOMPARE(xdg.launches(), QList<QStringList>{{link}});
        // A plain link handed over the same way after it: once that has arrived, a command the
        // first one smuggled in would have run.
        box("迅雷地址编辑框")->setText(QStringLiteral("thunder://plain"));
        button("迅雷下载")->click();
        QVERIFY(xdg.waitForLaunches(2));
        QVERIFY(!QFile::exists(marker));
    }

    void withoutDesktopHandlersBothAreNotInstalled()
    {
        test::XdgDesktop xdg; // no handler registered
        convert(QStringLiteral("http://h/c.rar"));
        button("迅雷下载")->click();
        button("快车下载")->click();
        // One message per click, in click order, and no launch for either scheme.
        QCOMPARE(desktop->messages.size(), 2);
        QCOMPARE(desktop->messages[0].text, QStringLiteral("您还没有安装迅雷"));
        QCOMPARE(desktop->messages[1].text, QStringLiteral("您还没有安装网际快车"));
        QCOMPARE(desktop->messages[1].title, QStringLiteral("提示"));
        QVERIFY(xdg.launches().isEmpty());
    }
};

QTEST_MAIN(TestHandoff)
#include "test_handoff.moc"
