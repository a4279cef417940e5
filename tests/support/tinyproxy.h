#pragma once
// Debian's tinyproxy, started for one test on a free loopback port with its own
// configuration and log in a temporary directory, and stopped with the object.

#include "core/text.h"

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

namespace zentrap::test {

class TinyProxy {
public:
    TinyProxy();
    ~TinyProxy();
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    // Starts it and waits until it accepts connections; false when it could not be started.
    bool start();
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", the form the request engines take.
    Text address() const;
    // What tinyproxy logged so far (one line per request it handled, among others).
    QByteArray log() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace zentrap::test
