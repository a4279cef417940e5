#include "signing.h"

#include "demokey.h"

#include <sodium.h>

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zentrap::demo {
namespace {

// minisign's secret key: "Ed", key derivation "\0\0" (none), checksum "B2", salt (32), ops and
// memory limits (8 each), then the key id (8), the secret key (64) and a checksum (32), which
// a key derivation would have encrypted.
constexpr std::size_t kSecretKeyFileBytes = 2 + 2 + 2 + 32 + 8 + 8 + 8 + 64 + 32;
constexpr std::size_t kKeyIdOffset = 2 + 2 + 2 + 32 + 8 + 8;

} // namespace

std::optional<SecretKey> parseUnencryptedSecretKey(QByteArrayView line)
{
    if (sodium_init() < 0)
        return std::nullopt;
    const QByteArray text = line.toByteArray().trimmed();
    std::array<unsigned char, kSecretKeyFileBytes> raw{};
    std::size_t decoded = 0;
    if (sodium_base642bin(raw.data(), raw.size(), text.constData(), std::size_t(text.size()), nullptr, &decoded,
                          nullptr, sodium_base64_VARIANT_ORIGINAL)
            != 0
        || decoded != raw.size() || std::memcmp(raw.data(), "Ed\0\0B2", 6) != 0)
        return std::nullopt;
    SecretKey key;
    std::memcpy(key.keyId.data(), raw.data() + kKeyIdOffset, key.keyId.size());
    std::memcpy(key.key.data(), raw.data() + kKeyIdOffset + key.keyId.size(), key.key.size());
    // The second half of the secret key is the public key that its seed gives.
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> derived{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> check{};
    crypto_sign_seed_keypair(derived.data(), check.data(), key.key.data());
    if (check != key.key)
        return std::nullopt;
    return key;
}

const SecretKey& demoSecretKey()
{
    static const SecretKey key = [] {
        const std::optional<SecretKey> parsed = parseUnencryptedSecretKey(kDemoSecretKeyLine);
        if (!parsed) {
            std::fprintf(stderr, "zentrap_demo: demo/demo-minisign.key holds no usable key\n");
            std::abort();
        }
        return *parsed;
    }();
    return key;
}

update::minisign::PublicKey publicKeyOf(const SecretKey& key)
{
    update::minisign::PublicKey publicKey;
    publicKey.keyId = key.keyId;
    crypto_sign_ed25519_sk_to_pk(publicKey.key.data(), key.key.data());
    return publicKey;
}

QByteArray signFile(const SecretKey& key, const QByteArray& file, const QByteArray& trustedComment)
{
    using update::minisign::Signature;
    Signature signature;
    signature.algorithm = Signature::Algorithm::Prehashed;
    signature.keyId = key.keyId;
    update::minisign::Hash hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(file.constData()),
                       quint64(file.size()), nullptr, 0);
    crypto_sign_detached(signature.signature.data(), nullptr, hash.data(), hash.size(), key.key.data());
    const QByteArray covered =
        QByteArray(reinterpret_cast<const char*>(signature.signature.data()), qsizetype(signature.signature.size()))
        + trustedComment;
    crypto_sign_detached(signature.globalSignature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(covered.constData()), quint64(covered.size()),
                         key.key.data());
    signature.untrustedComment = "signature from the Zentrap demo key (demo services only)";
    signature.trustedComment = trustedComment;
    return update::minisign::formatSignature(signature);
}

QByteArray releaseTrustedComment(const QString& version)
{
    return "zentrap-version:" + version.toUtf8() + " file:Zentrap.rar";
}

} // namespace zentrap::demo
