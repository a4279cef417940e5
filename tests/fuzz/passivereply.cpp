// The 227 reply to PASV. Any reply is usable only with four address fields and two port
// fields from 0 to 255; a reply written from an address and a port reads back as them.

#include "fuzzcheck.h"
#include "update/ftpaddress.h"

using namespace zentrap;
using namespace zentrap::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Text reply(bytesOf(data, size));
    const update::PassiveReply parsed = update::parsePassiveReply(reply);
    if (parsed.usable) {
        const QList<QByteArray> fields = parsed.address.split('.');
        FUZZ_CHECK(fields.size() == 4);
        for (const QByteArray& field : fields) {
            bool ok = false;
            const int value = field.toInt(&ok);
            FUZZ_CHECK(ok && value >= 0 && value <= 255 && QByteArray::number(value) == field);
        }
    } else {
        // unusable: no address could be read, or it names port 0
        FUZZ_CHECK(parsed.address.isEmpty() || parsed.port == 0);
    }

    if (size < 6)
        return 0;
    const Text written = "227 Entering Passive Mode (" + Text::number(data[0]) + ',' + Text::number(data[1]) + ','
        + Text::number(data[2]) + ',' + Text::number(data[3]) + ',' + Text::number(data[4]) + ','
        + Text::number(data[5]) + ").";
    const update::PassiveReply read = update::parsePassiveReply(written);
    const int port = data[4] * 256 + data[5];
    if (port == 0)
        return 0; // port 0 is no port to connect to
    FUZZ_CHECK(read.usable);
    FUZZ_CHECK(read.address == Text::number(data[0]) + '.' + Text::number(data[1]) + '.' + Text::number(data[2]) + '.'
               + Text::number(data[3]));
    FUZZ_CHECK(read.port == port);
    return 0;
}
