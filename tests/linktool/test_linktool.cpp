// zentrap-link as its users meet it: the built program run with arguments and standard input,
// its output, messages and exit status read back.

#include "codec/linkschemes.h"
#include "core/encodings.h"
#include "torrentmaker.h"

#include <zentrap/settings.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using namespace zentrap;
using namespace zentrap::codec;
using test::TorrentVersion;

namespace {

// One address, plain and in its three wrapped forms. The tests expect each of the four to convert
// into every other, so changing one of them means changing all four.
const QByteArray kHttp = "http://h/c.rar";
const QByteArray kThunder = "thunder://QUFodHRwOi8vaC9jLnJhclpa";
const QByteArray kFlashGet = "Flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==&force";
const QByteArray kQqdl = "qqdl://aHR0cDovL2gvYy5yYXI=";

// Found on a public page: the UTF-8 address http://dl153.80s.im:920/1711/丛林/丛林.mp4.
const QByteArray kUtf8Thunder = "thunder://QUFodHRwOi8vZGwxNTMuODBzLmltOjkyMC8xNzExL+S4m+aely/kuJvmnpcubXA0Wlo=";
const QByteArray kUtf8Address = "http://dl153.80s.im:920/1711/丛林/丛林.mp4";

// Taken from the program's own setting, so the tests of the limit move with it when the setting
// changes.
const qsizetype kMaxLineBytes = qsizetype(settings::linkToolMaxLineKib) * 1024;

// What one run of the program left behind. An exitCode of -1 means that it did not end by itself,
// which no test expects.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    // The output split into lines, with empty lines kept, since an empty line is how the program
    // marks an input that did not convert. Only the one empty piece after the final line end is
    // dropped: "x\n\n" splits into "x", "" and "", and gives the two lines "x" and "". Empty
    // output gives an empty list.
    QList<QByteArray> lines() const
    {
        QList<QByteArray> lines = out.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

// Runs the program once from start to end. With an outputFile the standard output goes there and
// `out` stays empty. The input is queued by write() and sent while waitForFinished() also collects
// the output, so input and output larger than a pipe holds do not block each other.
Run runTool(const QStringList& arguments, const QByteArray& input = {}, const QString& outputFile = {})
{
    QProcess process;
    process.setProgram(QStringLiteral(ZENTRAP_LINK_PROGRAM));
    process.setArguments(arguments);
    // Has to be set before start(), which is when the child's standard output is connected.
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start();
    if (!process.waitForStarted())
        qFatal("zentrap-link does not start");
    process.write(input);
    // Gives the program the end of its input once the queued bytes are sent. Without it a run that
    // reads standard input would wait for more, and the wait below, which has no time limit, would
    // not return.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    Run run;
    // After a crash exitCode() means nothing, so it is replaced by -1 and cannot be mistaken for a
    // status the program chose.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Lets the tables write arguments as plain byte literals. The items must be UTF-8, as other bytes
// would be replaced in the conversion; that is why bare GBK text is given to the program on
// standard input or inside a wrapped link.
QStringList args(const QList<QByteArray>& list)
{
    QStringList arguments;
    for (const QByteArray& item : list)
        arguments.append(QString::fromUtf8(item));
    return arguments;
}

// Wraps the bytes just as they are, whether they are text or not, and independently of encodeQqdl.
// This is how the tests build links that hold broken UTF-8, control characters or no address.
QByteArray qqdlOf(const QByteArray& bytes) { return "qqdl://" + bytes.toBase64(); }

// A bencoded string, its length counted in bytes and not in characters: "t.bin" becomes "5:t.bin",
// and a two-byte UTF-8 letter counts as 2.
QByteArray bstr(const QByteArray& s) { return QByteArray::number(s.size()) + ':' + s; }

// What transmission-show -m prints for a torrent file.
QByteArray transmissionMagnet(const QString& torrent)
{
    // The exit status is not looked at here. When the program cannot run, the result is empty, and
    // the callers notice because they first check that it starts with "magnet:".
    QProcess show;
    show.start(QStringLiteral("transmission-show"), {QStringLiteral("-m"), torrent});
    show.waitForFinished(-1);
    return show.readAllStandardOutput().trimmed();
}

} // namespace

// Each test runs the program as a separate process and compares its output byte for byte. The
// tests share nothing but the folder for their files, so they can run alone or in any order as
// long as the file names stay different.
class TestLinkTool : public QObject {
    Q_OBJECT
private:
    // Removed with everything in it when the test object is destroyed.
    QTemporaryDir m_dir;

    // Writes a file into the test folder and returns its full path. Folders named in `name` must
    // exist already. The file is closed when `file` goes out of scope on return, so a program
    // started afterwards reads all the bytes.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }

    // A torrent made by transmission-create from `content` (a file or folder under the test
    // folder), with these trackers.
    QString transmissionTorrent(const QString& name, const QString& content, const QStringList& trackers)
    {
        // The torrent is named after the table row, which keeps the rows from overwriting each
        // other's file. A row name therefore must not contain a slash.
        const QString torrent = m_dir.filePath(name + QStringLiteral(".torrent"));
        QStringList arguments{QStringLiteral("-o"), torrent};
        for (const QString& tracker : trackers)
            arguments << QStringLiteral("-t") << tracker;
        arguments << content;
        QProcess create;
        create.start(QStringLiteral("transmission-create"), arguments);
        create.waitForFinished(-1);
        // exitCode() is also 0 when the program was never started, so the torrent file itself has
        // to be there too.
        if (create.exitCode() != 0 || !QFileInfo::exists(torrent))
            qFatal("transmission-create failed: %s", create.readAll().constData());
        return torrent;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A failure in initTestCase keeps the other tests from running, so a program that was not
        // built gives one clear failure here instead of an abort in the first runTool.
        QVERIFY(QFileInfo(QStringLiteral(ZENTRAP_LINK_PROGRAM)).isExecutable());
    }

    // --- inputs

    void inputs_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        const QByteArray four = kHttp + '\n' + kHttp + '\n' + kHttp + '\n' + kHttp + '\n';

        // The results come in the order of the arguments, one line each, whatever form each link
        // had.
        QTest::newRow("arguments") << args({kThunder, kFlashGet, kQqdl, kHttp}) << QByteArray() << four;
        QTest::newRow("standard input") << QStringList() << kThunder + '\n' + kFlashGet + '\n' + kQqdl + '\n' + kHttp + '\n' << four;
        QTest::newRow("dash reads standard input") << QStringList{QStringLiteral("-")} << kThunder + '\n' << kHttp + '\n';
        // Blank lines leave no trace in the output. That differs from a line that fails to
        // convert, which leaves an empty line, as mixedInput shows.
        QTest::newRow("blank lines and blanks skipped")
            << QStringList() << "\n  \n\t" + kThunder + " \n\n \t \n" + kQqdl + "\t\t\n\n" << kHttp + '\n' + kHttp + '\n';
        QTest::newRow("CR LF") << QStringList() << kThunder + "\r\n" + kFlashGet + "\r\n\r\n" << kHttp + '\n' + kHttp + '\n';
        QTest::newRow("no line end at the end") << QStringList() << kQqdl << kHttp + '\n';
        QTest::newRow("full-width spaces around a UTF-8 line")
            << QStringList() << QByteArray("\u3000 ") + kThunder + "\u3000\n" << kHttp + '\n';
        // The input line is a mix of bytes that are not valid UTF-8 around an ASCII link, so the
        // blanks must be found without the line being decoded first.
        QTest::newRow("full-width spaces around a GBK line")
            << QStringList() << gbk("\u3000") + kQqdl + gbk("\u3000") + '\n' << kHttp + '\n';
        QTest::newRow("prefixes in any case")
            << args({"THUNDER://QUFodHRwOi8vaC9jLnJhclpa", "flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==&force",
                     "QqDl://aHR0cDovL2gvYy5yYXI="})
            << QByteArray() << kHttp + '\n' + kHttp + '\n' + kHttp + '\n';
        // Standard input is read at the place where "-" stands: its line comes out between the
        // results of the first and the third argument.
        QTest::newRow("standard input between arguments")
            << args({kThunder, "-", "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"}) << kFlashGet + '\n'
            << kHttp + '\n' + kHttp + "\nmagnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567\n";
        // The blank and the Chinese characters stay as they are, with no percent-encoding, since
        // nothing in these addresses needs converting.
        QTest::newRow("plain addresses pass unchanged")
            << args({"ed2k://|file|中文 影片.avi|1048576|0123456789ABCDEF0123456789ABCDEF|/", "ftp://h/y?z=1"}) << QByteArray()
            << QByteArray("ed2k://|file|中文 影片.avi|1048576|0123456789ABCDEF0123456789ABCDEF|/\nftp://h/y?z=1\n");
        // No input is not an error: the status is 0 and nothing is printed.
        QTest::newRow("nothing at all") << QStringList() << QByteArray() << QByteArray();
    }
    void inputs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        const Run run = runTool(arguments, input);
        // Inputs that all convert must leave standard error empty, so a stray message fails the
        // row even when the output is right.
        QVERIFY2(run.err.isEmpty(), run.err);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, output);
    }

    // --- forms

    void forms_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        // The order of the fields with --to=all: the address itself, then thunder, flashget and
        // qqdl, with a tab between them and none at the end.
        const QByteArray all = kHttp + '\t' + kThunder + '\t' + kFlashGet + '\t' + kQqdl;
        // Four inputs times five options give twenty rows. Each option is spelled differently on
        // purpose of coverage: value apart, value after '=', short option with the value apart and
        // short option with the value attached, where -tall is -t with "all".
        for (const QByteArray& input : {kHttp, kThunder, kFlashGet, kQqdl}) {
            // The part before the colon serves as the row's name: http, thunder, Flashget or qqdl.
            const QByteArray from = input.left(input.indexOf(':'));
            QTest::addRow("thunder of %s", from.constData()) << QStringList{QStringLiteral("--to"), QStringLiteral("thunder")} << input << kThunder;
            QTest::addRow("flashget of %s", from.constData()) << QStringList{QStringLiteral("--to=flashget")} << input << kFlashGet;
            QTest::addRow("qqdl of %s", from.constData()) << QStringList{QStringLiteral("-t"), QStringLiteral("qqdl")} << input << kQqdl;
            QTest::addRow("all of %s", from.constData()) << QStringList{QStringLiteral("-tall")} << input << all;
            QTest::addRow("original of %s", from.constData()) << QStringList{QStringLiteral("--to=original")} << input << kHttp;
        }
        // The forms wrap the payload's own bytes: UTF-8 stays UTF-8, GBK stays GBK.
        QTest::newRow("qqdl of a UTF-8 thunder link") << QStringList{QStringLiteral("--to=qqdl")} << kUtf8Thunder
                                                     << qqdlOf(kUtf8Address);
        QTest::newRow("thunder of a UTF-8 thunder link") << QStringList{QStringLiteral("--to=thunder")} << kUtf8Thunder << kUtf8Thunder;
        // encodeThunder gets the GBK bytes, not the characters, so the link holds GBK, and the row
        // below expects those same bytes in the qqdl link.
        const QByteArray gbkLink = encodeThunder(gbk("http://h/电影.rar"));
        QTest::newRow("qqdl of a GBK thunder link") << QStringList{QStringLiteral("--to=qqdl")} << gbkLink
                                                   << QByteArray(encodeQqdl(gbk("http://h/电影.rar")));
        // The first field is text for reading and comes out as UTF-8, while the three links wrap
        // the GBK bytes. So the links cannot be built from the first field; they have to come from
        // the payload.
        QTest::newRow("all of a GBK thunder link")
            << QStringList{QStringLiteral("--to=all")} << gbkLink
            << QByteArray("http://h/电影.rar\t") + gbkLink + '\t' + encodeFlashGet(gbk("http://h/电影.rar")) + '\t'
                   + encodeQqdl(gbk("http://h/电影.rar"));
        QTest::newRow("thunder of a UTF-8 address") << QStringList{QStringLiteral("--to=thunder")} << kUtf8Address << kUtf8Thunder;
    }
    void forms()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        // Each row runs twice, once with the input as an argument and once on standard input, and
        // both ways must print the same.
        const Run fromArgument = runTool(options + QStringList{QString::fromUtf8(input)});
        QCOMPARE(fromArgument.exitCode, 0);
        QCOMPARE(fromArgument.out, output + '\n');
        const Run fromInput = runTool(options, input + '\n');
        QCOMPARE(fromInput.exitCode, 0);
        QCOMPARE(fromInput.out, output + '\n');
    }

    // --- character sets

    void characterSets_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QByteArray>("text");    // the line printed
        QTest::addColumn<QByteArray>("charset"); // as --json names it
        QTest::addColumn<QByteArray>("raw");     // what --raw prints

        // An address of ASCII bytes alone is valid in UTF-8 and in GBK as well, so it gets a name
        // of its own.
        QTest::newRow("ascii") << kThunder << kHttp << QByteArray("ascii") << kHttp;
        QTest::newRow("utf-8 thunder") << kUtf8Thunder << kUtf8Address << QByteArray("utf-8") << kUtf8Address;
        const QByteArray ed2k = "ed2k://|file|歌声不绝.mkv|734003200|0123456789ABCDEF0123456789ABCDEF|/";
        QTest::newRow("utf-8 qqdl ed2k") << qqdlOf(ed2k) << ed2k << QByteArray("utf-8") << ed2k;
        // The same characters appear in two encodings: the printed line has them in UTF-8, and
        // --raw gives back the GBK bytes that the link holds.
        QTest::newRow("gbk thunder") << QByteArray(encodeThunder(gbk("http://h/电影/第1集.rmvb")))
                                     << QByteArray("http://h/电影/第1集.rmvb") << QByteArray("gbk")
                                     << QByteArray(gbk("http://h/电影/第1集.rmvb"));
        QTest::newRow("gbk flashget ed2k") << QByteArray(encodeFlashGet(gbk(ed2k.constData()))) << ed2k << QByteArray("gbk")
                                           << QByteArray(gbk(ed2k.constData()));
        // Neither: bytes outside UTF-8 characters are percent-encoded, characters kept.
        QTest::newRow("binary") << qqdlOf("http://h/\xFF\xFE" "丛\xC0.rar") << QByteArray("http://h/%FF%FE丛%C0.rar")
                                << QByteArray("binary") << QByteArray("http://h/\xFF\xFE" "丛\xC0.rar");
        // Line ends and tabs inside an address must not break the output's lines and fields.
        QTest::newRow("control characters") << qqdlOf("http://h/a\nb\tc\x1B[2J\x7F") << QByteArray("http://h/a%0Ab%09c%1B[2J%7F")
                                            << QByteArray("ascii") << QByteArray("http://h/a\nb\tc\x1B[2J\x7F");
    }
    void characterSets()
    {
        QFETCH(QByteArray, link);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, raw);

        const Run printed = runTool({}, link + '\n');
        QCOMPARE(printed.exitCode, 0);
        QCOMPARE(printed.out, text + '\n');
        // The plain output has to be valid UTF-8 even for the binary row, whose payload holds the
        // bytes FF and FE. Those reach the line as %FF and %FE.
        QVERIFY(QUtf8StringView(printed.out).isValidUtf8());

        const Run json = runTool({QStringLiteral("--json")}, link + '\n');
        QCOMPARE(json.exitCode, 0);
        // JSON text must be UTF-8 as well, whatever the link holds.
        QVERIFY(QUtf8StringView(json.out).isValidUtf8());
        const QJsonObject object = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(object.value(u"charset").toString(), QString::fromLatin1(charset));
        // JSON carries control characters as they are; the rest reads as in the line.
        if (QTest::currentDataTag() == QByteArrayView("control characters"))
            QCOMPARE(object.value(u"original").toString(), QString::fromLatin1(raw));
        else
            QCOMPARE(object.value(u"original").toString(), QString::fromUtf8(text));

        // With --raw the payload's bytes go out untouched, followed by a line end. An address with
        // a line end inside then takes up two lines, so this output cannot be split into one
        // result per line.
        const Run rawRun = runTool({QStringLiteral("--raw")}, link + '\n');
        QCOMPARE(rawRun.exitCode, 0);
        QCOMPARE(rawRun.out, raw + '\n');
    }

    // --- JSON

    void json()
    {
        // Made in the test folder with its info section kept in `made`, from which the expected
        // info-hash is worked out below.
        const test::MadeTorrent made = test::makeTorrent(m_dir.path(), QStringLiteral("json"), TorrentVersion::V1, false);
        const QByteArray input = kThunder + '\n' + kUtf8Thunder + "\nnot a link\nthunder://\n" + kHttp + '\n';
        // The "-" is spelled out because a torrent path is given too. Five lines of standard input
        // and then the torrent make the six objects checked here, objects[0] to objects[5].
        const Run run = runTool({QStringLiteral("--json"), QStringLiteral("-"), made.path}, input);
        // Two of the inputs fail, which makes the status 1 although the other four convert.
        QCOMPARE(run.exitCode, 1);
        const QList<QByteArray> lines = run.lines();
        QCOMPARE(lines.size(), 6);

        // Each object has all seven keys, also when the conversion failed; what does not apply is
        // null rather than left out. The list is in alphabetical order because keys() returns it
        // sorted.
        const QStringList keys{QStringLiteral("charset"), QStringLiteral("error"), QStringLiteral("flashget"), QStringLiteral("input"),
                               QStringLiteral("original"), QStringLiteral("qqdl"), QStringLiteral("thunder")};
        QList<QJsonObject> objects;
        for (const QByteArray& line : lines) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), line);
            QCOMPARE(document.object().keys(), keys);
            objects.append(document.object());
        }
        // Checks one converted input in all its fields. The links are built from the printed
        // address, which works because these inputs are ASCII or UTF-8; for GBK the printed
        // address and the wrapped bytes differ. A comparison that fails here leaves only the
        // lambda, so the test is marked as failed but goes on with the next object.
        const auto expectConverted = [](const QJsonObject& object, const QByteArray& input, const QByteArray& original,
                                        const QByteArray& charset) {
            QCOMPARE(object.value(u"input").toString(), QString::fromUtf8(input));
            QCOMPARE(object.value(u"original").toString(), QString::fromUtf8(original));
            QCOMPARE(object.value(u"thunder").toString(), QString::fromLatin1(encodeThunder(Text(original))));
            QCOMPARE(object.value(u"flashget").toString(), QString::fromLatin1(encodeFlashGet(Text(original))));
            QCOMPARE(object.value(u"qqdl").toString(), QString::fromLatin1(encodeQqdl(Text(original))));
            QCOMPARE(object.value(u"charset").toString(), QString::fromLatin1(charset));
            QVERIFY(object.value(u"error").isNull());
        };
        expectConverted(objects[0], kThunder, kHttp, "ascii");
        expectConverted(objects[1], kUtf8Thunder, kUtf8Address, "utf-8");
        expectConverted(objects[4], kHttp, kHttp, "ascii");
        // The version 1 info-hash is the SHA-1 of the info section exactly as it stands in the
        // file, written as 40 hex digits.
        const QByteArray magnet = "magnet:?xt=urn:btih:" + QCryptographicHash::hash(made.infoSection, QCryptographicHash::Sha1).toHex();
        expectConverted(objects[5], made.path.toUtf8(), magnet, "ascii");

        QCOMPARE(objects[2].value(u"input").toString(), QStringLiteral("not a link"));
        QCOMPARE(objects[2].value(u"error").toString(), QStringLiteral("not a link"));
        // Nothing could be read from this input, so the remaining fields are null, which a program
        // can tell from an empty string.
        for (const char* key : {"original", "thunder", "flashget", "qqdl", "charset"})
            QVERIFY2(objects[2].value(QLatin1String(key)).isNull(), key);
        // A link that decodes to nothing that is an address: what it held is shown, no forms.
        QCOMPARE(objects[3].value(u"original").toString(), QString());
        QVERIFY(objects[3].value(u"thunder").isNull());
        QCOMPARE(objects[3].value(u"error").toString(), QStringLiteral("the link holds no address"));
    }

    // --- errors, line numbers and exit statuses

    void mixedInput()
    {
        const QByteArray input = kThunder + "\nhello world\n\n" + kQqdl + "\nthunder://!!!!\r\n" + qqdlOf("just text") + "\n" + kFlashGet;
        const Run run = runTool({}, input);
        QCOMPARE(run.exitCode, 1);
        // One line per non-blank input line, in order; empty for those that did not convert.
        QCOMPARE(run.out, kHttp + "\n\n" + kHttp + "\n\n\n" + kHttp + '\n');
        QCOMPARE(run.err, QByteArray("zentrap-link: line 2: not a link\n"
                                     "zentrap-link: line 5: the link holds no address\n"
                                     "zentrap-link: line 6: the link holds no address\n"));

        // Arguments are counted from 1, and the message says "argument" where standard input has
        // "line".
        const Run arguments = runTool(args({kThunder, "nonsense", kQqdl}));
        QCOMPARE(arguments.exitCode, 1);
        QCOMPARE(arguments.out, kHttp + "\n\n" + kHttp + '\n');
        QCOMPARE(arguments.err, QByteArray("zentrap-link: argument 2: not a link\n"));

        // After "--" an argument is an input even when it looks like an option.
        const Run operand = runTool(args({"--", "--json", kQqdl}));
        QCOMPARE(operand.exitCode, 1);
        QCOMPARE(operand.out, '\n' + kHttp + '\n');
        // The number is the place on the command line with "--" counted as 1, so "--json" is
        // argument 2.
        QCOMPARE(operand.err, QByteArray("zentrap-link: argument 2: not a link\n"));
    }

    void zeroByteInALine()
    {
        const Run run = runTool({}, QByteArray("http://h/a\0b\n", 13) + kQqdl + '\n');
        QCOMPARE(run.exitCode, 1);
        // The whole line is refused rather than cut at the zero byte, and the next line still
        // converts.
        QCOMPARE(run.out, '\n' + kHttp + '\n');
        QCOMPARE(run.err, QByteArray("zentrap-link: line 1: holds a zero byte\n"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unknown long option") << QStringList{QStringLiteral("--frobnicate")} << QByteArray("unknown option '--frobnicate'");
        // Short options can be joined: 'j' is accepted and the message names just the letter that
        // is unknown.
        QTest::newRow("unknown short option") << QStringList{QStringLiteral("-jx")} << QByteArray("unknown option '-x'");
        QTest::newRow("unknown form") << QStringList{QStringLiteral("--to=ed2k")} << QByteArray("--to takes");
        // Here the option comes last on the command line, so nothing is left to be its value.
        QTest::newRow("missing form") << QStringList{QStringLiteral("--to")} << QByteArray("option '--to' needs an argument");
        QTest::newRow("missing torrent") << QStringList{QStringLiteral("--torrent")} << QByteArray("option '--torrent' needs an argument");
        QTest::newRow("raw with json") << QStringList{QStringLiteral("--raw"), QStringLiteral("--json")}
                                       << QByteArray("--raw and --json do not go together");
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        // The valid link stands before the wrong options on purpose: with the output still empty,
        // the test shows that the whole command line is checked before anything is converted.
        const Run run = runTool(QStringList{QString::fromLatin1(kThunder)} + arguments);
        // Status 2 keeps a wrong command line apart from status 1, which stands for inputs that
        // failed.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        // The message in the table is compared as a beginning, so it may stop early, as "--to
        // takes" does.
        QVERIFY2(run.err.startsWith(QByteArray("zentrap-link: " + message)), run.err);
        QVERIFY2(run.err.contains("zentrap-link --help"), run.err);
    }

    void helpAndVersion()
    {
        const Run help = runTool({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        // Help that was asked for is a result, so it goes to standard output with status 0.
        QVERIFY(help.out.startsWith("Usage: zentrap-link"));
        for (const char* option : {"--to", "--json", "--raw", "--torrent", "--full", "--line-buffered", "--version"})
            QVERIFY2(help.out.contains(option), option);
        QCOMPARE(runTool({QStringLiteral("-h")}).out, help.out);

        const Run version = runTool({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        // The version comes from the settings the program is built with, so a new version needs no
        // change here.
        QCOMPARE(version.out, QByteArray("zentrap-link ") + settings::version + '\n');
        QCOMPARE(runTool({QStringLiteral("-V")}).out, version.out);
    }

    // --- bounds

    void longLines()
    {
        const QByteArray longest = "http://h/" + QByteArray(kMaxLineBytes - 9, 'a');
        QCOMPARE(longest.size(), kMaxLineBytes);
        const QByteArray tooLong = longest + 'a';
        // Far beyond any buffer: skipped as it streams by, never held.
        const QByteArray huge = "http://h/" + QByteArray(32 * kMaxLineBytes, 'b');
        const QByteArray input = longest + '\n' + tooLong + '\n' + longest + "\r\n" + huge + '\n' + kQqdl + '\n' + tooLong;
        const Run run = runTool({}, input);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines(), (QList<QByteArray>{longest, {}, longest, {}, kHttp, {}}));
        const QByteArray reason = ": longer than " + QByteArray::number(kMaxLineBytes) + " bytes\n";
        // Each overlong line is reported once, with the limit in bytes; how far it goes beyond the
        // limit makes no difference to the message.
        QCOMPARE(run.err, "zentrap-link: line 2" + reason + "zentrap-link: line 4" + reason + "zentrap-link: line 6" + reason);

        // The same limit holds for an argument, and the argument after it is still converted.
        const Run argument = runTool({QString::fromLatin1(tooLong), QString::fromLatin1(kThunder)});
        QCOMPARE(argument.exitCode, 1);
        QCOMPARE(argument.out, '\n' + kHttp + '\n');
        QCOMPARE(argument.err, "zentrap-link: argument 1" + reason);

        const Run json = runTool({QStringLiteral("--json")}, tooLong + '\n');
        const QJsonObject object = QJsonDocument::fromJson(json.out).object();
        // The text of an overlong line is not repeated in the object, so `input` is null here,
        // unlike for "not a link", where it is shown.
        QVERIFY(object.value(u"input").isNull());
        // mid(2) takes off the leading ": " and chopped(1) the line end, which leaves the bare
        // reason as JSON carries it.
        QCOMPARE(object.value(u"error").toString(), QString::fromLatin1(reason.mid(2).chopped(1)));
    }

    // --- torrents

    void torrentsAgainstTransmission_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("trackers");
        // The folders have to come first, since writeFile does not create them. The data function
        // runs once for all its rows, so the files are written once.
        QDir(m_dir.path()).mkpath(QStringLiteral("folder x/sub"));
        writeFile(QStringLiteral("folder x/a.txt"), QByteArray(70000, 'a'));
        writeFile(QStringLiteral("folder x/sub/中文 b_c~d!'()*,;=+&%.txt"), "b");
        // This file's name becomes the name in the magnet link, so its Chinese characters, blank,
        // brackets and '~' test which characters get percent-encoded and which stay.
        const QString single = writeFile(QStringLiteral("单个 file_(1)~.bin"), QByteArray(40000, 's'));
        // The addresses hold '?', '=', '&' and '~', which have to be encoded, or left alone, just
        // as Transmission does it when they become values in the link.
        const QStringList trackers{QStringLiteral("http://tr.example/announce?x=1&y=2"), QStringLiteral("udp://tr2.example:6969/announce"),
                                   QStringLiteral("https://tr3.example/a-b/c_d~e")};
        QTest::newRow("folder, three trackers") << m_dir.filePath(QStringLiteral("folder x")) << trackers;
        // mid(1, 1) picks the second tracker alone, the udp one.
        QTest::newRow("single file, one tracker") << single << trackers.mid(1, 1);
        QTest::newRow("no tracker") << single << QStringList();
    }
    void torrentsAgainstTransmission()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, trackers);
        const QString torrent = transmissionTorrent(QString::fromLatin1(QTest::currentDataTag()), content, trackers);
        const QByteArray expected = transmissionMagnet(torrent);
        // Checked before it is used: an empty or broken answer from transmission-show must not
        // become the measure.
        QVERIFY2(expected.startsWith("magnet:?xt=urn:btih:"), expected);

        const Run full = runTool({QStringLiteral("--full"), torrent});
        QVERIFY2(full.err.isEmpty(), full.err);
        QCOMPARE(full.exitCode, 0);
        // Byte for byte the same, so the order of the parts and the way of percent-encoding count
        // as well.
        QCOMPARE(full.out, expected + '\n');

        // By default the link as the program makes it: the info-hash alone.
        const Run plain = runTool({torrent});
        QCOMPARE(plain.exitCode, 0);
        // "magnet:?xt=urn:btih:" has 20 characters and the hash 40 hex digits, so the first 60
        // characters are the link without name and trackers.
        QCOMPARE(plain.out, expected.left(60) + '\n');
    }

    // Tracker lists a client has to sort out, against what Transmission makes of them.
    void trackerListsAgainstTransmission()
    {
        // A complete info section written by hand with its keys in sorted order, as bencoding
        // asks. The 5 bytes of content fit into one piece of 16384, so `pieces` holds one 20-byte
        // hash; its value is a filler, as no content is compared with it.
        const QByteArray info = "d6:lengthi5e4:name" + bstr("t.bin") + "12:piece lengthi16384e6:pieces20:" + QByteArray(20, 'p') + "e";
        // Blanks around an address, a scheme that is neither http nor udp, no host at all, and a
        // port without a host.
        const QList<QByteArray> tier1{"  http://spaces.example/a \t", "wss://web.example/socket", "http://", "http://:80/x"};
        // No path, a host that is not ASCII, a scheme in capitals and a blank inside the host.
        const QList<QByteArray> tier2{"udp://t.example:6969", "http://h\xC3\xBC.example/", "HTTP://upper.example/", "http://a b.example/"};
        // A bencoded list of strings: an 'l', the strings, an 'e'. A list holding just "a" becomes
        // "l1:ae".
        const auto list = [](const QList<QByteArray>& items) -> QByteArray {
            QByteArray out = "l";
            for (const QByteArray& item : items)
                out += bstr(item);
            return out + 'e';
        };
        // Four entries inside the outer list: the first tier, an empty tier ("le"), the second
        // tier, and the number 3 ("i3e") where a tier belongs. The last 'e' closes the outer list.
        const QByteArray announceList = "l" + list(tier1) + "le" + list(tier2) + "i3ee";
        // This torrent has an `announce` address of its own next to the list, so the two have to
        // be weighed against each other.
        const QString both = writeFile(QStringLiteral("trackers.torrent"),
                                       "d8:announce" + bstr("http://announce.example/") + "13:announce-list" + announceList + "4:info" + info + "e");
        // Here the list holds a single wss address, and `announce` has blanks around it. What the
        // link should contain is not written down; transmission-show gives the answer below.
        const QString fallback = writeFile(QStringLiteral("fallback.torrent"),
                                           "d8:announce" + bstr(" http://announce.example/ ") + "13:announce-list" + "l" + list({"wss://x.example"}) + "e" + "4:info" + info + "e");
        for (const QString& torrent : {both, fallback}) {
            const QByteArray expected = transmissionMagnet(torrent);
            QVERIFY2(expected.startsWith("magnet:"), expected);
            const Run run = runTool({QStringLiteral("--full"), torrent});
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, expected + '\n');
        }
    }

    void fullMagnetOfV2_data()
    {
        QTest::addColumn<int>("version");
        // The enum goes through the table as an int and is turned back into a TorrentVersion by
        // the test.
        QTest::newRow("hybrid") << int(TorrentVersion::Hybrid);
        QTest::newRow("v2 only") << int(TorrentVersion::V2Only);
    }
    void fullMagnetOfV2()
    {
        QFETCH(int, version);
        const QStringList trackers{QStringLiteral("http://tr.example/announce"), QStringLiteral("udp://tr2.example:6969")};
        // The version number in the name keeps the two rows' files apart. The blank in the name
        // comes back as %20 in the expected link.
        const test::MadeTorrent made = test::makeTorrent(m_dir.path(), QStringLiteral("v2 %1").arg(version), TorrentVersion(version),
                                                         true, trackers);
        // Both hashes are taken over the same bytes of the info section; only the algorithm
        // differs.
        const QByteArray v1 = QCryptographicHash::hash(made.infoSection, QCryptographicHash::Sha1).toHex();
        const QByteArray v2 = QCryptographicHash::hash(made.infoSection, QCryptographicHash::Sha256).toHex();
        const QByteArray name = "dn=v2%20" + QByteArray::number(version);
        // A tracker's address is one value in the link, so its ':' and '/' are encoded as %3A and
        // %2F. The trackers keep the order of the list.
        const QByteArray tr = "&tr=http%3A%2F%2Ftr.example%2Fannounce&tr=udp%3A%2F%2Ftr2.example%3A6969";
        const bool hybrid = TorrentVersion(version) == TorrentVersion::Hybrid;
        // A hybrid torrent carries both hashes, the version 1 hash first; a torrent of version 2
        // alone has just the SHA-256 one.
        const QByteArray hashes = hybrid ? QByteArray("xt=urn:btih:" + v1 + "&xt=urn:btmh:1220" + v2) : QByteArray("xt=urn:btmh:1220" + v2);
        const QByteArray expected = "magnet:?" + hashes + '&' + name + tr;
        const Run full = runTool({QStringLiteral("--full"), made.path});
        QCOMPARE(full.exitCode, 0);
        QCOMPARE(full.out, expected + '\n');

        const Run plain = runTool({made.path});
        // Without --full there is one hash and neither name nor trackers. For a hybrid torrent
        // that is the version 1 hash.
        QCOMPARE(plain.out, "magnet:?" + (hybrid ? QByteArray("xt=urn:btih:" + v1) : QByteArray("xt=urn:btmh:1220" + v2)) + '\n');
    }

    void torrentInputs()
    {
        const test::MadeTorrent made = test::makeTorrent(m_dir.path(), QStringLiteral("inputs"), TorrentVersion::V1, false);
        const QByteArray magnet = "magnet:?xt=urn:btih:" + QCryptographicHash::hash(made.infoSection, QCryptographicHash::Sha1).toHex();
        // Three files with the same bytes under different names, so all three must give the same
        // magnet link. This one is passed as a plain argument, with no extension to tell what it
        // is.
        const QString noExtension = writeFile(QStringLiteral("no extension"), made.file);
        // Passed with --torrent, which says what the file is, whatever its name.
        const QString hidden = writeFile(QStringLiteral("hidden.bin"), made.file);
        const QString notTorrent = writeFile(QStringLiteral("notes.torrent"), "these are notes\n");
        const QString big = m_dir.filePath(QStringLiteral("big.torrent"));
        {
            // The braces close the file before the program opens it.
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte above 64 MiB, so it is just beyond the limit. It begins as a torrent does,
            // and the message expected below speaks of its size, not of its content.
            QVERIFY(file.write("d4:info") == 7 && file.resize(64 * 1024 * 1024 + 1)); // sparse
        }
        const QString missing = m_dir.filePath(QStringLiteral("missing.torrent"));
        // Eight inputs in one run: three good files, then four that fail, each for a reason of its
        // own, then a link. The folder also tests the spelling of --torrent with '='.
        const Run run = runTool({made.path, noExtension, QStringLiteral("--torrent"), hidden, notTorrent, missing, big,
                                 QStringLiteral("--torrent=") + m_dir.path(), QString::fromLatin1(kQqdl)});
        QCOMPARE(run.exitCode, 1);
        // Each failing file leaves an empty line, so line N of the output still belongs to input
        // N, and the link at the end converts after four failures.
        QCOMPARE(run.lines(), (QList<QByteArray>{magnet, magnet, magnet, {}, {}, {}, {}, kHttp}));
        // Files are reported by path, without an argument number. Only the first four pieces are
        // compared; splitting at the last line end leaves an empty one behind them.
        QCOMPARE(run.err.split('\n').mid(0, 4),
                 (QList<QByteArray>{"zentrap-link: " + notTorrent.toUtf8() + ": not a valid torrent file",
                                    "zentrap-link: " + missing.toUtf8() + ": No such file or directory",
                                    "zentrap-link: " + big.toUtf8() + ": larger than 64 MiB, the largest torrent file read",
                                    "zentrap-link: " + m_dir.path().toUtf8() + ": Is a directory"}));

        // Forms of a torrent's magnet link.
        const Run forms = runTool({QStringLiteral("--to=all"), made.path});
        const Text link(magnet);
        // A magnet link is wrapped like any other address, so --to=all works on a torrent as it
        // does on a link.
        QCOMPARE(forms.out, magnet + '\t' + encodeThunder(link) + '\t' + encodeFlashGet(link) + '\t' + encodeQqdl(link) + '\n');
    }

    // --- output

    void lineBufferedOutputArrivesLineByLine()
    {
        // runTool is no use here because it closes the input before it looks at the output.
        QProcess process;
        process.start(QStringLiteral(ZENTRAP_LINK_PROGRAM), {QStringLiteral("--line-buffered")});
        QVERIFY(process.waitForStarted());
        process.write(kThunder + '\n');
        // The input stays open: the line comes because it is written at once.
        QByteArray out;
        // The macro evaluates its expression again and again while events are handled, so `out`
        // collects the pieces until a whole line is there. The time limit is wide because it
        // matters only when the line never comes.
        QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).contains('\n'), 60000);
        // Exactly one line, as the second link has not been sent yet.
        QCOMPARE(out, kHttp + '\n');
        process.write(kQqdl + '\n');
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(-1));
        // What came before the close and what came after it must together be the two lines, with
        // nothing lost or printed twice.
        QCOMPARE(out + process.readAllStandardOutput(), kHttp + '\n' + kHttp + '\n');
    }

    // A terminal gets every line at once without being asked.
    void terminalOutputIsLineBuffered()
    {
        // Two ends of a pseudo-terminal: the program writes to `terminal` and the test reads what
        // arrives at `master`.
        int master = -1;
        int terminal = -1;
        QVERIFY(::openpty(&master, &terminal, nullptr, nullptr, nullptr) == 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        QProcess process;
        // Runs in the child after the fork and before the program starts, where QProcess has
        // already set up its own pipe; dup2 puts the terminal in that pipe's place. Only calls
        // that are allowed between fork and exec may stand here, and dup2 is one.
        process.setChildProcessModifier([terminal] { ::dup2(terminal, STDOUT_FILENO); });
        process.start(QStringLiteral(ZENTRAP_LINK_PROGRAM), QStringList());
        // The child has its own copy of the terminal by now, so the test can close its descriptor.
        // Closing it before the start would leave dup2 nothing to copy.
        QVERIFY(process.waitForStarted());
        ::close(terminal);
        process.write(kFlashGet + '\n');
        QByteArray seen;
        // Adds whatever has arrived to `seen` and returns everything so far, so it can be called
        // repeatedly. The loop ends when read() returns 0 or -1; the descriptor does not block, so
        // having nothing to read also gives -1 and the waiting is left to the macro below.
        const auto readTerminal = [&] {
            char buffer[4096];
            for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
                seen.append(buffer, got);
            return seen;
        };
        // The input is still open at this point, so the line cannot come from a flush at the
        // program's end.
        QTRY_VERIFY_WITH_TIMEOUT(readTerminal().contains('\n'), 60000);
        QCOMPARE(seen, kHttp + "\r\n"); // the terminal turns LF into CR LF
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(-1));
        QCOMPARE(process.exitCode(), 0);
        ::close(master);
    }

    void writeErrorIsReported()
    {
        // Every write to /dev/full fails with "No space left on device". The link itself converts,
        // so the failure can come from the output alone.
        const Run run = runTool({}, kThunder + '\n', QStringLiteral("/dev/full"));
        // Lost output makes the status 1 even though no input was at fault, so a script can notice
        // that its file is incomplete.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("zentrap-link: standard output: No space left on device\n"));
    }
};

// Runs the private slots as tests under a QCoreApplication, so no display is needed; the event
// handling that the QTRY macros rely on is still there.
QTEST_GUILESS_MAIN(TestLinkTool)
#include "test_linktool.moc"
