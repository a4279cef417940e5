// The demo services as the program meets them: pages fetched with the program's own request
// engines and cut with its own patterns and markers.

#include "core/encodings.h"
#include "core/textops.h"
#include "demoprocess.h"
#include "http/cookiestore.h"
#include "http/fetchpage.h"
#include "http/loginrequest.h"
#include "http/percentencoding.h"
#include "http/xmlhttprequest.h"
#include "memberservice.h"
#include "minisigntool.h"
#include "pages.h"
#include "signing.h"
#include "update/archivedigest.h"
#include "update/archivetrust.h"
#include "update/versioncheck.h"

#include <zentrap/settings.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace zentrap;
using namespace zentrap::test;
using namespace std::chrono_literals;

namespace {

// The search's result pattern: seven lines joined by CR LF.
const QRegularExpression& resultPattern()
{
    static const QRegularExpression pattern(
        uiText("<a href='(.*?)' target='_blank'>(.*?)</a>\r\n</a>\r\n<br>\r\n\r\n文件大小：(.*?)</td>\r\n</tr>\r\n</table>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression& emulePattern()
{
    static const QRegularExpression pattern(uiText("<a href=\"(.*?)\">eMule下载</a>"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::MultilineOption);
    return pattern;
}

struct Hit {
    Text address;
    QString name;
    QString size;
};

// A results page as the search loads it: the query the search builds, fetched with the page
// fetch, converted to GBK and cut with the result pattern.
QList<Hit> searchPage(const Text& site, const QString& keyword, int page)
{
    Text url = site + "/s.php?w= " + http::percentEncode(fromWidget(keyword)) + "&order=0&page="
        + Text::number(page);
    const Text converted = utf8ToGbk(textOf(http::fetchPage(url, {.timeoutSeconds = 20}).value_or(Bytes())));
    QList<Hit> hits;
    QRegularExpressionMatchIterator matches = resultPattern().globalMatch(toWidget(converted));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        hits.append({Text(match.captured(1).toUtf8()), match.captured(2), match.captured(3)});
    }
    return hits;
}

// The eMule links of a detail page, loaded as the result actions load it.
QList<QByteArray> emuleLinks(const Text& site, const Text& detailAddress)
{
    const Text url = detailAddress.startsWith("http") ? detailAddress : site + detailAddress;
    const Text page = utf8ToGbk(http::xmlHttpRequest(url, {}, {.connectMs = 10000, .stallMs = 20000}));
    QList<QByteArray> links;
    QRegularExpressionMatchIterator matches = emulePattern().globalMatch(toWidget(page));
    while (matches.hasNext())
        links.append(matches.next().captured(1).toUtf8());
    return links;
}

Text md5Hex(const Text& text)
{
    return Text(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

// The member login's two exchanges as the login window makes them; the raw header block of
// the login answer. `codeFor` turns the received code into the one the form sends.
QByteArray logIn(const Text& endpoint, const QByteArray& account, const QByteArray& password,
                 const std::function<QByteArray(const QByteArray&)>& codeFor)
{
    const Text name = http::encodeLoginField(gbk(account.toStdString()));
    Text checkHeaders;
    http::loginRequest(endpoint + "/check?u=" + name + "&cachetime=1312036157753", {.rawHeaders = &checkHeaders},
                       {.connectMs = 10000, .sendMs = 10000, .receiveMs = 10000});
    const Text received = textBetween(checkHeaders, "check_result=0:", ";");
    const Text code(codeFor(received));
    const Text digest = md5Hex(md5Hex(md5Hex(gbk(password.toStdString()))) + code.toUpper());
    Text method = "POST";
    Text loginHeaders;
    http::loginRequest(endpoint + "/sec2login/",
                       {.method = &method,
                        .body = "u=" + name + "&p=" + digest + "&verifycode=" + code + "&login_enable=0&login_hour=720",
                        .rawHeaders = &loginHeaders},
                       {.connectMs = 10000, .sendMs = 10000, .receiveMs = 10000});
    return loginHeaders;
}

bool portAcceptsConnections(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

QByteArray curlFtp(const QByteArray& url, const QByteArray& credentials, const QString& target)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("60"),
                                        QStringLiteral("-u"), QString::fromUtf8(credentials),
                                        QString::fromUtf8(url), QStringLiteral("-o"), target});
    curl.waitForFinished(90000);
    return curl.exitCode() == 0 ? QByteArray() : curl.readAllStandardError() + " (curl exit code "
            + QByteArray::number(curl.exitCode()) + ")";
}

} // namespace

class TestDemoServices : public QObject {
    Q_OBJECT

private:
    // The signature on the demo's page is one the program trusts for the version it publishes,
    // and one the real minisign verifies with the demo's public key file.
    void expectSignedByTheDemo(const update::PublishedUpdate& published, const QString& archivePath)
    {
        QVERIFY(!published.signature.isEmpty());
        const Text demoKey(update::minisign::formatPublicKey(demo::publicKeyOf(demo::demoSecretKey())));
        const update::ArchiveTrust trust{.publicKey = demoKey, .version = published.version,
                                         .signature = published.signature};
        const std::optional<update::minisign::Hash> hash = update::hashFile(archivePath);
        QVERIFY(hash);
        QCOMPARE(update::verifyArchive(trust, *hash), update::ArchiveVerdict::Trusted);
        QVERIFY(test::minisignVerifies(QStringLiteral(ZENTRAP_DEMO_DIR "/demo-minisign.pub"), archivePath,
                                       published.signature));
    }

private slots:
    void initTestCase()
    {
        m_demo = std::make_unique<DemoProcess>();
        QVERIFY2(m_demo->isReady(), m_demo->errorOutput().constData());
    }

    void init() { http::cookieStore().clear(); }

    void searchFindsKeywordsWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("hits");
        QTest::addColumn<QString>("inEveryName");
        QTest::newRow("English, other case") << QStringLiteral("big BUCK") << 3 << QStringLiteral("Big Buck Bunny");
        QTest::newRow("Chinese") << uiText("西游记") << 3 << uiText("西游记");
        QTest::newRow("inner blank kept") << QStringLiteral("Mint 21") << 3 << QStringLiteral("Linux Mint 21.2");
        QTest::newRow("nothing") << QStringLiteral("no such resource") << 0 << QString();
        QTest::newRow("empty keyword: a full first page") << QString() << 20 << QString();
    }

    void searchFindsKeywordsWithoutRegardToCase()
    {
        QFETCH(QString, keyword);
        QFETCH(int, hits);
        QFETCH(QString, inEveryName);
        const QList<Hit> found = searchPage(m_demo->address(QStringLiteral("site")), keyword, 0);
        QCOMPARE(found.size(), hits);
        static const QRegularExpression size(QStringLiteral("^\\d+(\\.\\d\\d)? (B|KB|MB|GB)$"));
        for (const Hit& hit : found) {
            QVERIFY2(hit.name.contains(inEveryName), qPrintable(hit.name));
            QVERIFY2(size.match(hit.size).hasMatch(), qPrintable(hit.size));
        }
    }

    void pagesHoldTwentyHitsFromPageZeroOn()
    {
        const Text site = m_demo->address(QStringLiteral("site"));
        const qsizetype total = demo::catalogue().size();
        QVERIFY2(total >= 200 && total % 20 != 0, "a few hundred entries, the last page partly filled");
        const qsizetype lastPage = total / 20;

        QSet<QByteArray> seen;
        bool relative = false;
        bool absolute = false;
        for (qsizetype page = 0; page <= lastPage; ++page) {
            const QList<Hit> hits = searchPage(site, QString(), int(page));
            QCOMPARE(hits.size(), page < lastPage ? 20 : total % 20);
            for (const Hit& hit : hits) {
                QVERIFY2(!seen.contains(hit.address), hit.address.constData());
                seen.insert(hit.address);
                relative = relative || hit.address.startsWith("/file/");
                absolute = absolute || hit.address.startsWith(QByteArray(site + "/file/"));
            }
        }
        QCOMPARE(seen.size(), total);
        QVERIFY(relative && absolute);
        QCOMPARE(searchPage(site, QString(), int(lastPage + 1)).size(), 0);
        QCOMPARE(searchPage(site, QString(), -1).size(), 0);
    }

    // Page numbers at the ends of the number range: no hits, and every paging link the page
    // holds points at a page from 0 on.
    void extremePageNumbersLinkNowhereStrange_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("largest") << QByteArray("9223372036854775807");
        QTest::newRow("smallest") << QByteArray("-9223372036854775808");
        QTest::newRow("one before the first") << QByteArray("-1");
    }
    void extremePageNumbersLinkNowhereStrange()
    {
        QFETCH(QByteArray, page);
        Text url = m_demo->address(QStringLiteral("site")) + "/s.php?w=%20&order=0&page=" + Text(page);
        const QString html = QString::fromUtf8(http::fetchPage(url, {.timeoutSeconds = 20}).value_or(Bytes()));
        QVERIFY2(html.contains(u"</html>"), qPrintable(html));
        QVERIFY(!resultPattern().match(html).hasMatch());
        static const QRegularExpression link(QStringLiteral("page=(-?\\d+)"));
        QRegularExpressionMatchIterator links = link.globalMatch(html);
        while (links.hasNext()) {
            const QString number = links.next().captured(1);
            QVERIFY2(!number.startsWith(u'-') && number.size() < 5, qPrintable(number));
        }
    }

    // A request body past the services' small limit is refused before it is held, and the
    // services go on answering. (httplib's own limit holds only for form bodies.)
    void oversizedRequestBodiesAreRefused()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_demo->port(QStringLiteral("member")));
        QVERIFY(socket.waitForConnected(10000));
        const QByteArray body(4 * 1024 * 1024, 'u');
        socket.write("POST /sec2login/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                     "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        socket.write(body);
        QByteArray answer;
        while (!answer.contains("\r\n") && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(20000)))
            answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.left(200).constData());
        const QByteArray headers =
            logIn(m_demo->address(QStringLiteral("member")), demo::kDemoAccount, demo::kDemoPassword,
                  [](const QByteArray& code) { return code; });
        QVERIFY2(headers.contains("blogresult=0"), headers.constData());
    }

    void detailPagesHoldValidEmuleLinks()
    {
        const Text site = m_demo->address(QStringLiteral("site"));
        static const QRegularExpression ed2k(QStringLiteral("^ed2k://\\|file\\|([^|]+)\\|(\\d+)\\|([0-9A-F]{32})\\|/$"));
        QSet<qsizetype> counts;
        for (const QString& keyword : {QStringLiteral("MIT 18.06"), uiText("大雄兔"), QStringLiteral("sherlock")}) {
            const QList<Hit> hits = searchPage(site, keyword, 0);
            QCOMPARE(hits.size(), 3);
            for (const Hit& hit : hits) {
                const QList<QByteArray> links = emuleLinks(site, hit.address);
                QVERIFY2(!links.isEmpty() && links.size() <= 3, hit.address.constData());
                counts.insert(links.size());
                for (const QByteArray& link : links) {
                    const QRegularExpressionMatch fields = ed2k.match(QString::fromLatin1(link));
                    QVERIFY2(fields.hasMatch(), link.constData());
                    const QByteArray name = QByteArray::fromPercentEncoding(fields.captured(1).toLatin1());
                    QCOMPARE(QString::fromUtf8(name).toUtf8(), name); // valid UTF-8
                    QVERIFY(!fields.captured(1).contains(u' '));
                    QVERIFY(fields.captured(2).toLongLong() > 0);
                }
            }
        }
        QCOMPARE(counts, (QSet<qsizetype>{1, 2, 3}));
    }

    void updatePagePublishesTheProgramsVersionAndServesItsArchive()
    {
        const update::PublishedUpdate published =
            update::UpdateCheck(m_demo->address(QStringLiteral("update")) + "/p2pUpdate.htm", 10s).published();
        QCOMPARE(published.version, QByteArray(settings::version));
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("Zentrap.rar"));
        const QByteArray failure =
            curlFtp(m_demo->address(QStringLiteral("ftp")) + "/Zentrap.rar", "anonymous:guestly", target);
        QVERIFY2(failure.isEmpty(), failure.constData());
        QFile archive(target);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        QCOMPARE(archive.readAll(), demo::releaseArchive(QString::fromUtf8(settings::version)));
        expectSignedByTheDemo(published, target);
    }

    // The demo's two key files are halves of one pair; the public one is what a default build trusts.
    void demoKeyPairIsWhole()
    {
        QFile file(QStringLiteral(ZENTRAP_DEMO_DIR "/demo-minisign.pub"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray line = file.readAll().split('\n').value(1);
        const std::optional<update::minisign::PublicKey> key = update::minisign::parsePublicKey(line);
        QVERIFY(key);
        const update::minisign::PublicKey derived = demo::publicKeyOf(demo::demoSecretKey());
        QCOMPARE(update::minisign::formatPublicKey(derived), line);
    }

    void newerVersionIsPublishedWithItsOwnArchive()
    {
        DemoProcess newer({QStringLiteral("--publish-version"), uiText("2.0测试版")});
        QVERIFY2(newer.isReady(), newer.errorOutput().constData());
        const update::PublishedUpdate published =
            update::UpdateCheck(newer.address(QStringLiteral("update")) + "/p2pUpdate.htm", 10s).published();
        QCOMPARE(published.version, gbk("2.0测试版"));

        // The shipped user of the update window's credentials box logs in as well.
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("Zentrap.rar"));
        const QByteArray failure = curlFtp(newer.address(QStringLiteral("ftp")) + "/Zentrap.rar",
                                           QByteArray(settings::ftpUser) + ':' + settings::ftpPassword, target);
        QVERIFY2(failure.isEmpty(), failure.constData());
        QFile archive(target);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        const QByteArray bytes = archive.readAll();
        QCOMPARE(bytes.size(), demo::kReleaseArchiveSize);
        QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256),
                 QCryptographicHash::hash(demo::releaseArchive(uiText("2.0测试版")), QCryptographicHash::Sha256));
        QVERIFY(bytes != demo::releaseArchive(QStringLiteral("1")));
        expectSignedByTheDemo(published, target);
    }

    void versionsThatWouldBreakTheBlockAreRefused_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("empty") << QString();
        QTest::newRow("line break") << QStringLiteral("2\r\n3");
        QTest::newRow("ZZ") << QStringLiteral("2ZZ");
        QTest::newRow("blank") << QStringLiteral("2 beta");
        QTest::newRow("end mark") << QStringLiteral("2</test>");
        QTest::newRow("not in GBK") << uiText("2 ✓");
    }

    void versionsThatWouldBreakTheBlockAreRefused()
    {
        QFETCH(QString, version);
        QVERIFY(!demo::versionProblem(version).isEmpty());
        DemoProcess refused({QStringLiteral("--publish-version"), version});
        QVERIFY(!refused.isReady());
        QCOMPARE(refused.waitForExit(), 2);
        QVERIFY2(refused.errorOutput().contains("cannot publish version"), refused.errorOutput().constData());
    }

    void memberServiceAnswersFromTheDigest_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("sendOtherCode");
        QTest::addColumn<int>("result");
        QTest::newRow("right") << QByteArray(demo::kDemoAccount) << QByteArray(demo::kDemoPassword) << false << 0;
        QTest::newRow("wrong password") << QByteArray(demo::kDemoAccount) << QByteArray("demo1235") << false << 4;
        QTest::newRow("wrong code") << QByteArray(demo::kDemoAccount) << QByteArray(demo::kDemoPassword) << true << 1;
        QTest::newRow("unknown account") << QByteArray("nobody") << QByteArray(demo::kDemoPassword) << false << 2;
    }

    void memberServiceAnswersFromTheDigest()
    {
        QFETCH(QByteArray, account);
        QFETCH(QByteArray, password);
        QFETCH(bool, sendOtherCode);
        QFETCH(int, result);
        QByteArray received;
        const QByteArray headers =
            logIn(m_demo->address(QStringLiteral("member")), account, password, [&](const QByteArray& code) {
                received = code;
                return sendOtherCode ? QByteArray("0000") : code;
            });
        // The code arrives in lower case, so the digest depends on its upper-casing.
        QVERIFY2(QRegularExpression(QStringLiteral("^[a-z2-9]{4}$")).match(QString::fromLatin1(received)).hasMatch(),
                 received.constData());
        for (int code : {0, 1, 2, 4})
            QCOMPARE(headers.contains(QByteArray("blogresult=" + QByteArray::number(code))), code == result);
        QCOMPARE(headers.contains("sessionid="), result == 0);
    }

    void accountPagesShowWhoIsSignedIn()
    {
        const demo::DemoAddresses where = m_demo->addresses();
        const auto page = [](const QByteArray& url) {
            return toWidget(utf8ToGbk(http::xmlHttpRequest(Text(url), {}, {.connectMs = 10000, .stallMs = 20000})));
        };
        const QString nobody = uiText("未登录");
        const QString signedIn = uiText("当前用户：demo");
        const QList<QByteArray> pages{where.play + "/home.html", where.offline + "/lixian_login.html",
                                      where.offline + "/task.html", where.member + "/"};
        for (const QByteArray& url : pages)
            QVERIFY2(page(url).contains(nobody), url.constData());

        // The session cookie comes from the member service's port and reaches the others:
        // cookies belong to the host, whatever the port.
        const QByteArray headers = logIn(Text(where.member), demo::kDemoAccount, demo::kDemoPassword,
                                         [](const QByteArray& code) { return code; });
        QVERIFY(headers.contains("blogresult=0"));
        for (const QByteArray& url : pages)
            QVERIFY2(page(url).contains(signedIn), url.constData());

        // A session cookie made up on the client side signs nobody in.
        http::cookieStore().clear();
        http::Cookie forged;
        forged.name = "sessionid";
        forged.value = QByteArray("demo").toHex() + ".00000000000000000000000000000000";
        forged.domain = "127.0.0.1";
        http::cookieStore().merge({}, {forged});
        QVERIFY(page(where.play + "/home.html").contains(nobody));
    }

    void playPageHasThePlayFieldAndSeventhLinkAndShowsTheAddress()
    {
        const Text play = m_demo->address(QStringLiteral("play"));
        const QString home =
            toWidget(utf8ToGbk(http::xmlHttpRequest(play + "/home.html", {}, {.connectMs = 10000, .stallMs = 20000})));
        QVERIFY(QRegularExpression(QStringLiteral("<input type=\"text\" name=\"playAddr\"")).match(home).hasMatch());
        static const QRegularExpression anchor(QStringLiteral("<a ([^>]*)>([^<]*)</a>"));
        QList<QRegularExpressionMatch> links;
        for (QRegularExpressionMatchIterator it = anchor.globalMatch(home); it.hasNext();)
            links.append(it.next());
        QVERIFY(links.size() >= 7);
        QVERIFY2(links[6].captured(1).contains(QStringLiteral("id=\"7\"")), qPrintable(links[6].captured(0)));
        for (int i = 0; i < 6; ++i) {
            QVERIFY(!links[i].captured(1).contains(QStringLiteral("\"7\"")));
            QVERIFY(links[i].captured(2) != u"7");
        }

        const QString address = QStringLiteral("ed2k://|file|a<b>&c.mkv|1|0123456789ABCDEF0123456789ABCDEF|/");
        const QString shown = toWidget(utf8ToGbk(http::xmlHttpRequest(
            play + "/play.html?playAddr=" + Text(address.toUtf8().toPercentEncoding()), {}, {.connectMs = 10000, .stallMs = 20000})));
        QVERIFY2(shown.contains(address.toHtmlEscaped()), qPrintable(shown));
        QVERIFY(!shown.contains(address));
    }

    void publisherPagesOfTheSettingsAreServed()
    {
        const QByteArray defaultHost = "http://" + QByteArray(settings::updateHost);
        for (const char* setting : {settings::resourcePackPage, settings::blogPostPage, settings::netDiskHomePage,
                                    settings::disk119SpacePage, settings::disk119FilePage, settings::yunfileFolderPage,
                                    settings::vdiskPage, settings::ctdiskPage, settings::authorSpacePage,
                                    settings::manualDownloadPage}) {
            const Text url(setting);
            if (!url.startsWith(QByteArray(defaultHost + '/')))
                QSKIP("the build names outside publisher pages");
            const Text here = m_demo->address(QStringLiteral("update")) + url.mid(defaultHost.size());
            const Text page = http::xmlHttpRequest(here, {}, {.connectMs = 10000, .stallMs = 20000});
            QVERIFY2(page.contains("<h1>") && !page.contains("404"), url.constData());
        }
    }

    // One host may serve two services (a build configured so): one listener answers for both.
    void servicesOnOnePortShareItsListener()
    {
        QTcpServer free;
        QVERIFY(free.listen(QHostAddress::LocalHost, 0));
        const QString port = QString::number(free.serverPort());
        free.close();
        DemoProcess demo({QStringLiteral("--play-port"), port, QStringLiteral("--offline-port"), port});
        QVERIFY2(demo.isReady(), demo.errorOutput().constData());
        QCOMPARE(demo.address(QStringLiteral("play")), demo.address(QStringLiteral("offline")));
        QCOMPARE(QString::number(demo.port(QStringLiteral("play"))), port);
        const auto page = [](const Text& url) {
            return http::xmlHttpRequest(url, {}, {.connectMs = 10000, .stallMs = 20000});
        };
        const Text play = page(demo.address(QStringLiteral("play")) + "/home.html");
        const Text offline = page(demo.address(QStringLiteral("offline")) + "/lixian_login.html");
        for (const Text& served : {play, offline}) {
            QVERIFY(!served.isEmpty());
            QVERIFY(served != demo::notFoundPage());
        }
        QVERIFY(play != offline);
        QCOMPARE(demo.stop(SIGINT), 0);
    }

    void busyPortIsNamed_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("HTTP service") << QStringLiteral("--member-port");
        QTest::newRow("FTP host") << QStringLiteral("--ftp-port");
    }

    void busyPortIsNamed()
    {
        QFETCH(QString, option);
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        DemoProcess refused({option, QString::number(taken.serverPort())});
        QVERIFY(!refused.isReady());
        QCOMPARE(refused.waitForExit(), 2);
        const QByteArray said = refused.errorOutput();
        QVERIFY2(said.contains(QByteArray("cannot listen on 127.0.0.1:" + QByteArray::number(taken.serverPort()))), said.constData());
        QVERIFY2(said.contains("in use"), said.constData());
    }

    void stopsWithItsFtpHost_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("Ctrl+C") << int(SIGINT) << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 0;
        QTest::newRow("killed") << int(SIGKILL) << -1;
    }

    void stopsWithItsFtpHost()
    {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        DemoProcess demo;
        QVERIFY(demo.isReady());
        const quint16 ftp = demo.port(QStringLiteral("ftp"));
        const quint16 site = demo.port(QStringLiteral("site"));
        QVERIFY(portAcceptsConnections(ftp));
        QCOMPARE(demo.stop(signal), exitCode);
        QVERIFY(!portAcceptsConnections(site));
        // Even a killed server takes its FTP host with it, a moment later.
        QVERIFY(QTest::qWaitFor([ftp] { return !portAcceptsConnections(ftp); }, 20000));
    }

    void runScriptQuestions()
    {
        QProcess check;
        check.start(DemoProcess::program(), {QStringLiteral("--check-settings")});
        QVERIFY(check.waitForFinished(20000));
        const bool loopback = QByteArray(settings::resourceSite).startsWith("http://127.0.0.1:");
        QCOMPARE(check.exitCode() == 0, loopback);

        const auto probe = [](const demo::DemoAddresses& where) {
            QStringList arguments{QStringLiteral("--probe")};
            const QList<QPair<const char*, QByteArray>> ports{{"site", where.site}, {"member", where.member},
                                                              {"play", where.play}, {"offline", where.offline},
                                                              {"update", where.update}};
            for (const auto& [key, address] : ports)
                arguments << QStringLiteral("--%1-port").arg(QString::fromLatin1(key))
                          << QString::fromLatin1(address.mid(address.lastIndexOf(':') + 1));
            QProcess process;
            process.start(DemoProcess::program(), arguments);
            process.waitForFinished(20000);
            return process.exitCode();
        };
        QCOMPARE(probe(m_demo->addresses()), 0);
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        demo::DemoAddresses elsewhere = m_demo->addresses();
        elsewhere.update = "http://127.0.0.1:" + QByteArray::number(other.serverPort());
        QCOMPARE(probe(elsewhere), 1);
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_demo->stop(SIGINT), 0);
        m_demo.reset();
    }

private:
    std::unique_ptr<DemoProcess> m_demo;
};

QTEST_GUILESS_MAIN(TestDemoServices)
#include "test_demoservices.moc"
