#pragma once
// Real servers for the update tests, run with Debian's own interpreter on free loopback ports:
// Python's http.server for the update page and pyftpdlib for the archive.

#include "core/text.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace zentrap::test {

// A Python server process that prints its port on its first line; stopped when destroyed.
class PythonServer {
public:
    PythonServer(const QStringList& arguments, const QString& workingDirectory);
    ~PythonServer();
    PythonServer(const PythonServer&) = delete;
    PythonServer& operator=(const PythonServer&) = delete;

    bool isRunning() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Serves the files of its own temporary directory over HTTP.
class PageServer {
public:
    PageServer();
    bool isRunning() const { return m_server.isRunning(); }
    // Writes `body` as the file at `path` (e.g. "/p2pUpdate.htm").
    void setPage(const QString& path, const QByteArray& body);
    Text address(const QString& path) const;

private:
    QTemporaryDir m_root;
    PythonServer m_server;
};

// Serves its own temporary directory by FTP to "anonymous" and to user "updater", password
// "s3cret". `bytesPerSecond` > 0 throttles each transfer. The first `floodedConnections`
// connections are greeted with a reply that never ends, sent at once.
class FtpServer {
public:
    explicit FtpServer(int bytesPerSecond = 0, int floodedConnections = 0);
    bool isRunning() const { return m_server->isRunning(); }
    quint16 port() const { return m_server->port(); }
    QString rootPath() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
    std::unique_ptr<PythonServer> m_server;
};

// The interpreter the servers run with: Debian's, which holds pyftpdlib.
QString debianPython();

} // namespace zentrap::test
