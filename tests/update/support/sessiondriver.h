#pragma once
// Helpers for the tests of the FTP session and of the window over it: short limits, archive
// bytes, and a recorder that keeps everything the session reports.

#include "update/ftpsession.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace zentrap::test {

// Limits short enough for tests; the shipped ones are checked as values elsewhere.
inline update::FtpLimits shortLimits(int replyMs = 3000, int retryMs = 50)
{
    update::FtpLimits limits;
    limits.replyTimeoutMs = replyMs;
    limits.retryPauseMs = retryMs;
    limits.timerIntervalMs = 100;
    return limits;
}

// Archives taken unchecked, as a build without a key takes them: the tests of the exchange
// itself. Tests of the trust in the archive give a key pair and signature of their own.
inline update::ArchiveTrust uncheckedTrust()
{
    update::ArchiveTrust trust;
    trust.publicKey.clear();
    return trust;
}

inline update::FtpSessionOptions sessionOptions(const QString& directory, update::FtpLimits limits = shortLimits(),
                                                update::ArchiveTrust trust = uncheckedTrust())
{
    update::FtpSessionOptions options;
    options.programDirectory = directory;
    options.limits = limits;
    options.activePort = 0;
    options.trust = std::move(trust);
    return options;
}

// A log line as the update window shows it.
inline QString client(const char* utf8) { return QStringLiteral("客户端：  ") + QString::fromUtf8(utf8); }
inline QString server(const char* utf8) { return QStringLiteral("服务器：  ") + QString::fromUtf8(utf8); }

// Keeps what the session reports, in the order it comes. `onLine` sees every log line as it
// is written, so a test can act at a point of the dialogue without looking at a clock.
class SessionRecorder : public QObject {
public:
    struct Message {
        QString text;
        QString title;
    };

    explicit SessionRecorder(update::FtpSession& session)
    {
        using update::FtpSession;
        connect(&session, &FtpSession::logCleared, this, [this] { log.clear(); });
        connect(&session, &FtpSession::lineLogged, this, [this](const QByteArray& text, bool fromServer) {
            const QString line = (fromServer ? server("") : client("")) + toWidget(text);
            log << line;
            if (onLine)
                onLine(line);
        });
        connect(&session, &FtpSession::credentialsFromAddress, this,
                [this](const QByteArray& user, const QByteArray& password) {
                    boxes = {user, password};
                    checked = true;
                });
        connect(&session, &FtpSession::credentialsCleared, this, [this] { boxes = {}; });
        connect(&session, &FtpSession::sizeKnown, this, [this](qint64 size) { sizes << size; });
        connect(&session, &FtpSession::progress, this, [this](qint64 received, int percent) {
            lastReceived = received;
            lastPercent = percent;
        });
        connect(&session, &FtpSession::progressCleared, this, [this] { lastPercent = 0; });
        connect(&session, &FtpSession::captionChanged, this, [this](const QString& caption) { captions << caption; });
        connect(&session, &FtpSession::controlsChanged, this,
                [this](const update::FtpControls& controls) { this->controls = controls; });
        connect(&session, &FtpSession::errorMessage, this,
                [this](const QString& text, const QString& title) { messages << Message{text, title}; });
        connect(&session, &FtpSession::archiveRefused, this,
                [this](update::ArchiveVerdict verdict) { refusals << verdict; });
        connect(&session, &FtpSession::finished, this, [this](FtpSession::Outcome outcome) { outcomes << outcome; });
    }

    bool has(const QString& line) const { return log.contains(line); }
    QString caption() const { return captions.isEmpty() ? QString() : captions.last(); }

    QStringList log;
    std::function<void(const QString&)> onLine;
    QList<QByteArray> boxes{"box user", "box password"}; // what the credential boxes would hold
    bool checked = false;
    QList<qint64> sizes;
    qint64 lastReceived = -1;
    int lastPercent = -1;
    QStringList captions;
    update::FtpControls controls;
    QList<Message> messages;
    QList<update::ArchiveVerdict> refusals;
    QList<update::FtpSession::Outcome> outcomes;
};

// Ends the session when a test has waited far too long, so that a fault shows as a failed
// check instead of a hung test. Never part of what a test expects.
class Watchdog {
public:
    Watchdog(update::FtpSession& session, int milliseconds = 60000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &session, [this, &session] {
            fired = true;
            session.stopDownload();
        });
        m_timer.start(milliseconds);
    }
    bool fired = false;

private:
    QTimer m_timer;
};

inline QByteArray sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

inline QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reproducible bytes that are not all alike.
inline QByteArray archiveBytes(qsizetype size, quint32 seed = 7)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

} // namespace zentrap::test
