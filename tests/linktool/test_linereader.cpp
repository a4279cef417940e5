// The parts of zentrap-link that read its input: lines out of a stream however the stream comes
// in pieces, and what is taken for a link in a line.

#include "linktool/linereader.h"
#include "linktool/text.h"

#include "core/encodings.h"

#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace zentrap;
using namespace zentrap::linktool;

namespace {

// A line copied out of the reader, so that a whole run can be gathered and compared with the
// expected list by one ==. The defaults let a table row give text and number alone: {"abc", 1}
// also expects tooLong to be false.
struct ReadLine {
    QByteArray text;
    qint64 number = 0;
    bool tooLong = false;
    bool operator==(const ReadLine&) const = default;
};

// Every line of `stream`, handed to the reader `chunk` bytes at a time.
QList<ReadLine> readAll(const QByteArray& stream, qsizetype chunk, qsizetype maxLine, qsizetype buffer)
{
    qsizetype at = 0;
    // Both lambda captures by reference matter: `at` moves on with each call and is looked at
    // again after the last line.
    LineReader reader(
        [&](char* out, qsizetype capacity) {
            // The smallest of the three wins, so the callback never writes past the reader's room.
            // Seven bytes with a chunk of 3 come as 3, 3 and 1; after that the size is 0, which
            // tells the reader that the stream has ended.
            const qsizetype size = std::min({chunk, capacity, stream.size() - at});
            std::memcpy(out, stream.constData() + at, std::size_t(size));
            at += size;
            return size;
        },
        maxLine, buffer);
    QList<ReadLine> lines;
    LineReader::Line line;
    // The text is copied before the next call, which is handed the same `line` again.
    while (reader.next(line))
        lines.append({line.text.toByteArray(), line.number, line.tooLong});
    // A reader that stopped early could still give the right lines, for instance when the rest is
    // an overlong tail, so the position is checked too.
    if (at != stream.size())
        qFatal("the stream was not read to its end");
    return lines;
}

} // namespace

// Needed for the test table, whose cells are stored by meta type; the column holds a QList of this
// type.
Q_DECLARE_METATYPE(ReadLine)

class TestLineReader : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<ReadLine>>("lines");
        // The longest line allowed here is 6 bytes.
        QTest::newRow("empty") << QByteArray() << QList<ReadLine>{};
        QTest::newRow("one line") << QByteArray("abc\n") << QList<ReadLine>{{"abc", 1}};
        QTest::newRow("no end at the end") << QByteArray("abc\ndef") << QList<ReadLine>{{"abc", 1}, {"def", 2}};
        QTest::newRow("blank lines counted") << QByteArray("\n\na\n\n") << QList<ReadLine>{{"", 1}, {"", 2}, {"a", 3}, {"", 4}};
        QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n") << QList<ReadLine>{{"ab", 1}, {"cd", 2}};
        // Only the one CR directly before the LF belongs to the line end: of "\r\r\n" one CR is
        // left as text.
        QTest::newRow("CR alone stays") << QByteArray("a\rb\n\r\r\n") << QList<ReadLine>{{"a\rb", 1}, {"\r", 2}};
        // A last CR is dropped even though no LF follows it.
        QTest::newRow("CR at the very end") << QByteArray("ab\r") << QList<ReadLine>{{"ab", 1}};
        QTest::newRow("longest") << QByteArray("123456\n") << QList<ReadLine>{{"123456", 1}};
        // The limit counts the text without its line end. After "123456\r" seven bytes are in
        // hand, and the reader may not yet call the line too long.
        QTest::newRow("longest with CR LF") << QByteArray("123456\r\nx\n") << QList<ReadLine>{{"123456", 1}, {"x", 2}};
        // An overlong line keeps its place: it comes out with empty text, its number and the flag,
        // and the line after it is number 2.
        QTest::newRow("one byte too long") << QByteArray("1234567\nx\n") << QList<ReadLine>{{"", 1, true}, {"x", 2}};
        QTest::newRow("too long with CR LF") << QByteArray("1234567\r\nx") << QList<ReadLine>{{"", 1, true}, {"x", 2}};
        QTest::newRow("far too long") << QByteArray("a\n" + QByteArray(100, 'z') + "\nb\n" + QByteArray(50, 'y'))
                                      << QList<ReadLine>{{"a", 1}, {"", 2, true}, {"b", 3}, {"", 4, true}};
        QTest::newRow("too long at the end") << QByteArray("1234567") << QList<ReadLine>{{"", 1, true}};
        // The sizes are given because a QByteArray made from a bare literal would end at the zero
        // byte.
        QTest::newRow("zero bytes are data") << QByteArray("a\0b\n", 4) << QList<ReadLine>{{QByteArray("a\0b", 3), 1}};
    }
    void lines()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<ReadLine>, lines);
        // Every way the stream may come in pieces, through the smallest buffer and a roomy one.
        for (const qsizetype buffer : {qsizetype(0), qsizetype(4096)}) {
            // Chunk 1 parts each CR from its LF, and the last chunk is larger than the whole
            // stream. The + 1 also gives the empty stream its one round. With buffer 0 the reader
            // must still offer some room, since a capacity of 0 would make the callback return 0
            // and look like the end.
            for (qsizetype chunk = 1; chunk <= stream.size() + 1; ++chunk) {
                const QList<ReadLine> read = readAll(stream, chunk, 6, buffer);
                QVERIFY2(read == lines, qPrintable(QStringLiteral("chunk %1, buffer %2").arg(chunk).arg(buffer)));
            }
        }
    }

    void readErrorEndsTheLines()
    {
        int calls = 0;
        // The first call gives one whole line and the start of a second; every later call fails
        // with EIO, so asking again after the failure changes nothing.
        LineReader reader(
            [&](char* out, qsizetype) -> qsizetype {
                if (++calls == 1) {
                    std::memcpy(out, "a\nb", 3);
                    return 3;
                }
                errno = EIO;
                return -1;
            },
            64);
        LineReader::Line line;
        QVERIFY(reader.next(line));
        QCOMPARE(line.text, QByteArrayView("a"));
        QCOMPARE(reader.readError(), 0);
        // What came before the failure is still a line; then nothing more.
        QVERIFY(reader.next(line));
        QCOMPARE(line.text, QByteArrayView("b"));
        QVERIFY(!reader.next(line));
        QCOMPARE(reader.readError(), EIO);
    }

    void stripBlanks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("stripped");
        QTest::newRow("ascii blanks") << QByteArray(" \t a b \r\n") << QByteArray("a b");
        QTest::newRow("only blanks") << QByteArray(" \t ") << QByteArray();
        QTest::newRow("utf-8 full-width spaces") << QByteArray("\u3000 \u3000x\u3000y \u3000") << QByteArray("x\u3000y");
        QTest::newRow("gbk full-width spaces") << QByteArray(gbk("\u3000 中文\u3000")) << QByteArray(gbk("中文"));
        // The UTF-8 of 丛䡡 ends in the bytes of a GBK full-width space, which must stay.
        QTest::newRow("utf-8 ending like a gbk blank") << QByteArray("\u4E1B\u4861") << QByteArray("\u4E1B\u4861");
    }
    void stripBlanks()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, stripped);
        // The qualified name is needed: inside the class the plain name finds this slot, which
        // takes no argument.
        QCOMPARE(linktool::stripBlanks(text).toByteArray(), stripped);
    }

    void recogniseLinkAnyCase_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("thunder") << QByteArray("thunder://x") << 1;
        QTest::newRow("THUNDER") << QByteArray("THUNDER://x") << 1;
        QTest::newRow("Flashget") << QByteArray("Flashget://x") << 2;
        QTest::newRow("fLaShGeT") << QByteArray("fLaShGeT://") << 2;
        QTest::newRow("qqdl") << QByteArray("qqdl://x") << 3;
        QTest::newRow("bare QQDL prefix") << QByteArray("QQDL://") << 3;
        QTest::newRow("one slash") << QByteArray("thunder:/x") << 0;
        QTest::newRow("short") << QByteArray("qqdl:/") << 0;
        // 0x1A is ':' (0x3A) without the bit 0x20, and 0x0F in the next row is '/' (0x2F) without
        // it. A comparison that ignores case by setting that bit for all characters would take
        // both for links.
        QTest::newRow("control for colon") << QByteArray("thunder\x1A//x") << 0;
        QTest::newRow("control for slash") << QByteArray("flashget:\x0F/x") << 0;
        QTest::newRow("at for a letter") << QByteArray("qq@l://x") << 0;
        // Blanks are not skipped here, so a caller has to strip the line first.
        QTest::newRow("leading blank") << QByteArray(" qqdl://x") << 0;
        QTest::newRow("other scheme") << QByteArray("ftp://x") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void recogniseLinkAnyCase()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, kind);
        const std::optional<codec::LinkKind> found = linktool::recogniseLinkAnyCase(text);
        // 0 is free to mean "no link" because the kinds in the table are 1, 2 and 3.
        QCOMPARE(found ? int(*found) : 0, kind);
    }

    void startsWithScheme_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("link");
        QTest::newRow("http") << QByteArray("http://h/") << true;
        QTest::newRow("magnet") << QByteArray("magnet:?xt=urn:btih:0") << true;
        QTest::newRow("ed2k") << QByteArray("ed2k://|file|a|1|A|/") << true;
        // After the first letter '+', '-' and '.' may stand in a scheme, and no "//" is asked for.
        QTest::newRow("scheme characters") << QByteArray("a+b-c.d:x") << true;
        QTest::newRow("nothing after the colon") << QByteArray("http:") << false;
        // A Windows path also has a letter, a colon and more text, and must not pass for an
        // address.
        QTest::newRow("drive letter") << QByteArray("C:\\x.torrent") << false;
        QTest::newRow("digit first") << QByteArray("1http://h") << false;
        QTest::newRow("words") << QByteArray("hello world") << false;
        QTest::newRow("blank in the scheme") << QByteArray("ht tp://h") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void startsWithScheme()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, link);
        QCOMPARE(linktool::startsWithScheme(text), link);
    }
};

QTEST_GUILESS_MAIN(TestLineReader)
#include "test_linereader.moc"
