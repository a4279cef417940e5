#pragma once
// The real minisign command line tool (Debian package minisign) for tests that need keys and
// signatures made the way a publisher makes them: a key pair without a password in a private
// folder, and .minisig texts of files signed with it.

#include "core/text.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace zentrap::test {

class MinisignKeyPair {
public:
    // Generates a new key pair with `minisign -G -W`. isValid() tells whether it worked.
    MinisignKeyPair();

    bool isValid() const { return !m_publicKeyLine.isEmpty(); }
    // The base64 line of minisign.pub: what the build's key setting holds.
    Text publicKeyLine() const { return m_publicKeyLine; }
    // The key id as minisign writes it into minisign.pub's comment.
    QByteArray keyId() const { return m_keyId; }
    QString publicKeyFile() const;
    QString secretKeyFile() const;

    // The .minisig text of the file at `path` (`minisign -S -t trustedComment`, or -l for the
    // legacy format); empty when minisign failed.
    Text sign(const QString& path, const QByteArray& trustedComment, bool legacy = false) const;
    Text signBytes(const QByteArray& bytes, const QByteArray& trustedComment, bool legacy = false) const;

private:
    QTemporaryDir m_dir;
    Text m_publicKeyLine;
    QByteArray m_keyId;
};

// `minisign -V` of `file` against `signature` and the public key file; true when it verifies.
bool minisignVerifies(const QString& publicKeyFile, const QString& file, const QByteArray& signature);

// Runs minisign with the arguments; the exit code (-1 when it did not run), standard output into `output`.
int runMinisign(const QStringList& arguments, QByteArray* output = nullptr);

} // namespace zentrap::test
