#include "http/cookiestore.h"
#include "http/httpget.h"
#include "httptestserver.h"

#include <QtTest>

using namespace zentrap;
using namespace zentrap::test;
using namespace std::chrono_literals;

class TestHttpGet : public QObject {
    Q_OBJECT
private slots:
    void init() { http::cookieStore().clear(); }

    void bodyOfAPageFollowingRedirects()
    {
        HttpTestServer server;
        server.setReply("/old", ScriptedReply::redirect(302, server.url("/p2pUpdate.htm")));
        server.setReply("/p2pUpdate.htm", ScriptedReply::ok("line\r\nblock"));
        QCOMPARE(http::httpGetBody(server.url("/old"), 5s), QByteArray("line\r\nblock"));
        QCOMPARE(server.requests().size(), 2);
    }

    void errorStatusGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("404") << QByteArray("404 Not Found");
        QTest::newRow("500") << QByteArray("500 Internal Server Error");
    }
    void errorStatusGivesNothing()
    {
        QFETCH(QByteArray, status);
        HttpTestServer server;
        server.setDefaultReply(ScriptedReply::ok("error page", {}, status));
        QVERIFY(http::httpGetBody(server.url("/p2pUpdate.htm"), 5s).isEmpty());
    }

    void silentServerEndsAtTheTimeLimit()
    {
        HttpTestServer server;
        server.setDefaultReply(ScriptedReply::silence());
        // The server never answers: only the limit can end the call.
        QVERIFY(http::httpGetBody(server.url("/p2pUpdate.htm"), 300ms).isEmpty());
    }

    // An endless body once grew the program by a gigabyte within the check's time limit.
    void bodyPastOneMegabyteGivesNothing_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("1 MiB") << http::kHttpGetMaxBodyBytes << true;
        QTest::newRow("1 MiB and a byte") << http::kHttpGetMaxBodyBytes + 1 << false;
    }
    void bodyPastOneMegabyteGivesNothing()
    {
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        HttpTestServer server;
        server.setDefaultReply(ScriptedReply::ok(QByteArray(size, 'v')));
        QCOMPARE(http::httpGetBody(server.url("/p2pUpdate.htm"), 60s).size(), taken ? size : 0);
    }

    void refusedConnectionGivesNothing()
    {
        QVERIFY(http::httpGetBody("http://127.0.0.1:" + Text::number(unusedLoopbackPort()) + "/", 5s).isEmpty());
    }

    void sharedCookieStoreIsLeftAlone()
    {
        HttpTestServer server;
        server.setDefaultReply(ScriptedReply::ok("x", {"Set-Cookie: sid=1; Path=/"}));
        QCOMPARE(http::httpGetBody(server.url("/"), 5s), QByteArray("x"));
        QVERIFY(http::cookieStore().cookies().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHttpGet)
#include "test_httpget.moc"
