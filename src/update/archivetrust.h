#pragma once
// Whether a downloaded archive may replace the old one: its minisign signature from the update
// page, checked against the build's public key and bound to the version the page published.

#include "core/text.h"
#include "update/minisign.h"

#include <zentrap/settings.h>

#include <QMetaType>

namespace zentrap::update {

// What the update window needs to trust an archive, gathered at start-up.
struct ArchiveTrust {
    Text publicKey = settings::updatePublicKey; // minisign public key line; empty: no check at all
    Text version;                               // the published version text (GBK)
    Text signature;                             // the .minisig text from the update page; empty: none

    bool checksArchives() const { return !publicKey.isEmpty(); }
};

// The verdict on a complete archive, in the order the checks run. Every verdict but Trusted
// refuses it.
enum class ArchiveVerdict {
    Trusted,
    UnusableKey,         // the build's key is no minisign public key
    NoSignature,         // the update page carried none
    MalformedSignature,  // not the four lines of a .minisig file
    LegacySignature,     // "Ed": minisign's old format over the whole file, not its hash
    UnknownKey,          // signed with another key than the build's
    WrongSignature,      // the archive is not the one that was signed
    WrongTrustedComment, // the trusted comment is not the one that was signed
    WrongVersion,        // signed for another version than the one published
    Unreadable,          // the part kept from before could not be read back to hash it
};

// The verdict on an archive whose BLAKE2b-512 hash is `archiveHash`. Only for a trust that
// checks archives.
ArchiveVerdict verifyArchive(const ArchiveTrust& trust, const minisign::Hash& archiveHash);

// For the developer log: what the verdict means, in English, with the key ids where they differ.
QByteArray verdictDescription(const ArchiveTrust& trust, ArchiveVerdict verdict);

} // namespace zentrap::update

Q_DECLARE_METATYPE(zentrap::update::ArchiveVerdict)
