#pragma once
// A scripted FTP server that serves one archive, and the program directory a download from it
// goes to: what every test of the update download against the scripted server starts from.

#include "core/text.h"
#include "scriptedftpserver.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace zentrap::test {

class ScriptedFtpSite {
public:
    explicit ScriptedFtpSite(const QByteArray& archive) : server(archive) {}

    // The archive's address on the server, with "user:password@" when given.
    Text address(const Text& credentials = {}) const
    {
        return "ftp://" + credentials + "127.0.0.1:" + Text::number(server.port()) + "/Zentrap.rar";
    }
    QString directory() const { return m_directory.path(); }
    QString localPath() const { return directory() + QStringLiteral("/Zentrap.rar"); }
    QString partPath() const { return localPath() + QStringLiteral(".part"); }
    QByteArray localFile() const { return contentOf(localPath()); }
    QByteArray partFile() const { return contentOf(partPath()); }

    ScriptedFtpServer server;

private:
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_directory;
};

} // namespace zentrap::test
