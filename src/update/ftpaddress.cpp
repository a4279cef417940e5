/*
 * Turns FTP text into checked values without touching the network or keeping state. Each parser
 * stops at the first thing it cannot accept and reports that in its result: an empty optional, or
 * a PassiveReply whose usable flag is still false.
 */
#include "update/ftpaddress.h"

#include <QList>

namespace zentrap::update {
namespace {

std::optional<int> byteField(const Text& field)
{
    const Text digits = field.trimmed();
    if (digits.isEmpty() || digits.size() > 3)
        return std::nullopt;
    // toInt() alone would also take a sign, as in "+5". With at most three digits the value cannot
    // exceed 999, so it cannot overflow.
    for (const char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int value = digits.toInt();
    if (value > 255)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<FtpAddress> parseFtpAddress(const Text& url)
{
    static const Text scheme = "ftp://";
    // Only an address that is an FTP address: "http://a/?u=ftp://b/x" names no FTP host.
    if (!url.left(scheme.size()).toLower().startsWith(scheme))
        return std::nullopt;
    const qsizetype hostAt = scheme.size();
    const qsizetype slashAt = url.indexOf('/', hostAt);
    if (slashAt < 0)
        return std::nullopt;

    FtpAddress address;
    Text host = url.mid(hostAt, slashAt - hostAt);
    address.remotePath = "/" + url.mid(slashAt + 1);

    const qsizetype atAt = host.indexOf('@');
    if (atAt >= 0) {
        const Text credentials = host.left(atAt);
        host = host.mid(atAt + 1);
        // The first colon ends the user name, so a password may contain more of them.
        const qsizetype colonAt = credentials.indexOf(':');
        if (colonAt < 0)
            return std::nullopt;
        address.hasCredentials = true;
        address.userName = credentials.left(colonAt);
        address.password = credentials.mid(colonAt + 1);
    }

    // Credentials must be gone by now, or the colon in "u:p@h" would be taken for the start of a
    // port.
    const qsizetype portAt = host.lastIndexOf(':');
    if (portAt >= 0) {
        bool ok = false;
        const uint port = host.mid(portAt + 1).toUInt(&ok);
        // A colon with nothing after it fails here too; it does not fall back to 21. The range
        // check keeps the cast below from cutting the value.
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        address.port = static_cast<quint16>(port);
        host = host.left(portAt);
    }
    if (host.isEmpty())
        return std::nullopt;
    address.host = host;
    return address;
}

PassiveReply parsePassiveReply(const Text& replyText)
{
    PassiveReply reply;
    const qsizetype open = replyText.indexOf('(');
    if (open < 0)
        return reply;
    const qsizetype close = replyText.indexOf(')', open + 1);
    if (close < 0)
        return reply;
    const QList<QByteArray> fields = replyText.mid(open + 1, close - open - 1).split(',');
    if (fields.size() != 6)
        return reply;
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        const std::optional<int> value = byteField(Text(fields[i]));
        if (!value)
            return reply;
        numbers[i] = *value;
    }
    // Rebuilding the address from numbers drops blanks and leading zeros: "010" becomes "10".
    reply.address = Text::number(numbers[0]) + '.' + Text::number(numbers[1]) + '.' + Text::number(numbers[2]) + '.'
                    + Text::number(numbers[3]);
    // The high byte comes first: 77,18 gives 77 * 256 + 18 = 19730. The largest pair, 255,255,
    // gives 65535 and still fits.
    reply.port = static_cast<quint16>(numbers[4] * 256 + numbers[5]);
    // Nothing listens on port 0.
    reply.usable = reply.port != 0;
    return reply;
}

std::optional<qint64> sizeFromReply(const Text& replyText)
{
    bool ok = false;
    // For "213 1024" and its line end, the trimmed rest is "1024". The code is not looked at, so
    // the caller must already know that this is a 213 reply.
    const qint64 size = replyText.mid(4).trimmed().toLongLong(&ok);
    if (!ok || size < 0)
        return std::nullopt;
    return size;
}

// An empty remote file also gives 0; sizeFromReply tells the two apart.
qint64 remoteSizeFromReply(const Text& replyText) { return sizeFromReply(replyText).value_or(0); }

} // namespace zentrap::update
