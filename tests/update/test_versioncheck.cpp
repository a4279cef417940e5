#include "codec/linkschemes.h"
#include "http/tlstrust.h"
#include "httptestserver.h"
#include "pythonservers.h"
#include "update/versioncheck.h"

#include <zentrap/settings.h>

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrap;
using namespace std::chrono_literals;

namespace {

// An update page as the publisher writes it: a first line, then ten arbitrary bytes and the
// Base64 version block in front of a "<p " tag.
QByteArray pageWithBlock(const Text& block)
{
    return "<html><head><title>update</title></head>\r\n" + codec::encodeThunder(block) + "<p align=center>x</p>\r\n";
}

} // namespace

class TestVersionCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_pages.isRunning(), "http.server did not start");
    }

    void publishedVersion_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("version 2") << pageWithBlock(gbk("账号：2\r\n")) << QByteArray("2");
        QTest::newRow("other lines ignored") << pageWithBlock(gbk("说明：新版\r\n账号：1.5\r\n密码：x\r\n")) << QByteArray("1.5");
        QTest::newRow("end mark cuts the rest") << pageWithBlock(gbk("账号：3\r\n</test>账号：9")) << QByteArray("3");
        QTest::newRow("end mark first") << pageWithBlock(gbk("</test>账号：9")) << QByteArray();
        QTest::newRow("last line without line end") << pageWithBlock(gbk("账号：2")) << QByteArray("2");
        QTest::newRow("no version line") << pageWithBlock(gbk("说明：无\r\n")) << QByteArray();
        QTest::newRow("no <p after the line break")
            << QByteArray("<html>\r\n" + codec::encodeThunder(gbk("账号：2\r\n")) + "<div>") << QByteArray();
        QTest::newRow("<p only before the line break")
            << QByteArray("<p x>\r\n" + codec::encodeThunder(gbk("账号：2\r\n"))) << QByteArray();
        QTest::newRow("no line break") << QByteArray(codec::encodeThunder(gbk("账号：2\r\n")) + "<p >") << QByteArray();
        QTest::newRow("block without ZZ")
            << QByteArray("a\r\nthunder://" + gbk("AA账号：2\r\n").toBase64() + "<p >") << QByteArray();
        QTest::newRow("zero byte before the block") << QByteArray("a\0b", 3) + pageWithBlock(gbk("账号：2\r\n"))
                                                    << QByteArray();
        QTest::newRow("empty page") << QByteArray() << QByteArray();
    }

    void publishedVersion()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, version);
        QCOMPARE(update::publishedVersionFromPage(textOf(page)), version);
        m_pages.setPage(QStringLiteral("/p2pUpdate.htm"), page);
        QCOMPARE(update::checkForUpdate(m_pages.address(QStringLiteral("/p2pUpdate.htm")), 5s), version);
    }

    // Start-up asks for the page before it builds the main window and reads it afterwards.
    void pageIsAskedForWhenTheCheckStartsAndReadLater()
    {
        test::HttpTestServer server;
        server.setReply("/p2pUpdate.htm", test::ScriptedReply::ok(pageWithBlock(gbk("账号：2\r\n"))));
        update::UpdateCheck check(server.url("/p2pUpdate.htm"), 5s);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
        QCOMPARE(check.publishedVersion(), QByteArray("2"));
        QCOMPARE(server.requests().size(), 1);
    }

    void missingPageGivesNothing()
    {
        QCOMPARE(update::checkForUpdate(m_pages.address(QStringLiteral("/nothing-here.htm")), 5s), QByteArray());
    }

    void unreachableHostGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QByteArray port = QByteArray::number(closed.serverPort());
        closed.close();
        QTest::newRow("refused") << QByteArray("http://127.0.0.1:" + port + "/p2pUpdate.htm");
        QTest::newRow("unresolvable") << QByteArray("http://update.invalid/p2pUpdate.htm");
    }

    void unreachableHostGivesNothing()
    {
        QFETCH(QByteArray, address);
        QCOMPARE(update::checkForUpdate(Text(address), 5s), QByteArray());
    }

    void silentHostIsGivenUpAfterTheTimeLimit()
    {
        // Connections land in the listen backlog and are never answered.
        // The call returning at all is the check: without its limit it would wait for ever.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        const Text address = "http://127.0.0.1:" + Text::number(silent.serverPort()) + "/p2pUpdate.htm";
        QCOMPARE(update::checkForUpdate(address, 300ms), QByteArray());
        // The host was reached and kept silent: not a refused connection given up at once.
        QVERIFY(silent.hasPendingConnections() || silent.waitForNewConnection(10000));
    }

    void shippedSettings()
    {
        QCOMPARE(update::updateCheckTimeLimit(), std::chrono::milliseconds(settings::updateCheckTimeoutSeconds * 1000));
        QCOMPARE(settings::updateCheckTimeoutSeconds, 5);
        QCOMPARE(update::updatePageAddress(), update::updatePageAddressOf(settings::updateHost));
    }

    void pageAddressOfTheSetting_data()
    {
        QTest::addColumn<Text>("setting");
        QTest::addColumn<Text>("address");
        QTest::newRow("host and port, as always") << Text("127.0.0.1:18084")
                                                  << Text("http://127.0.0.1:18084/p2pUpdate.htm");
        QTest::newRow("host alone") << Text("updates.example.net")
                                    << Text("http://updates.example.net/p2pUpdate.htm");
        QTest::newRow("https") << Text("https://updates.example.net")
                               << Text("https://updates.example.net/p2pUpdate.htm");
        QTest::newRow("https with port and slash") << Text("https://updates.example.net:8443/")
                                                   << Text("https://updates.example.net:8443/p2pUpdate.htm");
        QTest::newRow("http named") << Text("http://10.0.0.1") << Text("http://10.0.0.1/p2pUpdate.htm");
    }

    void pageAddressOfTheSetting()
    {
        QFETCH(Text, setting);
        QTEST(update::updatePageAddressOf(setting), "address");
    }

    void signatureOnThePage_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<Text>("version");
        QTest::addColumn<Text>("signature");
        const Text minisig = "untrusted comment: c\nRUQx\ntrusted comment: zentrap-version:2\nAAAA\n";
        const Text element = "<pre id=\"minisig\">" + minisig + "</pre>";
        QTest::newRow("after the block") << QByteArray(pageWithBlock(gbk("账号：2\r\n")) + element + "\r\n</html>")
                                         << Text("2") << minisig;
        QTest::newRow("at the very end, no line end") << QByteArray(pageWithBlock(gbk("账号：2\r\n")) + element)
                                                      << Text("2") << minisig;
        QTest::newRow("none") << pageWithBlock(gbk("账号：2\r\n")) << Text("2") << Text();
        QTest::newRow("not closed") << QByteArray(pageWithBlock(gbk("账号：2\r\n")) + "<pre id=\"minisig\">" + minisig)
                                    << Text("2") << Text();
        QTest::newRow("another pre element") << QByteArray(pageWithBlock(gbk("账号：2\r\n")) + "<pre>" + minisig + "</pre>")
                                             << Text("2") << Text();
        QTest::newRow("the first of two")
            << QByteArray(pageWithBlock(gbk("账号：2\r\n")) + element + "<pre id=\"minisig\">x</pre>")
            << Text("2") << minisig;
        QTest::newRow("without a version") << QByteArray("<html>\r\n<p>" + element) << Text() << minisig;
    }

    // The element sits beside the version block and changes nothing of it.
    void signatureOnThePage()
    {
        QFETCH(QByteArray, page);
        const update::PublishedUpdate published = update::publishedUpdateFromPage(Text(page));
        QTEST(published.version, "version");
        QTEST(published.signature, "signature");
        QCOMPARE(update::publishedVersionFromPage(Text(page)), published.version);
    }

    // A publisher who serves the page over TLS: the version and signature arrive when the
    // certificate is trusted, nothing when it is not.
    void pageOverHttps()
    {
        QTemporaryDir dir;
        const test::TlsIdentity identity = test::makeSelfSignedIdentity(dir.path());
        QVERIFY2(!identity.certificatePem.isEmpty(), "openssl made no certificate");
        test::HttpTestServer server(identity);
        QVERIFY(server.isListening());
        const QByteArray signature = "untrusted comment: c\nRUQx\ntrusted comment: t\nAAAA\n";
        server.setReply("/p2pUpdate.htm", test::ScriptedReply::ok(pageWithBlock(gbk("账号：2\r\n"))
                                                                  + "<pre id=\"minisig\">" + signature + "</pre>"));
        const Text address = update::updatePageAddressOf(Text(server.url("/").chopped(1)));
        QVERIFY(address.startsWith("https://127.0.0.1:"));

        http::setTrustedCaFile(identity.certificatePem.toLocal8Bit());
        const update::PublishedUpdate published = update::UpdateCheck(address, 10s).published();
        QCOMPARE(published.version, QByteArray("2"));
        QCOMPARE(published.signature, signature);

        http::setTrustedCaFile({});
        QCOMPARE(update::UpdateCheck(address, 10s).published().version, QByteArray());
    }

    void versionComparison_data()
    {
        QTest::addColumn<Text>("published");
        QTest::addColumn<Text>("local");
        QTest::addColumn<bool>("newer");
        QTest::newRow("2 > 1") << Text("2") << Text("1") << true;
        QTest::newRow("1.0 > 1") << Text("1.0") << Text("1") << true;
        QTest::newRow("10 > 1") << Text("10") << Text("1") << true;
        QTest::newRow("A > 1") << Text("A") << Text("1") << true;
        QTest::newRow("1 = 1") << Text("1") << Text("1") << false;
        QTest::newRow("0.9 < 1") << Text("0.9") << Text("1") << false;
        QTest::newRow("empty < 1") << Text() << Text("1") << false;
        QTest::newRow("10 < 9") << Text("10") << Text("9") << false;
        QTest::newRow("high byte is large") << gbk("账") << Text("9") << true;
    }

    void versionComparison()
    {
        QFETCH(Text, published);
        QFETCH(Text, local);
        QFETCH(bool, newer);
        QCOMPARE(update::isNewerVersion(published, local), newer);
    }

private:
    test::PageServer m_pages;
};

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "test_versioncheck.moc"
