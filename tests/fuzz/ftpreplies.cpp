// The FTP session's reply framing and the SIZE reply. The input is a small header, then the
// bytes a server sends:
//   byte 0    bit 0: a small limit (from byte 1) instead of the default 64 KiB
//             bit 1: replies are taken only at the end, so whole replies pile up in the reader
//             bits 2-7: how many chunk sizes follow byte 1 (none: everything in one chunk)
//   byte 1    the small limit, in steps of 16 bytes
//   then      the chunk sizes, one byte each (1 to 256), used in turn
//   the rest  the server's bytes, fed to the reader in chunks of those sizes.
// Replies come out whole and in order however the bytes were cut, exactly as a plain model of
// the framing (lines, "xyz-" ... "xyz ") cuts them; a reply's code is its first three
// characters; the reader never holds more than its limit; what was taken plus what is held is
// what was fed; an overflowed reader holds nothing and takes nothing until clear(). A SIZE
// reply is never negative, and "213 <n>" reads back as n.

#include "fuzzcheck.h"
#include "update/ftpaddress.h"
#include "update/ftpreplyreader.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>

using namespace zentrap;
using namespace zentrap::fuzz;
using update::FtpReply;
using update::FtpReplyReader;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The replies in `stream`, framed line by line: "xyz-" opens a reply that the first later
// line starting "xyz" and then a blank or its line end closes; any other line is a reply of
// its own. What follows the last line end is not a reply yet.
std::deque<QByteArray> modelReplies(const QByteArray& stream)
{
    std::deque<QByteArray> replies;
    QByteArray open;
    QByteArray code;
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = stream.indexOf('\n', from);
        if (end < 0)
            break;
        const QByteArray line = stream.mid(from, end + 1 - from);
        from = end + 1;
        if (code.isEmpty()) {
            if (line.size() >= 4 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]) && line[3] == '-') {
                code = line.left(3);
                open = line;
                continue;
            }
            replies.push_back(line);
            continue;
        }
        open += line;
        if (line.startsWith(code) && (line[3] == ' ' || line[3] == '\r' || line[3] == '\n')) {
            replies.push_back(open);
            open.clear();
            code.clear();
        }
    }
    return replies;
}

void checkReply(const FtpReply& reply, std::deque<QByteArray>& expected)
{
    FUZZ_CHECK(!expected.empty());
    FUZZ_CHECK(reply.text == expected.front());
    expected.pop_front();
    FUZZ_CHECK(reply.text.endsWith('\n'));
    FUZZ_CHECK(reply.code == textOf(reply.text.left(3)));
    FUZZ_CHECK(update::remoteSizeFromReply(Text(reply.text)) >= 0);
}

void checkSizeReadsBack(const QByteArray& input)
{
    if (input.size() < 8)
        return;
    quint64 bits = 0;
    std::memcpy(&bits, input.constData(), sizeof bits);
    const qint64 size = qint64(bits & quint64(std::numeric_limits<qint64>::max()));
    if (size <= 0)
        return;
    FUZZ_CHECK(update::remoteSizeFromReply("213 " + Text::number(size)) == size);
    FUZZ_CHECK(update::remoteSizeFromReply("213 " + Text::number(size) + "\r\n") == size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = bytesOf(data, size);
    FUZZ_CHECK(update::remoteSizeFromReply(Text(input)) >= 0);
    checkSizeReadsBack(input);
    if (size < 2)
        return 0;

    const bool smallLimit = data[0] & 1;
    const bool takeAtEnd = data[0] & 2;
    const qsizetype sizeCount = std::min<qsizetype>(data[0] >> 2, qsizetype(size) - 2);
    const qsizetype limit = smallLimit ? 16 * qsizetype(data[1]) : FtpReplyReader::kDefaultLimit;
    QList<qsizetype> chunkSizes;
    for (qsizetype i = 0; i < sizeCount; ++i)
        chunkSizes.append(qsizetype(data[2 + i]) + 1);
    const QByteArray stream = input.mid(2 + sizeCount);
    std::deque<QByteArray> expected = modelReplies(stream);

    FtpReplyReader reader(limit);
    qsizetype fed = 0;
    qsizetype taken = 0;
    bool overflowed = false;
    qsizetype checkedQueued = 0;
    for (qsizetype at = 0, turn = 0; at < stream.size(); ++turn) {
        const qsizetype length = chunkSizes.isEmpty() ? stream.size() : chunkSizes[turn % chunkSizes.size()];
        const QByteArrayView chunk = QByteArrayView(stream).sliced(at, std::min(length, stream.size() - at));
        at += chunk.size();
        const qsizetype heldBefore = reader.heldBytes();
        if (!reader.append(chunk)) {
            // Refused only when the chunk did not fit; from then on the reader is empty.
            FUZZ_CHECK(chunk.size() > limit - heldBefore);
            overflowed = true;
            break;
        }
        fed += chunk.size();
        FUZZ_CHECK(!reader.overflowed());
        FUZZ_CHECK(reader.heldBytes() <= limit);
        // Queued replies are the model's next ones, in order. Only the newly queued are
        // compared: those queued before cannot have changed, and comparing all of them after
        // every chunk made a pile of small replies quadratic in this check alone.
        FUZZ_CHECK(reader.queuedReplies() <= qsizetype(expected.size()));
        for (qsizetype i = checkedQueued; i < reader.queuedReplies(); ++i)
            FUZZ_CHECK(reader.queuedReply(i).text == expected[size_t(i)]);
        checkedQueued = reader.queuedReplies();
        if (!takeAtEnd) {
            while (reader.hasReply()) {
                const FtpReply reply = reader.takeReply();
                taken += reply.text.size();
                checkReply(reply, expected);
            }
            checkedQueued = 0;
        }
        FUZZ_CHECK(taken + reader.heldBytes() == fed);
    }

    if (overflowed) {
        FUZZ_CHECK(reader.overflowed());
        FUZZ_CHECK(reader.heldBytes() == 0 && !reader.hasReply() && reader.queuedReplies() == 0);
        FUZZ_CHECK(reader.takeReply().text.isEmpty());
        FUZZ_CHECK(!reader.append("200 OK\r\n") && reader.heldBytes() == 0);
        // A new connection starts from nothing.
        reader.clear();
        FUZZ_CHECK(!reader.overflowed() && reader.heldBytes() == 0);
        if (limit >= 8) {
            FUZZ_CHECK(reader.append("200 OK\r\n"));
            const FtpReply reply = reader.takeReply();
            FUZZ_CHECK(reply.code == "200" && reply.text == "200 OK\r\n");
        }
        return 0;
    }

    // Everything fitted: every whole reply came out, and what is held is the unfinished rest.
    while (reader.hasReply()) {
        const FtpReply reply = reader.takeReply();
        taken += reply.text.size();
        checkReply(reply, expected);
    }
    FUZZ_CHECK(expected.empty());
    FUZZ_CHECK(taken + reader.heldBytes() == stream.size());
    FUZZ_CHECK(reader.takeReply().text.isEmpty());
    return 0;
}
