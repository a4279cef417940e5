// minisign's public key line and signature text as the update page and the build's key setting
// give them, and the verdict on them. The input is three parts cut at zero bytes: the key line,
// the signature text, the published version. What parses writes back to what parses the same;
// the verdict follows the parse; the version word is found wherever it stands.

#include "fuzzcheck.h"
#include "update/archivetrust.h"
#include "update/minisign.h"

using namespace zentrap;
using namespace zentrap::fuzz;
namespace ms = zentrap::update::minisign;

namespace {

bool onlyBlanks(const QByteArray& text)
{
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

bool sameSignature(const ms::Signature& a, const ms::Signature& b)
{
    return a.algorithm == b.algorithm && a.keyId == b.keyId && a.signature == b.signature
        && a.untrustedComment == b.untrustedComment && a.trustedComment == b.trustedComment
        && a.globalSignature == b.globalSignature;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 3);
    const QByteArray& keyLine = parts[0];
    const QByteArray& signatureText = parts[1];
    const QByteArray& version = parts[2];

    const std::optional<ms::PublicKey> key = ms::parsePublicKey(keyLine);
    if (key) {
        const std::optional<ms::PublicKey> again = ms::parsePublicKey(ms::formatPublicKey(*key));
        FUZZ_CHECK(again && again->keyId == key->keyId && again->key == key->key);
        FUZZ_CHECK(ms::keyIdText(key->keyId).size() <= 16);
    }

    const ms::ParsedSignature parsed = ms::parseSignature(signatureText);
    FUZZ_CHECK((parsed.shape == ms::SignatureShape::Missing) == onlyBlanks(signatureText));
    if (parsed.shape == ms::SignatureShape::Usable) {
        const ms::Signature& signature = parsed.signature;
        FUZZ_CHECK(!signature.trustedComment.contains('\n') && !signature.trustedComment.contains('\0'));
        FUZZ_CHECK(!signature.untrustedComment.contains('\n'));
        const ms::ParsedSignature again = ms::parseSignature(ms::formatSignature(signature));
        FUZZ_CHECK(again.shape == ms::SignatureShape::Usable && sameSignature(again.signature, signature));
    }

    // The verdict on a hash of zeros: it follows the parse, and nothing is trusted by accident
    // of the input's shape alone.
    update::ArchiveTrust trust{.publicKey = Text(keyLine), .version = Text(version), .signature = Text(signatureText)};
    const update::ArchiveVerdict verdict = update::verifyArchive(trust, ms::Hash{});
    if (!key)
        FUZZ_CHECK(verdict == update::ArchiveVerdict::UnusableKey);
    else if (parsed.shape == ms::SignatureShape::Missing)
        FUZZ_CHECK(verdict == update::ArchiveVerdict::NoSignature);
    else if (parsed.shape == ms::SignatureShape::Malformed)
        FUZZ_CHECK(verdict == update::ArchiveVerdict::MalformedSignature);
    else if (parsed.signature.algorithm == ms::Signature::Algorithm::Legacy)
        FUZZ_CHECK(verdict == update::ArchiveVerdict::LegacySignature);
    else if (parsed.signature.keyId != key->keyId)
        FUZZ_CHECK(verdict == update::ArchiveVerdict::UnknownKey);
    FUZZ_CHECK(!update::verdictDescription(trust, verdict).isEmpty());

    // The version word is found among any other words, and only as a whole word.
    if (!version.isEmpty() && !version.contains(' ') && !version.contains('\t')) {
        FUZZ_CHECK(ms::commentNamesVersion(QByteArray("timestamp:1 zentrap-version:" + version + "\tfile:x"), version));
        FUZZ_CHECK(!ms::commentNamesVersion(QByteArray("zentrap-version:" + version + "x"), version));
    }
    return 0;
}
