/*
 * Decides whether a finished archive is accepted, and words that decision for the log.
 * verifyArchive parses the key and the signature, then goes from cheap checks of form and key id
 * to the two Ed25519 verifications, and compares the version last; the first check that fails
 * gives the verdict. verdictDescription parses the same texts again for its details, so it needs
 * the same ArchiveTrust that produced the verdict.
 */
#include "update/archivetrust.h"

#include "core/encodings.h"
#include "update/cryptoinit.h"

#include <sodium.h>

namespace zentrap::update {

using minisign::Signature;

ArchiveVerdict verifyArchive(const ArchiveTrust& trust, const minisign::Hash& archiveHash)
{
    const std::optional<minisign::PublicKey> key = minisign::parsePublicKey(trust.publicKey);
    // A libsodium that cannot start shares the verdict of a bad key: either way no signature can
    // be checked.
    if (!key || !cryptoReady())
        return ArchiveVerdict::UnusableKey;
    const minisign::ParsedSignature parsed = minisign::parseSignature(trust.signature);
    if (parsed.shape == minisign::SignatureShape::Missing)
        return ArchiveVerdict::NoSignature;
    if (parsed.shape == minisign::SignatureShape::Malformed)
        return ArchiveVerdict::MalformedSignature;
    const Signature& signature = parsed.signature;
    // A legacy signature covers the archive's own bytes, and only their hash is at hand here, so
    // it could not be verified below.
    if (signature.algorithm == Signature::Algorithm::Legacy)
        return ArchiveVerdict::LegacySignature;
    // The key id is only a label that tells a different key from a damaged archive; the proof is
    // in the verifications that follow.
    if (signature.keyId != key->keyId)
        return ArchiveVerdict::UnknownKey;
    // The signed message is the hash itself, so archiveHash has to cover the complete archive,
    // including a part kept from an earlier attempt.
    if (crypto_sign_verify_detached(signature.signature.data(), archiveHash.data(), archiveHash.size(),
                                    key->key.data())
        != 0)
        return ArchiveVerdict::WrongSignature;
    // The global signature covers the file's signature and the trusted comment together, so a
    // comment cannot be moved from one signature to another.
    const QByteArray covered =
        QByteArray(reinterpret_cast<const char*>(signature.signature.data()), qsizetype(signature.signature.size()))
        + signature.trustedComment;
    // This has to pass before the comment is searched for a version, because until then nothing
    // ties its text to the key.
    if (crypto_sign_verify_detached(signature.globalSignature.data(),
                                    reinterpret_cast<const unsigned char*>(covered.constData()),
                                    std::size_t(covered.size()), key->key.data())
        != 0)
        return ArchiveVerdict::WrongTrustedComment;
    // minisign takes the comment from the command line, so a publisher writes it in UTF-8 (or,
    // in a Chinese locale of old, in GBK); the page's version is GBK text.
    if (!minisign::commentNamesVersion(signature.trustedComment, gbkToUtf8(trust.version))
        && !minisign::commentNamesVersion(signature.trustedComment, trust.version))
        return ArchiveVerdict::WrongVersion;
    // Either spelling of the version was enough to get here. A plain ASCII version such as 1.2 has
    // the same bytes in GBK and UTF-8, so the two comparisons differ only for other characters.
    return ArchiveVerdict::Trusted;
}

QByteArray verdictDescription(const ArchiveTrust& trust, ArchiveVerdict verdict)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a verdict is added.
    switch (verdict) {
    case ArchiveVerdict::Trusted:
        return "the signature verifies";
    case ArchiveVerdict::UnusableKey:
        return "the build's public key is not a minisign public key";
    case ArchiveVerdict::NoSignature:
        return "the update page carries no signature";
    case ArchiveVerdict::MalformedSignature:
        return "the signature on the update page is malformed";
    case ArchiveVerdict::LegacySignature:
        return "the signature is in minisign's legacy format (\"Ed\"), which is not accepted";
    case ArchiveVerdict::UnknownKey: {
        // The verdict carries no key ids, so both are parsed again; the "?" keeps the optional
        // from being read when it is empty.
        const std::optional<minisign::PublicKey> key = minisign::parsePublicKey(trust.publicKey);
        const minisign::ParsedSignature parsed = minisign::parseSignature(trust.signature);
        return "the signature's key id " + minisign::keyIdText(parsed.signature.keyId)
            + " is not the build's key id " + (key ? minisign::keyIdText(key->keyId) : QByteArray("?"));
    }
    case ArchiveVerdict::WrongSignature:
        return "the signature does not match the archive";
    case ArchiveVerdict::WrongTrustedComment:
        return "the global signature does not match the trusted comment";
    case ArchiveVerdict::WrongVersion:
        return "the trusted comment \"" + minisign::parseSignature(trust.signature).signature.trustedComment
            + "\" does not name zentrap-version:" + gbkToUtf8(trust.version);
    // verifyArchive does not return this one: it describes a failure to compute the hash that
    // verifyArchive would need.
    case ArchiveVerdict::Unreadable:
        return "the part of the archive kept from before could not be read back";
    }
    return {};
}

} // namespace zentrap::update
