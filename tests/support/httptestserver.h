#pragma once
// A scripted HTTP server on loopback for tests. It runs on a thread of its own, so it answers
// while the thread under test blocks, records every request (request line, header lines in
// order, body) and serves scripted replies, including malformed ones a real server would
// never send: a silent server, bytes dribbled slowly, broken status lines, huge header
// blocks. With a certificate it speaks TLS instead.

#include "core/text.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace zentrap {
class WakeSignal;
}

namespace zentrap::test {

struct RecordedRequest {
    QByteArray requestLine;
    QList<QByteArray> headerLines; // as received, without CR LF, in order
    QByteArray body;

    // Header names in order, as received.
    QList<QByteArray> headerNames() const;
    // Values of every header with that name (case-insensitive), trimmed.
    QList<QByteArray> headerValues(const QByteArray& name) const;
    // The first value, or empty.
    QByteArray header(const QByteArray& name) const;
    // The header lines, in order, without those whose name (case-insensitive) is listed.
    QList<QByteArray> headerLinesExcept(const QList<QByteArray>& lowerCaseNames) const;
};

struct ScriptedReply {
    QByteArray bytes;           // written exactly as given
    bool silent = false;        // read the request, then never answer and never close
    int dribbleIntervalMs = 0;  // > 0: write one byte per interval
    bool closeAfter = true;     // close the connection once the reply is out
    bool held = false;          // read the request, answer only once releaseHeld() is called

    // A complete response with Content-Length; `headerLines` are "Name: value" without CR LF.
    static ScriptedReply ok(const QByteArray& body, const QList<QByteArray>& headerLines = {},
                            const QByteArray& status = "200 OK");
    static ScriptedReply redirect(int code, const QByteArray& location, const QList<QByteArray>& headerLines = {});
    static ScriptedReply raw(const QByteArray& bytes);
    static ScriptedReply silence();
    // `reply`, held back until HttpTestServer::releaseHeld(): a load that lasts exactly as
    // long as the test wants.
    static ScriptedReply heldBack(const ScriptedReply& reply);
};

struct TlsIdentity {
    QString certificatePem;
    QString privateKeyPem;
};

class HttpTestServer {
public:
    HttpTestServer();
    // Serves https with this identity.
    explicit HttpTestServer(const TlsIdentity& identity);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" + path (https with TLS).
    Text url(const QByteArray& path = "/") const;

    // The reply for one request target (path and query, exactly as requested); other
    // targets get the default reply, a 200 page whose body is "ok".
    void setReply(const QByteArray& target, const ScriptedReply& reply);
    void setDefaultReply(const ScriptedReply& reply);

    // Sends every held reply, and from now on answers held requests at once.
    void releaseHeld();

    QList<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;
    // Notified, from the server's thread, as each request is recorded: a thread that cannot
    // run events can wait for requests on it. Null: nobody to tell. Outlive the server or unset.
    void setRequestWake(WakeSignal* wake);
    // Connections the server accepted so far, also those that sent nothing.
    int connectionCount() const;
    // Connections not yet closed by either side.
    int openConnectionCount() const;
    void clearRequests();

    struct Core;

private:
    std::unique_ptr<Core> m_core;
};

// A loopback port with nothing listening on it (connections are refused).
quint16 unusedLoopbackPort();

// A self-signed certificate for 127.0.0.1 and localhost, made with the openssl command into
// `directory`. Empty paths when openssl failed.
TlsIdentity makeSelfSignedIdentity(const QString& directory);

} // namespace zentrap::test
