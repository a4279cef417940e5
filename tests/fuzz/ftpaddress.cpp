// The FTP address of the update archive. Any text gives an address with a port from 1 to
// 65535 and a path starting with "/", or none; a plain address written from its parts reads
// back as those parts.

#include "fuzzcheck.h"
#include "update/ftpaddress.h"

using namespace zentrap;
using namespace zentrap::fuzz;

namespace {

// Letters, digits, "." and "-" only: a host or a user name as the update window shows them.
Text plain(const QByteArray& part)
{
    Text out;
    for (const char c : part)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')
            out += c;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Text input(bytesOf(data, size));
    if (const std::optional<update::FtpAddress> address = update::parseFtpAddress(input)) {
        FUZZ_CHECK(address->port >= 1);
        FUZZ_CHECK(address->remotePath.startsWith('/'));
        FUZZ_CHECK(!address->host.contains('/'));
        FUZZ_CHECK(address->hasCredentials || (address->userName.isEmpty() && address->password.isEmpty()));
    }

    const QList<QByteArray> parts = partsOf(input, 5);
    const Text host = plain(parts[0]);
    const Text user = plain(parts[1]);
    const Text password = user.isEmpty() ? Text() : plain(parts[2]);
    const Text path = textOf(parts[3]);
    const int port = parts[4].isEmpty() ? 0 : 1 + (static_cast<unsigned char>(parts[4][0]) << 8 | parts[4].size()) % 65535;
    if (host.isEmpty())
        return 0;
    Text url = "ftp://";
    if (!user.isEmpty())
        url += user + ':' + password + '@';
    url += host;
    if (port != 0)
        url += ':' + Text::number(port);
    url += '/' + path;
    const std::optional<update::FtpAddress> parsed = update::parseFtpAddress(url);
    FUZZ_CHECK(parsed);
    FUZZ_CHECK(parsed->host == host);
    FUZZ_CHECK(parsed->port == (port == 0 ? 21 : port));
    FUZZ_CHECK(parsed->remotePath == Text('/' + path));
    FUZZ_CHECK(parsed->hasCredentials == !user.isEmpty());
    FUZZ_CHECK(parsed->userName == user && parsed->password == password);
    return 0;
}
