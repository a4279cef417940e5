#pragma once
// How the demo services sign what they publish: minisign's prehashed signature ("ED") of the
// archive with the demo's own key pair (demo/demo-minisign.key, no password, for the demo only),
// in the text of a .minisig file, as `minisign -S` writes it.

#include "update/minisign.h"

#include <QByteArray>

#include <optional>

namespace zentrap::demo {

struct SecretKey {
    update::minisign::KeyId keyId{};
    std::array<unsigned char, 64> key{}; // libsodium's Ed25519 secret key: seed and public key
};

// The base64 line of a minisign secret key file that has no password; empty when it is not one
// (not base64 of 158 bytes, another algorithm, encrypted, or its halves disagree).
std::optional<SecretKey> parseUnencryptedSecretKey(QByteArrayView line);
// The demo's own key.
const SecretKey& demoSecretKey();
update::minisign::PublicKey publicKeyOf(const SecretKey& key);

// The .minisig text of `file` with that trusted comment.
QByteArray signFile(const SecretKey& key, const QByteArray& file, const QByteArray& trustedComment);
// The trusted comment the demo gives a release: "zentrap-version:<version> file:Zentrap.rar".
QByteArray releaseTrustedComment(const QString& version);

} // namespace zentrap::demo
