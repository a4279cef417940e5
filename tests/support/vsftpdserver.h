#pragma once
// vsftpd as an ordinary process on a free loopback port: standalone, anonymous, read-only,
// without a chroot, so a file is named by its full path. For the update download's tests and
// benchmark.

#include "core/text.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace zentrap::test {

class VsftpdServer {
public:
    // Serves the files under `root` (anonymous login; no password asked).
    explicit VsftpdServer(const QString& root);
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;

    bool isRunning() const { return m_running; }
    quint16 port() const { return m_port; }
    // "ftp://127.0.0.1:port" + the full path of `file`.
    Text addressOf(const QString& file) const;

private:
    QTemporaryDir m_scratch;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_running = false;
};

} // namespace zentrap::test
