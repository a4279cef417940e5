#pragma once
// minisign's key and signature formats, read and written without any file or tool: the public
// key line that the build names, and the text of a ".minisig" file that the update page
// carries. Parsing is pure; it checks the shape, never a signature (see archivetrust.h).
//
//   public key   base64 of "Ed" | key id (8) | Ed25519 public key (32)
//   signature    "untrusted comment: <free text>"
//                base64 of "ED" or "Ed" | key id (8) | Ed25519 signature (64)
//                "trusted comment: <text>"
//                base64 of the global signature (64) over signature | trusted comment
//
// "ED" signs the BLAKE2b-512 hash of the file, "Ed" (legacy) the file itself.

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <optional>

namespace zentrap::update::minisign {

inline constexpr qsizetype kKeyIdBytes = 8;
inline constexpr qsizetype kPublicKeyBytes = 32;
inline constexpr qsizetype kSignatureBytes = 64;
inline constexpr qsizetype kHashBytes = 64; // BLAKE2b-512
// minisign reads the trusted comment line into a buffer of this size, prefix and line end included.
inline constexpr qsizetype kTrustedCommentLineLimit = 8192;
inline constexpr char kUntrustedPrefix[] = "untrusted comment: ";
inline constexpr char kTrustedPrefix[] = "trusted comment: ";

using KeyId = std::array<unsigned char, kKeyIdBytes>;
using Hash = std::array<unsigned char, kHashBytes>;

struct PublicKey {
    KeyId keyId{};
    std::array<unsigned char, kPublicKeyBytes> key{};
};

struct Signature {
    enum class Algorithm { Prehashed, Legacy };
    Algorithm algorithm = Algorithm::Prehashed;
    KeyId keyId{};
    std::array<unsigned char, kSignatureBytes> signature{};
    QByteArray untrustedComment; // without its prefix
    QByteArray trustedComment;   // without its prefix and line end: the bytes the global signature covers
    std::array<unsigned char, kSignatureBytes> globalSignature{};
};

// The base64 line of a minisign.pub file; blanks and line ends around it are allowed. Empty when it is not
// one: not base64, not 42 bytes, not "Ed".
std::optional<PublicKey> parsePublicKey(QByteArrayView line);
QByteArray formatPublicKey(const PublicKey& key);

// What a signature text turned out to be.
enum class SignatureShape { Usable, Missing, Malformed };

struct ParsedSignature {
    SignatureShape shape = SignatureShape::Missing;
    Signature signature; // meaningful when Usable
};

// The text of a .minisig file, as a page carries it: lines end in LF or CR LF, empty lines
// before and after the four lines are allowed. Missing when the text holds nothing but blanks.
// Anything else that is not exactly the four lines (a wrong prefix, base64 that does not give
// the right number of bytes, an unknown algorithm, a trusted comment longer than minisign
// reads, more lines) is Malformed. Both algorithms parse; refusing the legacy one is the
// verifier's business.
ParsedSignature parseSignature(QByteArrayView text);
// The four lines, each ending in LF, as minisign writes them.
QByteArray formatSignature(const Signature& signature);

// The key id as minisign shows it: the 8 bytes read as a little-endian number, in upper-case
// hexadecimal without leading zeros.
QByteArray keyIdText(const KeyId& keyId);

// True when one of the comment's words (separated by blanks: spaces or tabs) is exactly
// "zentrap-version:" followed by `version`.
bool commentNamesVersion(QByteArrayView trustedComment, QByteArrayView version);

} // namespace zentrap::update::minisign
