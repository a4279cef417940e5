#pragma once
// The member-service fixture (memberservice.py) on a free loopback port, run with Debian's
// interpreter: the check and login answers of the real protocol, the test pages of
// tests/account/pages, and a log of every request it received, browsers' included.

#include "pythonservers.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTemporaryDir>

#include <memory>

namespace zentrap::test {

struct ServiceRequest {
    QByteArray method;
    QByteArray target; // path and query as requested
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray path() const { return target.contains('?') ? target.left(target.indexOf('?')) : target; }
    // The first value of a header (name compared without case), or empty.
    QByteArray header(const QByteArray& name) const;
};

class MemberService {
public:
    // Its verification code and accounts (account → password, both UTF-8).
    static constexpr char kCode[] = "x7kq";

    MemberService();
    ~MemberService();

    bool isRunning() const { return m_server->isRunning(); }
    quint16 port() const { return m_server->port(); }
    // "http://127.0.0.1:<port>" + path.
    Text url(const QByteArray& path = {}) const;

    QList<ServiceRequest> requests() const;
    // Requests whose path is `path`, in the order they came.
    QList<ServiceRequest> requestsTo(const QByteArray& path) const;
    // Ends every held answer (/hold, /never...).
    void release();

private:
    QTemporaryDir m_directory;
    std::unique_ptr<PythonServer> m_server;
};

} // namespace zentrap::test
