#include "minisigntool.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace zentrap::test {

int runMinisign(const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("minisign"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

MinisignKeyPair::MinisignKeyPair()
{
    if (!m_dir.isValid()
        || runMinisign({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"), publicKeyFile(),
                        QStringLiteral("-s"), secretKeyFile()})
            != 0)
        return;
    QFile file(publicKeyFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2)
        return;
    static const QRegularExpression id(QStringLiteral("([0-9A-F]+)\\s*$"));
    m_keyId = id.match(QString::fromLatin1(lines[0])).captured(1).toLatin1();
    m_publicKeyLine = Text(lines[1].trimmed());
}

QString MinisignKeyPair::publicKeyFile() const { return m_dir.filePath(QStringLiteral("minisign.pub")); }
QString MinisignKeyPair::secretKeyFile() const { return m_dir.filePath(QStringLiteral("minisign.key")); }

Text MinisignKeyPair::sign(const QString& path, const QByteArray& trustedComment, bool legacy) const
{
    QTemporaryFile signature(m_dir.filePath(QStringLiteral("XXXXXX.minisig")));
    if (!signature.open())
        return {};
    QStringList arguments{QStringLiteral("-S"), QStringLiteral("-s"), secretKeyFile(), QStringLiteral("-m"), path,
                          QStringLiteral("-x"), signature.fileName(), QStringLiteral("-t"),
                          QString::fromUtf8(trustedComment)};
    if (legacy)
        arguments << QStringLiteral("-l");
    if (runMinisign(arguments) != 0)
        return {};
    QFile written(signature.fileName());
    return written.open(QIODevice::ReadOnly) ? Text(written.readAll()) : Text();
}

Text MinisignKeyPair::signBytes(const QByteArray& bytes, const QByteArray& trustedComment, bool legacy) const
{
    QTemporaryFile file(m_dir.filePath(QStringLiteral("XXXXXX.bin")));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return {};
    return sign(file.fileName(), trustedComment, legacy);
}

bool minisignVerifies(const QString& publicKeyFile, const QString& file, const QByteArray& signature)
{
    QTemporaryFile signatureFile;
    if (!signatureFile.open() || signatureFile.write(signature) != signature.size() || !signatureFile.flush())
        return false;
    return runMinisign({QStringLiteral("-V"), QStringLiteral("-q"), QStringLiteral("-p"), publicKeyFile,
                        QStringLiteral("-m"), file, QStringLiteral("-x"), signatureFile.fileName()})
        == 0;
}

} // namespace zentrap::test
