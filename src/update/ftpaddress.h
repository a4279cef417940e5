#pragma once
// The pure parts of the FTP client: the archive address and the passive-mode reply.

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

// "ftp://[user:password@]host[:port]/path", "ftp://" in any letter case. Empty when the address
// is not usable: no "ftp://", no "/" after the host, credentials without ":", a bad port.
std::optional<FtpAddress> parseFtpAddress(const Text& url);

struct PassiveReply {
    bool usable = false;
    Text address; // the four address fields joined with "."
    quint16 port = 0;
};

// Reads the "(h1,h2,h3,h4,p1,p2)" part of a 227 reply. Usable only with exactly six fields,
// each a decimal number from 0 to 255.
PassiveReply parsePassiveReply(const Text& replyText);

} // namespace zentrap::update
