#include "account/browser/browsersession.h"
#include "account/pageautomation.h"
#include "memberservice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::account;
using test::MemberService;

namespace {

// A window as the program builds one: the browser view somewhere inside it.
struct BrowserWindow {
    QWidget window;
    QWidget* client = new QWidget(&window);
    QWebEngineView* view = new QWebEngineView(client);

    BrowserWindow()
    {
        view->setPage(newServicePage(view));
        window.resize(640, 480);
        view->resize(640, 480);
        window.show();
    }

    bool load(const QByteArray& url)
    {
        QSignalSpy finished(view->page(), &QWebEnginePage::loadFinished);
        view->setUrl(QUrl::fromEncoded(url));
        return finished.wait(30000) && finished.last().value(0).toBool();
    }

    // The page's own answer to a script, or an invalid value when it gave none in time.
    QVariant evaluate(const QString& script)
    {
        auto answer = std::make_shared<std::optional<QVariant>>();
        view->page()->runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
        if (!QTest::qWaitFor([&] { return answer->has_value(); }, 10000))
            return QVariant();
        return answer->value_or(QVariant());
    }

    QJsonObject fieldValues()
    {
        const QString json = evaluate(QStringLiteral(
            "(function () { var values = {}; var inputs = document.querySelectorAll('input, textarea');"
            " for (var i = 0; i < inputs.length; ++i) values[inputs[i].id] = inputs[i].type === 'checkbox' ? '' : inputs[i].value;"
            " return JSON.stringify(values); })()")).toString();
        return QJsonDocument::fromJson(json.toUtf8()).object();
    }
};

} // namespace

class TestPageAutomation : public QObject {
    Q_OBJECT
public:
    static void initMain() { prepareBrowserEngine(); }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void attachFindsTheBrowserInsideTheWindow();
    void fieldsMatchByTypeAndIdentifier_data();
    void fieldsMatchByTypeAndIdentifier();
    void valuesArriveUnchanged_data();
    void valuesArriveUnchanged();
    void linksMatchByValueOrCount_data();
    void linksMatchByValueOrCount();
    void aPageThatCannotAnswerInTimeMeansNo();
    void identifiersReadAsNumbers_data();
    void identifiersReadAsNumbers();

private:
    std::unique_ptr<MemberService> m_service;
};

void TestPageAutomation::initTestCase()
{
    m_service = std::make_unique<MemberService>();
    QVERIFY(m_service->isRunning());
    QCOMPARE(PageAutomation::kAnswerLimitMs, 1000);
}

void TestPageAutomation::cleanupTestCase() { m_service.reset(); }

void TestPageAutomation::attachFindsTheBrowserInsideTheWindow()
{
    PageAutomation automation;
    QVERIFY(!automation.attachToBrowser(nullptr));
    QWidget empty;
    QVERIFY(!automation.attachToBrowser(&empty));
    QVERIFY(!automation.attachedPage());
    QVERIFY(!automation.setFieldValue(QStringLiteral("playAddr"), QStringLiteral("x")));
    QVERIFY(!automation.clickLink(QStringLiteral("7")));

    BrowserWindow browser;
    QVERIFY(automation.attachToBrowser(&browser.window));
    QVERIFY(automation.attachedPage());
    QCOMPARE(automation.attachedPage()->parent(), browser.view->page());
    // A window without a browser leaves the kept page as it was.
    QVERIFY(!automation.attachToBrowser(&empty));
    QCOMPARE(automation.attachedPage()->parent(), browser.view->page());
}

void TestPageAutomation::fieldsMatchByTypeAndIdentifier_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("field"); // id of the field that takes the value; empty: none
    QTest::newRow("by name, hidden and check box passed over") << "playAddr" << "nameField";
    QTest::newRow("by id") << "idField" << "idField";
    QTest::newRow("by title") << "byTitle" << "titleField";
    QTest::newRow("password by title") << "secret" << "passwordField";
    QTest::newRow("fourth taking part") << "4" << "idField";
    QTest::newRow("hidden field not taken by id") << "hiddenField" << "";
    QTest::newRow("file field refuses a value") << "6" << "";
    QTest::newRow("no such field") << "nothing" << "";
    QTest::newRow("quotes in the identifier") << "a\"b');x('" << "";
}

void TestPageAutomation::fieldsMatchByTypeAndIdentifier()
{
    QFETCH(QString, identifier);
    QFETCH(QString, field);
    BrowserWindow browser;
    QVERIFY(browser.load(m_service->url("/fields.html")));
    PageAutomation automation;
    QVERIFY(automation.attachToBrowser(&browser.window));

    QCOMPARE(automation.setFieldValue(identifier, QStringLiteral("written")), !field.isEmpty());
    const QJsonObject values = browser.fieldValues();
    QVERIFY(!values.isEmpty());
    for (auto it = values.begin(); it != values.end(); ++it)
        QCOMPARE(it.value().toString(), it.key() == field ? QStringLiteral("written") : QString());
}

void TestPageAutomation::valuesArriveUnchanged_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quotes and backslashes") << R"(he said "hi" and 'bye' \ \\ \n)";
    QTest::newRow("script end tag") << "</script><script>document.title='owned'</script>";
    QTest::newRow("script text") << "'); document.title = 'owned'; ('";
    QTest::newRow("line separators, CJK, emoji") << QString::fromUtf8("a\u2028b\u2029c 中文 \xF0\x9F\x8E\xAC ${x}");
    QTest::newRow("ed2k link") << "ed2k://|file|a b.mkv|1024|0123456789ABCDEF0123456789ABCDEF|/";
    QTest::newRow("empty") << "";
}

void TestPageAutomation::valuesArriveUnchanged()
{
    QFETCH(QString, value);
    BrowserWindow browser;
    QVERIFY(browser.load(m_service->url("/fields.html")));
    PageAutomation automation;
    QVERIFY(automation.attachToBrowser(&browser.window));
    QVERIFY(automation.setFieldValue(QStringLiteral("playAddr"), value));
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('nameField').value")).toString(), value);
    QCOMPARE(browser.evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("fields"));
}

void TestPageAutomation::linksMatchByValueOrCount_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QByteArray>("clicked"); // the target the page then asks for; empty: none
    QTest::newRow("text 7 preferred to the seventh link") << QByteArray("/links.html") << "7" << QByteArray("/clicked?n=2");
    QTest::newRow("seventh link, an anchor counted") << QByteArray("/links-plain.html") << "7" << QByteArray("/clicked?n=7");
    QTest::newRow("fewer than seven links") << QByteArray("/links-few.html") << "7" << QByteArray();
    QTest::newRow("by title") << QByteArray("/links.html") << "third" << QByteArray("/clicked?n=3");
    QTest::newRow("by class name") << QByteArray("/links.html") << "cls" << QByteArray("/clicked?n=4");
    QTest::newRow("by id") << QByteArray("/links.html") << "fifth" << QByteArray("/clicked?n=5");
    QTest::newRow("by the resolved href") << QByteArray("/links.html") << "@URL@/clicked?n=6" << QByteArray("/clicked?n=6");
    QTest::newRow("no such link") << QByteArray("/links.html") << "nothing" << QByteArray();
}

void TestPageAutomation::linksMatchByValueOrCount()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, identifier);
    QFETCH(QByteArray, clicked);
    identifier.replace(QStringLiteral("@URL@"), QString::fromLatin1(m_service->url()));
    BrowserWindow browser;
    QVERIFY(browser.load(m_service->url(page)));
    PageAutomation automation;
    QVERIFY(automation.attachToBrowser(&browser.window));
    const int before = int(m_service->requestsTo("/clicked").size());

    QCOMPARE(automation.clickLink(identifier), !clicked.isEmpty());
    if (clicked.isEmpty()) {
        QCOMPARE(m_service->requestsTo("/clicked").size(), before);
        return;
    }
    // The page's own reaction: it follows the link to the fixture.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsTo("/clicked").size(), before + 1, 20000);
    QCOMPARE(m_service->requestsTo("/clicked").last().target, clicked);
}

void TestPageAutomation::aPageThatCannotAnswerInTimeMeansNo()
{
    BrowserWindow browser;
    browser.view->setUrl(QUrl::fromEncoded(m_service->url("/busy.html")));
    // The page's thread is now held by the fixture and cannot run any script.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsTo("/started").size(), 1, 30000);
    PageAutomation automation;
    automation.setAnswerLimitMs(200);
    QVERIFY(automation.attachToBrowser(&browser.window));
    QVERIFY(!automation.setFieldValue(QStringLiteral("playAddr"), QStringLiteral("x")));
    QVERIFY(!automation.clickLink(QStringLiteral("7")));
    m_service->release();
}

void TestPageAutomation::identifiersReadAsNumbers_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<double>("number");
    QTest::newRow("digit") << "7" << 7.0;
    QTest::newRow("name") << "playAddr" << 0.0;
    QTest::newRow("leading blanks and tail") << "  12abc" << 12.0;
    QTest::newRow("fraction") << "7.5" << 7.5;
    QTest::newRow("sign") << "-3" << -3.0;
    QTest::newRow("too large") << "1e999" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TestPageAutomation::identifiersReadAsNumbers()
{
    QFETCH(QString, identifier);
    QFETCH(double, number);
    QCOMPARE(identifierNumber(identifier), number);
}

QTEST_MAIN(TestPageAutomation)
#include "test_pageautomation.moc"
