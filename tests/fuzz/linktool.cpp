// zentrap-link's line handling: a stream of any bytes, read in pieces of any size through the
// bounded line reader and converted line by line. One output line per line that is not blank
// (too long ones included), in order; every output line valid UTF-8 without control characters
// unless --raw; --to all lines of four fields; every --json line one object with the seven
// members. The first input byte picks the options and the size of the pieces.

#include "fuzzcheck.h"
#include "linktool/converter.h"
#include "linktool/linereader.h"
#include "linktool/output.h"
#include "linktool/text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUtf8StringView>

#include <algorithm>
#include <cstring>

using namespace zentrap;
using namespace zentrap::linktool;

namespace {

constexpr qsizetype kMaxLine = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    ConversionOptions options;
    options.form = Form(flags % 5);
    options.json = flags & 0x08;
    options.raw = !options.json && (flags & 0x10);
    const qsizetype chunk = 1 + (flags >> 5) * 7;
    const QByteArray stream = fuzz::bytesOf(data + 1, size - 1);

    QByteArray written;
    Output output([&written](const char* bytes, qsizetype count) {
        written.append(bytes, count);
        return count;
    }, (flags & 0x20) != 0);
    Converter converter(options, output);
    qsizetype at = 0;
    LineReader reader(
        [&](char* buffer, qsizetype capacity) {
            const qsizetype count = std::min({chunk, capacity, stream.size() - at});
            std::memcpy(buffer, stream.constData() + at, std::size_t(count));
            at += count;
            return count;
        },
        kMaxLine, 0);
    LineReader::Line line;
    qint64 lastNumber = 0;
    qsizetype expectedLines = 0;
    while (reader.next(line)) {
        FUZZ_CHECK(line.number == ++lastNumber);
        if (line.tooLong) {
            converter.writeFailure(std::nullopt, "too long");
            ++expectedLines;
            continue;
        }
        FUZZ_CHECK(line.text.size() <= kMaxLine && !line.text.contains('\n'));
        const QByteArrayView link = stripBlanks(line.text);
        if (link.isEmpty())
            continue;
        FUZZ_CHECK(line.text.contains(link));
        converter.convertLink(link);
        ++expectedLines;
    }
    FUZZ_CHECK(output.flush());
    FUZZ_CHECK(at == stream.size());
    // As many lines as the stream has line ends, plus one for a last line without its end.
    FUZZ_CHECK(lastNumber == stream.count('\n') + (stream.isEmpty() || stream.endsWith('\n') ? 0 : 1));

    QList<QByteArray> lines = written.split('\n');
    FUZZ_CHECK(lines.takeLast().isEmpty()); // every line ended
    if (options.raw)
        return 0;
    FUZZ_CHECK(lines.size() == expectedLines);
    for (const QByteArray& out : lines) {
        FUZZ_CHECK(QUtf8StringView(out).isValidUtf8());
        if (options.json) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(out, &error);
            FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject());
            FUZZ_CHECK(document.object().size() == 7);
            continue;
        }
        const qsizetype tabs = out.count('\t');
        FUZZ_CHECK(tabs == (options.form == Form::All && !out.isEmpty() ? 3 : 0));
        FUZZ_CHECK(std::none_of(out.begin(), out.end(), [](char c) {
            return c != '\t' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F);
        }));
    }
    return 0;
}
