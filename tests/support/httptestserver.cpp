#include "httptestserver.h"

#include "core/wait.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <utility>

namespace zentrap::test {

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const QByteArray& line : headerLines)
        names.append(line.left(line.indexOf(':')));
    return names;
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon >= 0 && line.left(colon).trimmed().toLower() == name.toLower())
            values.append(line.mid(colon + 1).trimmed());
    }
    return values;
}

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    const QList<QByteArray> values = headerValues(name);
    return values.isEmpty() ? QByteArray() : values.first();
}

QList<QByteArray> RecordedRequest::headerLinesExcept(const QList<QByteArray>& lowerCaseNames) const
{
    QList<QByteArray> lines;
    for (const QByteArray& line : headerLines) {
        if (!lowerCaseNames.contains(line.left(line.indexOf(':')).toLower()))
            lines.append(line);
    }
    return lines;
}

ScriptedReply ScriptedReply::ok(const QByteArray& body, const QList<QByteArray>& headerLines, const QByteArray& status)
{
    QByteArray bytes = "HTTP/1.1 " + status + "\r\n";
    for (const QByteArray& line : headerLines)
        bytes += line + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return raw(bytes);
}

ScriptedReply ScriptedReply::redirect(int code, const QByteArray& location, const QList<QByteArray>& headerLines)
{
    QList<QByteArray> lines = headerLines;
    lines.prepend("Location: " + location);
    return ok("moved", lines, QByteArray::number(code) + " Moved");
}

ScriptedReply ScriptedReply::raw(const QByteArray& bytes)
{
    ScriptedReply reply;
    reply.bytes = bytes;
    return reply;
}

ScriptedReply ScriptedReply::silence()
{
    ScriptedReply reply;
    reply.silent = true;
    return reply;
}

ScriptedReply ScriptedReply::heldBack(const ScriptedReply& reply)
{
    ScriptedReply held = reply;
    held.held = true;
    return held;
}

struct HttpTestServer::Core : QThread {
    explicit Core(std::optional<TlsIdentity> identity) : tls(std::move(identity)) {}

    std::optional<TlsIdentity> tls;
    QSemaphore ready;
    quint16 port = 0;
    bool listening = false;

    mutable QMutex mutex;
    QHash<QByteArray, ScriptedReply> replies;
    ScriptedReply defaultReply = ScriptedReply::ok("ok");
    QList<RecordedRequest> recorded;
    WakeSignal* requestWake = nullptr;
    int connections = 0;
    int openConnections = 0;
    // Held replies not sent yet; touched on the server thread only.
    QList<std::pair<QPointer<QTcpSocket>, ScriptedReply>> heldReplies;
    bool heldReleased = false;
    QObject* threadContext = nullptr; // lives on the server thread

    void run() override
    {
        std::unique_ptr<QTcpServer> server;
        if (tls) {
            auto sslServer = std::make_unique<QSslServer>();
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            QFile certFile(tls->certificatePem), keyFile(tls->privateKeyPem);
            if (certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) {
                config.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
                config.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
            }
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            sslServer->setSslConfiguration(config);
            server = std::move(sslServer);
        } else {
            server = std::make_unique<QTcpServer>();
        }
        threadContext = server.get();
        listening = server->listen(QHostAddress::LocalHost, 0);
        port = server->serverPort();
        QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, server.get(), [this, s = server.get()] {
            while (QTcpSocket* socket = s->nextPendingConnection())
                serve(socket);
        });
        ready.release();
        exec();
    }

    void serve(QTcpSocket* socket)
    {
        {
            QMutexLocker lock(&mutex);
            ++connections;
            ++openConnections;
        }
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            {
                QMutexLocker lock(&mutex);
                --openConnections;
            }
            socket->deleteLater();
        });
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (socket->property("silent").toBool())
                return;
            while (answerOne(socket, *buffer)) {
            }
        });
    }

    // Parses one complete request off the front of `buffer` and answers it.
    bool answerOne(QTcpSocket* socket, QByteArray& buffer)
    {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        RecordedRequest request;
        request.requestLine = lines.value(0).trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            request.headerLines.append(line);
        }
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < end + 4 + length)
            return false;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);

        QByteArray target = request.requestLine.split(' ').value(1);
        if (target.contains("://")) { // absolute form, as a proxy would have been sent
            const qsizetype slash = target.indexOf('/', target.indexOf("://") + 3);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        ScriptedReply reply;
        bool holdBack = false;
        {
            QMutexLocker lock(&mutex);
            recorded.append(request);
            reply = replies.value(target, defaultReply);
            holdBack = reply.held && !heldReleased;
            if (requestWake)
                requestWake->notify();
        }
        reply.held = false;
        if (holdBack) {
            heldReplies.append({QPointer<QTcpSocket>(socket), reply});
            return false;
        }
        send(socket, reply);
        return !reply.silent && !reply.closeAfter && socket->state() == QAbstractSocket::ConnectedState;
    }

    void send(QTcpSocket* socket, const ScriptedReply& reply)
    {
        if (reply.silent) {
            socket->setProperty("silent", true);
            return;
        }
        if (reply.dribbleIntervalMs <= 0) {
            socket->write(reply.bytes);
            if (reply.closeAfter)
                socket->disconnectFromHost();
            return;
        }
        auto* timer = new QTimer(socket);
        auto position = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, position, reply] {
            if (*position >= reply.bytes.size()) {
                timer->stop();
                if (reply.closeAfter)
                    socket->disconnectFromHost();
                return;
            }
            socket->write(reply.bytes.mid((*position)++, 1));
        });
        timer->start(reply.dribbleIntervalMs);
    }
};

HttpTestServer::HttpTestServer() : m_core(std::make_unique<Core>(std::nullopt))
{
    m_core->start();
    m_core->ready.acquire();
}

HttpTestServer::HttpTestServer(const TlsIdentity& identity) : m_core(std::make_unique<Core>(identity))
{
    m_core->start();
    m_core->ready.acquire();
}

HttpTestServer::~HttpTestServer()
{
    m_core->quit();
    m_core->wait();
}

bool HttpTestServer::isListening() const { return m_core->listening; }

quint16 HttpTestServer::port() const { return m_core->port; }

Text HttpTestServer::url(const QByteArray& path) const
{
    return Text((m_core->tls ? "https" : "http") + QByteArray("://127.0.0.1:") + QByteArray::number(port()) + path);
}

void HttpTestServer::setReply(const QByteArray& target, const ScriptedReply& reply)
{
    QMutexLocker lock(&m_core->mutex);
    m_core->replies.insert(target, reply);
}

void HttpTestServer::releaseHeld()
{
    {
        QMutexLocker lock(&m_core->mutex);
        m_core->heldReleased = true;
    }
    Core* core = m_core.get();
    QMetaObject::invokeMethod(
        core->threadContext, [core] {
            const auto held = std::exchange(core->heldReplies, {});
            for (const auto& entry : held) {
                if (entry.first)
                    core->send(entry.first, entry.second);
            }
        },
        Qt::BlockingQueuedConnection);
}

void HttpTestServer::setDefaultReply(const ScriptedReply& reply)
{
    QMutexLocker lock(&m_core->mutex);
    m_core->defaultReply = reply;
}

QList<RecordedRequest> HttpTestServer::requests() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->recorded;
}

void HttpTestServer::setRequestWake(WakeSignal* wake)
{
    QMutexLocker lock(&m_core->mutex);
    m_core->requestWake = wake;
}

RecordedRequest HttpTestServer::lastRequest() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->recorded.isEmpty() ? RecordedRequest() : m_core->recorded.last();
}

int HttpTestServer::connectionCount() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->connections;
}

int HttpTestServer::openConnectionCount() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->openConnections;
}

void HttpTestServer::clearRequests()
{
    QMutexLocker lock(&m_core->mutex);
    m_core->recorded.clear();
}

quint16 unusedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TlsIdentity makeSelfSignedIdentity(const QString& directory)
{
    const QString cert = directory + QStringLiteral("/cert.pem");
    const QString key = directory + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
        return {};
    return {cert, key};
}

} // namespace zentrap::test
