#pragma once
// The pure parts of the FTP client: the archive address, the passive-mode and the size reply.

#include "core/text.h"

#include <QtGlobal>

#include <optional>

namespace zentrap::update {

struct FtpAddress {
    Text host;
    quint16 port = 21;
    Text remotePath; // "/" + everything after the host's "/"
    bool hasCredentials = false;
    Text userName;
    Text password;
};

// "ftp://[user:password@]host[:port]/path", "ftp://" in any letter case at the very start.
// Empty when the address is not usable: not starting with "ftp://", no "/" after the host,
// credentials without ":", an empty host, a bad port.
std::optional<FtpAddress> parseFtpAddress(const Text& url);

struct PassiveReply {
    bool usable = false;
    Text address; // the four address fields joined with "."
    quint16 port = 0;
};

// Reads the "(h1,h2,h3,h4,p1,p2)" part of a 227 reply. Usable only with exactly six fields,
// each a decimal number from 0 to 255, naming a port other than 0.
PassiveReply parsePassiveReply(const Text& replyText);

// The file size a 213 reply gives: the number after its first four characters, blanks
// trimmed. Nothing when it is not a number, negative or too large: the size is unknown.
std::optional<qint64> sizeFromReply(const Text& replyText);
// The same for the display: 0 stands for unknown.
qint64 remoteSizeFromReply(const Text& replyText);

} // namespace zentrap::update
