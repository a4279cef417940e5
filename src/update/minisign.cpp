/*
 * Converts keys and signatures between minisign's text formats and plain structs, and reads a
 * version out of a trusted comment. Both parsers send their base64 through decodeExactly, where
 * the array passed in sets the only accepted length, then cut the raw bytes into two algorithm
 * letters, key id, and key or signature. The formatters build the same layout and go through
 * encode. Lines are handled as views into the caller's text until the final copy into the result.
 */
#include "update/minisign.h"

#include "update/cryptoinit.h"

#include <sodium.h>

#include <QList>

#include <algorithm>
#include <cstring>

namespace zentrap::update::minisign {
namespace {

constexpr char kKeyAlgorithm[] = "Ed";
// Differs from the legacy mark only in letter case, so comparisons must stay case-sensitive.
constexpr char kPrehashedAlgorithm[] = "ED";
constexpr char kLegacyAlgorithm[] = "Ed";
// minisign reads the untrusted comment line into a buffer of this size.
constexpr qsizetype kUntrustedCommentLineLimit = 1024;

// Strict base64 with padding, as minisign writes and reads it: exactly `size` bytes or nothing.
template <std::size_t N>
bool decodeExactly(QByteArrayView text, std::array<unsigned char, N>& out)
{
    if (!cryptoReady() || text.isEmpty())
        return false;
    std::size_t decoded = 0;
    const char* end = nullptr;
    // The null ignore list makes decoding stop at a foreign character, blanks and line ends
    // included, which is why callers trim first.
    if (sodium_base642bin(out.data(), out.size(), text.data(), std::size_t(text.size()), nullptr, &decoded, &end,
                          sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return false;
    // With an end pointer passed, sodium reports success even when it stops early at a foreign
    // character. Only the position check catches text left over behind valid base64; the count
    // check catches input that is too short.
    return decoded == N && end == text.data() + text.size();
}

QByteArray encode(const unsigned char* bytes, std::size_t size)
{
    // The macro's length includes a terminating zero: 42 bytes need 56 characters, so 57 are
    // reserved.
    QByteArray text(qsizetype(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL)), '\0');
    sodium_bin2base64(text.data(), std::size_t(text.size()), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.chop(1); // the terminating zero
    return text;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBlankOrLineEnd(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

// The result points into the caller's bytes and is valid only as long as they are.
QByteArrayView trimmedBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && isBlankOrLineEnd(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlankOrLineEnd(text.back()))
        text.chop(1);
    return text;
}

// Lines without their LF and without trailing CRs, as minisign's own trimming leaves them.
QList<QByteArrayView> linesOf(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    // Start may equal the size, so text after the last LF counts as a line even when empty: "a\n"
    // gives "a" and "". parseSignature drops such empty lines at both ends.
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        while (!line.isEmpty() && line.back() == '\r')
            line.chop(1);
        lines.append(line);
        start = end + 1;
    }
    return lines;
}

bool isEmptyLine(QByteArrayView line) { return trimmedBlanks(line).isEmpty(); }

} // namespace

std::optional<PublicKey> parsePublicKey(QByteArrayView line)
{
    std::array<unsigned char, 2 + kKeyIdBytes + kPublicKeyBytes> raw{};
    if (!decodeExactly(trimmedBlanks(line), raw) || std::memcmp(raw.data(), kKeyAlgorithm, 2) != 0)
        return std::nullopt;
    PublicKey key;
    // Bytes 2 to 9 are the key id, bytes 10 to 41 the key.
    std::copy_n(raw.begin() + 2, kKeyIdBytes, key.keyId.begin());
    std::copy_n(raw.begin() + 2 + kKeyIdBytes, kPublicKeyBytes, key.key.begin());
    return key;
}

QByteArray formatPublicKey(const PublicKey& key)
{
    std::array<unsigned char, 2 + kKeyIdBytes + kPublicKeyBytes> raw{};
    std::memcpy(raw.data(), kKeyAlgorithm, 2);
    std::copy(key.keyId.begin(), key.keyId.end(), raw.begin() + 2);
    std::copy(key.key.begin(), key.key.end(), raw.begin() + 2 + kKeyIdBytes);
    return encode(raw.data(), raw.size());
}

ParsedSignature parseSignature(QByteArrayView text)
{
    ParsedSignature parsed;
    // C strings end at a zero byte, so accepting one here could make this parser see a longer
    // comment than minisign does.
    if (text.contains('\0')) {
        parsed.shape = SignatureShape::Malformed;
        return parsed;
    }
    // Only the outer empty lines go. One between the four still counts, makes five lines and so a
    // malformed text.
    QList<QByteArrayView> lines = linesOf(text);
    while (!lines.isEmpty() && isEmptyLine(lines.front()))
        lines.removeFirst();
    while (!lines.isEmpty() && isEmptyLine(lines.back()))
        lines.removeLast();
    if (lines.isEmpty())
        return parsed; // Missing
    // From here on each early return reports Malformed; the shape turns Usable only after all
    // fields are filled.
    parsed.shape = SignatureShape::Malformed;
    if (lines.size() != 4)
        return parsed;

    // Comment lines are not trimmed: a blank before the prefix is refused, and trailing blanks
    // stay because the global signature covers them. With the prefix counted, the longest accepted
    // lines are 1022 and 8190 bytes.
    const QByteArrayView untrusted = lines[0];
    const QByteArrayView trusted = lines[2];
    // One byte of each buffer goes to the line end, one to the terminating zero.
    if (!untrusted.startsWith(kUntrustedPrefix) || untrusted.size() > kUntrustedCommentLineLimit - 2
        || !trusted.startsWith(kTrustedPrefix) || trusted.size() > kTrustedCommentLineLimit - 2)
        return parsed;

    std::array<unsigned char, 2 + kKeyIdBytes + kSignatureBytes> raw{};
    Signature& signature = parsed.signature;
    // The global signature is decoded straight into the result, so a malformed result may already
    // hold some of its bytes.
    if (!decodeExactly(trimmedBlanks(lines[1]), raw) || !decodeExactly(trimmedBlanks(lines[3]), signature.globalSignature))
        return parsed;
    if (std::memcmp(raw.data(), kPrehashedAlgorithm, 2) == 0)
        signature.algorithm = Signature::Algorithm::Prehashed;
    else if (std::memcmp(raw.data(), kLegacyAlgorithm, 2) == 0)
        signature.algorithm = Signature::Algorithm::Legacy;
    else
        return parsed;
    std::copy_n(raw.begin() + 2, kKeyIdBytes, signature.keyId.begin());
    std::copy_n(raw.begin() + 2 + kKeyIdBytes, kSignatureBytes, signature.signature.begin());
    // The sizeof of a prefix counts its terminating zero: 20 for the 19 characters cut off here.
    signature.untrustedComment = untrusted.sliced(qsizetype(sizeof kUntrustedPrefix) - 1).toByteArray();
    signature.trustedComment = trusted.sliced(qsizetype(sizeof kTrustedPrefix) - 1).toByteArray();
    parsed.shape = SignatureShape::Usable;
    return parsed;
}

// Both comments are inserted unchanged and must not contain LF: an extra line would make
// parseSignature refuse the text.
QByteArray formatSignature(const Signature& signature)
{
    std::array<unsigned char, 2 + kKeyIdBytes + kSignatureBytes> raw{};
    std::memcpy(raw.data(),
                signature.algorithm == Signature::Algorithm::Prehashed ? kPrehashedAlgorithm : kLegacyAlgorithm, 2);
    std::copy(signature.keyId.begin(), signature.keyId.end(), raw.begin() + 2);
    std::copy(signature.signature.begin(), signature.signature.end(), raw.begin() + 2 + kKeyIdBytes);
    return kUntrustedPrefix + signature.untrustedComment + '\n' + encode(raw.data(), raw.size()) + '\n'
        + kTrustedPrefix + signature.trustedComment + '\n'
        + encode(signature.globalSignature.data(), signature.globalSignature.size()) + '\n';
}

QByteArray keyIdText(const KeyId& keyId)
{
    quint64 number = 0;
    // Starts at the last byte, the most significant one: 01 02 followed by six zero bytes gives
    // 0x201, shown as "201".
    for (qsizetype i = kKeyIdBytes - 1; i >= 0; --i)
        number = (number << 8) | keyId[std::size_t(i)];
    return QByteArray::number(number, 16).toUpper();
}

bool commentNamesVersion(QByteArrayView trustedComment, QByteArrayView version)
{
    static constexpr QByteArrayView kWord = "zentrap-version:";
    // An empty version would otherwise match the bare word "zentrap-version:".
    if (version.isEmpty())
        return false;
    qsizetype start = 0;
    while (start <= trustedComment.size()) {
        qsizetype end = start;
        while (end < trustedComment.size() && !isBlank(trustedComment[end]))
            ++end;
        const QByteArrayView word = trustedComment.sliced(start, end - start);
        // The length check makes prefix and version meet exactly. For version "1.2",
        // "zentrap-version:11.2" passes both the start and the end test, but has 20 bytes instead
        // of 19.
        if (word.size() == kWord.size() + version.size() && word.startsWith(kWord) && word.endsWith(version))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace zentrap::update::minisign
