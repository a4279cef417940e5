/*
 * Checks the functions that turn numbers into progress display text and those that take FTP server
 * replies and addresses apart. Each check is a pair of slots: the one ending in _data fills a
 * table, and Qt Test runs its partner once per row. The functions are called directly with the
 * row's values, so there is no server, no session and no state shared between rows. Many rows hold
 * zero, negative, malformed or overflowing input, which must lead to a fixed result or a
 * rejection.
 */
#include "update/ftpaddress.h"
#include "update/progresstext.h"

#include <QTest>

#include <limits>

using namespace zentrap;
using namespace zentrap::update;

// The string given to addColumn must match the name that QFETCH or QTEST uses, and the types must
// be the same. A mismatch shows up only when the test runs, not when it is compiled.
class TestProgressText : public QObject {
    Q_OBJECT

private slots:
    void duration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("0") << qint64(0) << QByteArray("00:00:00");
        QTest::newRow("59") << qint64(59) << QByteArray("00:00:59");
        QTest::newRow("3600") << qint64(3600) << QByteArray("01:00:00");
        // 3725 = 1 * 3600 + 2 * 60 + 5, and each field is padded to two digits.
        QTest::newRow("3725") << qint64(3725) << QByteArray("01:02:05");
        QTest::newRow("45000") << qint64(45000) << QByteArray("12:30:00");
        // 360000 / 3600 = 100. Hours neither wrap into days nor stop at 99; the field grows to
        // three digits.
        QTest::newRow("360000") << qint64(360000) << QByteArray("100:00:00");
        // A negative duration is shown as zero, not with a minus sign.
        QTest::newRow("negative") << qint64(-5) << QByteArray("00:00:00");
    }

    void duration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QByteArray, text);
        QCOMPARE(formatDuration(seconds), text);
    }

    // The count is divided by 1024 and rounded to one decimal place, and a decimal of zero is left
    // out: 3072 / 1024 gives "3k/s", not "3.0k/s".
    void speed_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("none") << qint64(0) << QByteArray("0k/s");
        QTest::newRow("3072") << qint64(3072) << QByteArray("3k/s");
        QTest::newRow("1536") << qint64(1536) << QByteArray("1.5k/s");
        QTest::newRow("12800") << qint64(12800) << QByteArray("12.5k/s");
        // 1000 / 1024 = 0.977 rounds to 1.0, and the zero decimal is then dropped.
        QTest::newRow("rounds up to whole") << qint64(1000) << QByteArray("1k/s");
        // 1100 / 1024 = 1.074 rounds to 1.1.
        QTest::newRow("rounds to one place") << qint64(1100) << QByteArray("1.1k/s");
        // The qint64 on the first factor makes the whole product 64-bit; as int it would overflow.
        // 3221225472 / 1024 = 3145728.
        QTest::newRow("over 2 GiB per tick") << qint64(3) * 1024 * 1024 * 1024 << QByteArray("3145728k/s");
        QTest::newRow("negative") << qint64(-4096) << QByteArray("0k/s");
    }

    void speed()
    {
        QFETCH(qint64, bytes);
        QFETCH(QByteArray, text);
        QCOMPARE(speedText(bytes), text);
    }

    void percent_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("half") << qint64(512000) << qint64(1024000) << 50;
        // 99.9 is cut to 99 and not rounded, so 100 does not appear while bytes are still missing.
        QTest::newRow("truncated") << qint64(999) << qint64(1000) << 99;
        QTest::newRow("all") << qint64(1000) << qint64(1000) << 100;
        QTest::newRow("nothing") << qint64(0) << qint64(1000) << 0;
        // A total of 0 stands for a size not known. It gives 0 instead of a division by zero.
        QTest::newRow("unknown total") << qint64(10) << qint64(0) << 0;
        // The quotient would be 200, but the result is capped at 100.
        QTest::newRow("beyond the total") << qint64(2000) << qint64(1000) << 100;
        // Both counts lie beyond 32 bits, so the calculation must stay in 64 bits all the way.
        QTest::newRow("past 2 GiB") << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024 << 50;
    }

    void percent()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(percentage(received, total), percent);
    }

    // The result is the bytes still to come divided by the bytes per tick: (10000 - 5000) / 1000 =
    // 5. The rows after the plain ones cover operands that would divide by zero or overflow.
    void remaining_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("perTick");
        QTest::addColumn<qint64>("seconds");
        const qint64 most = std::numeric_limits<qint64>::max();
        const qint64 least = std::numeric_limits<qint64>::min();
        QTest::newRow("half left at 1000 a tick") << qint64(10000) << qint64(5000) << qint64(1000) << qint64(5);
        // 5000 / 3000 = 1.67 is cut to 1.
        QTest::newRow("truncated") << qint64(10000) << qint64(5000) << qint64(3000) << qint64(1);
        QTest::newRow("all in") << qint64(10000) << qint64(10000) << qint64(1000) << qint64(0);
        QTest::newRow("unknown total") << qint64(0) << qint64(5000) << qint64(1000) << qint64(0);
        // With nothing coming in there is no estimate, and the division by zero has to be avoided.
        QTest::newRow("no rate") << qint64(10000) << qint64(0) << qint64(0) << qint64(0);
        // The full 64-bit range must come through unchanged; a detour through double would lose
        // the last digits.
        QTest::newRow("largest total") << most << qint64(0) << qint64(1) << most;
        // Taking 4096 from the lowest number would overflow, which is undefined for signed
        // integers. A negative total therefore has to be caught before the subtraction.
        QTest::newRow("total from a hostile reply") << least << qint64(4096) << qint64(1024) << qint64(0);
        // The true difference is 2^64 - 1, which no qint64 holds, so the result stops at the
        // largest value.
        QTest::newRow("lowest count") << most << least << qint64(1) << most;
    }

    void remaining()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, received);
        QFETCH(qint64, perTick);
        // QTEST takes the expected value from the named column itself, so "seconds" needs no
        // QFETCH.
        QTEST(remainingSeconds(total, received, perTick), "seconds");
    }

    // 213 is the reply code in front of the file size. The rest of the line must be one whole
    // number, apart from blanks and the line end around it.
    void sizeReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("size");
        QTest::newRow("plain") << QByteArray("213 5242880") << qint64(5242880);
        QTest::newRow("blanks and line end") << QByteArray("213   204817 \r\n") << qint64(204817);
        // 3221225472 is 3 GiB, more than a 32-bit integer can hold.
        QTest::newRow("past 2 GiB") << QByteArray("213 3221225472\r\n") << qint64(3221225472);
        QTest::newRow("largest") << QByteArray("213 9223372036854775807\r\n") << std::numeric_limits<qint64>::max();
        // A size that cannot be is the display's "unknown".
        QTest::newRow("lowest 64-bit number") << QByteArray("213 -9223372036854775808\r\n") << qint64(0);
        QTest::newRow("negative") << QByteArray("213 -5\r\n") << qint64(0);
        // Twenty digits exceed the largest qint64, so the conversion fails and must not yield a
        // wrapped or capped number.
        QTest::newRow("too large") << QByteArray("213 99999999999999999999\r\n") << qint64(0);
        QTest::newRow("not a number") << QByteArray("213 big\r\n") << qint64(0);
        // The leading 12 must not be taken as a size when junk follows it.
        QTest::newRow("number and junk") << QByteArray("213 12ab\r\n") << qint64(0);
        QTest::newRow("empty") << QByteArray("213") << qint64(0);
    }

    void sizeReply()
    {
        QFETCH(QByteArray, reply);
        QTEST(remoteSizeFromReply(Text(reply)), "size");
    }

    // The six fields are four address bytes and then the port's high and low byte. Rows that are
    // not usable carry an empty address and port 0 just to fill the columns; those are not
    // compared.
    void passiveReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("port");
        // The port is 19 * 256 + 137 = 5001.
        QTest::newRow("example") << QByteArray("227 Entering Passive Mode (10,0,0,5,19,137)\r\n") << true
                                 << QByteArray("10.0.0.5") << 5001;
        // Every field is at its limit: 255 * 256 + 255 = 65535, the highest port there is.
        QTest::newRow("highest") << QByteArray("227 (255,255,255,255,255,255)") << true
                                 << QByteArray("255.255.255.255") << 65535;
        // Exactly six fields are accepted. With five or seven it would be unclear which of them
        // form the port.
        QTest::newRow("five fields") << QByteArray("227 (10,0,0,5,19)") << false << QByteArray() << 0;
        QTest::newRow("seven fields") << QByteArray("227 (10,0,0,5,19,137,1)") << false << QByteArray() << 0;
        // Both parentheses are required, even when the six numbers themselves are in order.
        QTest::newRow("no parenthesis") << QByteArray("227 10,0,0,5,19,137") << false << QByteArray() << 0;
        QTest::newRow("unclosed") << QByteArray("227 (10,0,0,5,19,137") << false << QByteArray() << 0;
        // 300 * 256 + 5 = 76805 does not fit a 16-bit port; cut down to size, it would name a
        // different one.
        QTest::newRow("port field over 255") << QByteArray("227 (127,0,0,1,300,5)") << false << QByteArray() << 0;
        QTest::newRow("address field over 255") << QByteArray("227 (127,0,0,256,3,5)") << false << QByteArray() << 0;
        QTest::newRow("negative field") << QByteArray("227 (127,0,0,1,-1,5)") << false << QByteArray() << 0;
        QTest::newRow("non-numeric field") << QByteArray("227 (127,0,x,1,3,5)") << false << QByteArray() << 0;
        // An empty field is an error and must not be read as 0, which would yield the
        // valid-looking 127.0.0.1.
        QTest::newRow("empty field") << QByteArray("227 (127,0,,1,3,5)") << false << QByteArray() << 0;
        QTest::newRow("huge field") << QByteArray("227 (127,0,0,1,99999999999999999999,5)") << false << QByteArray()
                                    << 0;
        // All fields are in range, yet 0 * 256 + 0 = 0 is no port to connect to. The next row
        // shows that 1 is the lowest accepted.
        QTest::newRow("port 0") << QByteArray("227 Entering Passive Mode (127,0,0,1,0,0)\r\n") << false << QByteArray()
                                << 0;
        QTest::newRow("lowest port") << QByteArray("227 (127,0,0,1,0,1)") << true << QByteArray("127.0.0.1") << 1;
    }

    void passiveReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, usable);
        QFETCH(QByteArray, address);
        QFETCH(int, port);
        const PassiveReply parsed = parsePassiveReply(Text(reply));
        QCOMPARE(parsed.usable, usable);
        if (usable) {
            QCOMPARE(parsed.address, address);
            // The cast gives both sides the same type, which QCOMPARE demands.
            QCOMPARE(int(parsed.port), port);
        }
    }

    // Each row gives the address and all the parts expected from it. For invalid rows the parts
    // are fillers, since parsing then returns no value at all.
    void address_data()
    {
        QTest::addColumn<Text>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<Text>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<Text>("path");
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<Text>("user");
        QTest::addColumn<Text>("password");
        // Without a port in the address the result is 21, the standard FTP port. The path keeps
        // its leading slash.
        QTest::newRow("plain") << Text("ftp://h.example/Zentrap.rar") << true << Text("h.example") << 21
                               << Text("/Zentrap.rar") << false << Text() << Text();
        QTest::newRow("scheme in capitals") << Text("FTP://h/a/b.rar") << true << Text("h") << 21
                                            << Text("/a/b.rar") << false << Text() << Text();
        QTest::newRow("port") << Text("ftp://host:2121/Zentrap.rar") << true << Text("host") << 2121
                              << Text("/Zentrap.rar") << false << Text() << Text();
        QTest::newRow("credentials") << Text("ftp://me:pw@host/dir/x.rar") << true << Text("host") << 21
                                     << Text("/dir/x.rar") << true << Text("me") << Text("pw");
        // The user name ends at the first colon, so "me:p:w" gives the user "me" and the password
        // "p:w". The port is looked for only behind the "@", where 990 stands.
        QTest::newRow("credentials and port") << Text("ftp://me:p:w@host:990/x") << true << Text("host")
                                              << 990 << Text("/x") << true << Text("me")
                                              << Text("p:w");
        // A user without a password makes the whole address invalid; it is not taken as a login
        // with an empty password.
        QTest::newRow("user without colon") << Text("ftp://me@host/x") << false << Text() << 0
                                            << Text() << false << Text() << Text();
        QTest::newRow("no scheme") << Text("http://host/x") << false << Text() << 0 << Text()
                                   << false << Text() << Text();
        // A path is required, and it begins with the slash behind the host.
        QTest::newRow("no slash after host") << Text("ftp://host") << false << Text() << 0 << Text()
                                             << false << Text() << Text();
        QTest::newRow("port zero") << Text("ftp://host:0/x") << false << Text() << 0 << Text()
                                   << false << Text() << Text();
        // 70000 is above 65535. It must be refused, not wrapped to 70000 - 65536 = 4464.
        QTest::newRow("port too large") << Text("ftp://host:70000/x") << false << Text() << 0
                                        << Text() << false << Text() << Text();
        QTest::newRow("port not a number") << Text("ftp://host:ab/x") << false << Text() << 0
                                           << Text() << false << Text() << Text();
        // The scheme counts only at the very start: a web address that mentions an FTP one names
        // no FTP host.
        QTest::newRow("ftp address inside another") << Text("http://a/?u=ftp://evil/x") << false << Text()
                                                    << 0 << Text() << false << Text() << Text();
        QTest::newRow("text before the scheme") << Text("see ftp://evil/x") << false << Text() << 0
                                                << Text() << false << Text() << Text();
        QTest::newRow("empty host") << Text("ftp:///x") << false << Text() << 0 << Text() << false
                                    << Text() << Text();
        // The host is what stands between the "@" and the slash; having credentials does not make
        // up for its absence.
        QTest::newRow("empty host after credentials") << Text("ftp://u:p@/x") << false << Text() << 0
                                                      << Text() << false << Text() << Text();
        QTest::newRow("only a port") << Text("ftp://:2121/x") << false << Text() << 0 << Text()
                                     << false << Text() << Text();
    }

    void address()
    {
        QFETCH(Text, url);
        QFETCH(bool, valid);
        const std::optional<FtpAddress> parsed = parseFtpAddress(url);
        QCOMPARE(parsed.has_value(), valid);
        // An empty optional must not be dereferenced, so invalid rows end here.
        if (!valid)
            return;
        QTEST(parsed->host, "host");
        QTEST(int(parsed->port), "port");
        QTEST(parsed->remotePath, "path");
        QTEST(parsed->hasCredentials, "credentials");
        QTEST(parsed->userName, "user");
        QTEST(parsed->password, "password");
    }
};

// The tested functions build text and read text, so the program needs no display.
QTEST_GUILESS_MAIN(TestProgressText)
#include "test_progresstext.moc"
