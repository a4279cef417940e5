// Framing of the control connection without sockets: replies come out whole and in order
// however TCP cuts the bytes, and a reply that never ends cannot make the reader grow.

#include "update/ftpreplyreader.h"

#include <QTest>

using namespace zentrap;
using namespace zentrap::update;

namespace {

QList<QByteArray> texts(FtpReplyReader& reader)
{
    QList<QByteArray> out;
    while (reader.hasReply())
        out << reader.takeReply().text;
    return out;
}

} // namespace

class TestFtpReplyReader : public QObject {
    Q_OBJECT

private slots:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<QList<QByteArray>>("codes");
        QTest::newRow("one line") << QByteArray("220 ready\r\n") << QList<QByteArray>{"220 ready\r\n"}
                                  << QList<QByteArray>{"220"};
        QTest::newRow("150 and 226 together")
            << QByteArray("150 Opening BINARY mode data connection\r\n226 Transfer complete\r\n")
            << QList<QByteArray>{"150 Opening BINARY mode data connection\r\n", "226 Transfer complete\r\n"}
            << QList<QByteArray>{"150", "226"};
        QTest::newRow("multi-line greeting")
            << QByteArray("220-Welcome\r\n220-to the\r\n220 server\r\n331 Password required\r\n")
            << QList<QByteArray>{"220-Welcome\r\n220-to the\r\n220 server\r\n", "331 Password required\r\n"}
            << QList<QByteArray>{"220", "331"};
        // Inside a multi-line reply only "xyz " of the same code ends it.
        QTest::newRow("multi-line with other codes inside")
            << QByteArray("230-Hello\r\n 230 indented\r\n226 other code\r\n230-still going\r\n230 done\r\n200 ok\r\n")
            << QList<QByteArray>{"230-Hello\r\n 230 indented\r\n226 other code\r\n230-still going\r\n230 done\r\n",
                                 "200 ok\r\n"}
            << QList<QByteArray>{"230", "200"};
        QTest::newRow("multi-line ended by the bare code") << QByteArray("211-Features\r\n SIZE\r\n211\r\n")
                                                         << QList<QByteArray>{"211-Features\r\n SIZE\r\n211\r\n"}
                                                         << QList<QByteArray>{"211"};
        QTest::newRow("Pure-FTPd retrieval")
            << QByteArray("150-Accepted data connection\r\n150 5120.0 kbytes to download\r\n"
                          "226-File successfully transferred\r\n226 0.017 seconds\r\n")
            << QList<QByteArray>{"150-Accepted data connection\r\n150 5120.0 kbytes to download\r\n",
                                 "226-File successfully transferred\r\n226 0.017 seconds\r\n"}
            << QList<QByteArray>{"150", "226"};
        QTest::newRow("bare line feeds") << QByteArray("220 a\n331 b\n") << QList<QByteArray>{"220 a\n", "331 b\n"}
                                         << QList<QByteArray>{"220", "331"};
        QTest::newRow("zero byte inside") << QByteArray("220 Hello\0world\r\n213 5\0 junk\r\n", 30)
                                          << QList<QByteArray>{QByteArray("220 Hello\0world\r\n", 17),
                                                               QByteArray("213 5\0 junk\r\n", 13)}
                                          << QList<QByteArray>{"220", "213"};
        QTest::newRow("dash after a non-code") << QByteArray("ab-c\r\n220 x\r\n")
                                               << QList<QByteArray>{"ab-c\r\n", "220 x\r\n"}
                                               << QList<QByteArray>{"ab-", "220"};
        QTest::newRow("unfinished line held back") << QByteArray("220 ready\r\n331 Pass") << QList<QByteArray>{"220 ready\r\n"}
                                                   << QList<QByteArray>{"220"};
        QTest::newRow("unfinished multi-line reply held back") << QByteArray("220-a\r\n220-b\r\n")
                                                               << QList<QByteArray>{} << QList<QByteArray>{};
    }

    // Every way of cutting the stream in two, and byte by byte, gives the same replies.
    void framing()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QList<QByteArray>, codes);
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            FtpReplyReader reader;
            QVERIFY(reader.append(QByteArrayView(stream).first(cut)));
            QVERIFY(reader.append(QByteArrayView(stream).sliced(cut)));
            QList<QByteArray> gotCodes;
            for (qsizetype i = 0; i < reader.queuedReplies(); ++i)
                gotCodes << reader.queuedReply(i).code;
            QCOMPARE(gotCodes, codes);
            QCOMPARE(texts(reader), replies);
        }
        FtpReplyReader reader;
        for (const char c : stream)
            QVERIFY(reader.append(QByteArrayView(&c, 1)));
        QCOMPARE(texts(reader), replies);
    }

    void repliesComeOutInOrderWhileMoreArrive()
    {
        FtpReplyReader reader;
        QVERIFY(reader.append("150 Opening\r\n226 Tra"));
        QCOMPARE(reader.takeReply().code, QByteArray("150"));
        QVERIFY(!reader.hasReply());
        QVERIFY(reader.append("nsfer complete\r\n"));
        const FtpReply reply = reader.takeReply();
        QCOMPARE(reply.code, QByteArray("226"));
        QCOMPARE(reply.text, QByteArray("226 Transfer complete\r\n"));
        QCOMPARE(reader.heldBytes(), 0);
        QCOMPARE(reader.takeReply().text, QByteArray());
    }

    void limit_data()
    {
        QTest::addColumn<QByteArray>("opening");
        QTest::addColumn<QByteArray>("filler");
        QTest::newRow("line without an end") << QByteArray("220-") << QByteArray("x");
        QTest::newRow("multi-line reply without its last line") << QByteArray("220-Welcome\r\n")
                                                                << QByteArray("220-more\r\n");
        QTest::newRow("whole replies nobody takes") << QByteArray() << QByteArray("200 ok\r\n");
    }

    // A server that sends endlessly holds the reader at its limit, and the overflow is
    // reported once the limit is passed, whatever the chunk sizes.
    void limit()
    {
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, filler);
        for (const qsizetype chunk : {qsizetype(1), qsizetype(1000), qsizetype(64 * 1024), qsizetype(1 << 20)}) {
            FtpReplyReader reader;
            QVERIFY(reader.append(opening));
            QByteArray block;
            while (block.size() < chunk)
                block += filler;
            block.truncate(chunk);
            qsizetype sent = opening.size();
            bool accepted = true;
            while (accepted && sent <= 4 * FtpReplyReader::kDefaultLimit) {
                accepted = reader.append(block);
                if (accepted) {
                    sent += block.size();
                    QVERIFY(reader.heldBytes() <= FtpReplyReader::kDefaultLimit);
                }
            }
            QVERIFY2(!accepted, qPrintable(QString::number(chunk)));
            QVERIFY(sent + block.size() > FtpReplyReader::kDefaultLimit);
            QVERIFY(reader.overflowed());
            // Nothing is kept and nothing more is taken until the next connection.
            QCOMPARE(reader.heldBytes(), 0);
            QVERIFY(!reader.hasReply());
            QVERIFY(!reader.append("220 ready\r\n"));
            reader.clear();
            QVERIFY(!reader.overflowed());
            QVERIFY(reader.append("220 ready\r\n"));
            QCOMPARE(reader.takeReply().code, QByteArray("220"));
        }
    }

    void longRepliesWithinTheLimitPass()
    {
        FtpReplyReader reader;
        const QByteArray line = "220 " + QByteArray(FtpReplyReader::kDefaultLimit - 6, 'x') + "\r\n";
        for (const char c : line)
            QVERIFY(reader.append(QByteArrayView(&c, 1)));
        QCOMPARE(reader.takeReply().text, line);
        // Taken replies make room again.
        QVERIFY(reader.append(line));
        QCOMPARE(reader.takeReply().text.size(), line.size());
    }
};

QTEST_GUILESS_MAIN(TestFtpReplyReader)
#include "test_ftpreplyreader.moc"
