#pragma once
// The demo services (demo/, program zentrap_demo) as a child process on free loopback ports,
// for tests that want the real services a user meets on a fresh build. Stopped like Ctrl+C
// when destroyed.

#include "core/text.h"
#include "pages.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace zentrap::test {

class DemoProcess {
public:
    // Every port is 0 (any free port) unless `arguments` names it ("--site-port", "18080").
    explicit DemoProcess(const QStringList& arguments = {});
    ~DemoProcess();
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    // True once the program has said "ready".
    bool isReady() const { return m_ready; }
    // "http://127.0.0.1:<port>" (or "ftp://...") of a service: site, member, play, offline,
    // update, ftp. Empty before ready.
    Text address(const QString& service) const { return m_addresses.value(service); }
    quint16 port(const QString& service) const;
    demo::DemoAddresses addresses() const;

    // Sends `signal` and waits for the program to end; its exit code, or -1 when it did not
    // end within `waitMs` or crashed.
    int stop(int signal, int waitMs = 20000);
    // Waits for a program that ends by itself (a refused start).
    int waitForExit(int waitMs = 20000);
    qint64 pid() const { return m_process.processId(); }
    // Everything it wrote to standard error so far.
    QByteArray errorOutput() const;

    static QString program();
    // The arguments that put the demo on exactly the ports this build's settings name, where
    // the built program looks for its services.
    static QStringList portsOfThisBuild();

private:
    QTemporaryFile m_errors;
    QProcess m_process;
    QMap<QString, Text> m_addresses;
    bool m_ready = false;
};

} // namespace zentrap::test
