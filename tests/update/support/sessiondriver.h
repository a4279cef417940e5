#pragma once
// Helpers for the tests of the FTP session and of the window over it: short limits, archive
// bytes, and a recorder that keeps everything the session reports.

#include "update/ftpsession.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QMetaEnum>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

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

// A step of the session as the recorder keeps it: its name, then its detail after a blank.
inline QString step(update::FtpSession::Step taken, const QByteArray& detail = {})
{
    const QString name = QString::fromLatin1(QMetaEnum::fromType<update::FtpSession::Step>().valueToKey(int(taken)));
    return detail.isEmpty() ? name : name + u' ' + QString::fromLatin1(detail);
}

// Keeps what the session reports, in the order it comes. `onLine` sees every step as it is
// taken, so a test can act at a point of the dialogue without looking at a clock.
class SessionRecorder : public QObject {
public:
    struct Failure {
        update::FtpSession::Failure reason;
        QString detail;
    };

    explicit SessionRecorder(update::FtpSession& session)
    {
        using update::FtpSession;
        connect(&session, &FtpSession::downloadBegun, this, [this] { log.clear(); });
        connect(&session, &FtpSession::stepTaken, this, [this](FtpSession::Step taken, const QByteArray& detail) {
            const QString line = step(taken, detail);
            log << line;
            if (onLine)
                onLine(line);
        });
        connect(&session, &FtpSession::phaseChanged, this, [this](FtpSession::Phase phase) { phases << phase; });
        connect(&session, &FtpSession::commandSent, this, [this](const QByteArray& command) { commands << command; });
        connect(&session, &FtpSession::replyReceived, this,
                [this](const QByteArray& code, const QByteArray&) { replyCodes << code; });
        connect(&session, &FtpSession::credentialsFromAddress, this,
                [this](const QByteArray& user, const QByteArray& password) {
                    boxes = {user, password};
                    checked = true;
                });
        connect(&session, &FtpSession::anonymousLoginChosen, this, [this] { boxes = {}; });
        connect(&session, &FtpSession::sizeKnown, this, [this](qint64 size) { sizes << size; });
        connect(&session, &FtpSession::progress, this, [this](qint64 received, int percent) {
            lastReceived = received;
            lastPercent = percent;
        });
        connect(&session, &FtpSession::failed, this, [this](FtpSession::Failure reason, const QString& detail) {
            failures << Failure{reason, detail};
        });
        connect(&session, &FtpSession::archiveRefused, this,
                [this](update::ArchiveVerdict verdict) { refusals << verdict; });
        connect(&session, &FtpSession::finished, this, [this](FtpSession::Outcome outcome) { outcomes << outcome; });
    }

    bool has(const QString& line) const { return log.contains(line); }
    std::optional<update::FtpSession::Phase> phase() const
    {
        return phases.isEmpty() ? std::nullopt : std::optional(phases.last());
    }

    QStringList log;
    std::function<void(const QString&)> onLine;
    QList<QByteArray> commands;
    QList<QByteArray> replyCodes;
    QList<QByteArray> boxes{"box user", "box password"}; // what the credential boxes would hold
    bool checked = false;
    QList<qint64> sizes;
    qint64 lastReceived = -1;
    int lastPercent = -1;
    QList<update::FtpSession::Phase> phases;
    QList<Failure> failures;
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

// A session over a program directory with its recorder and its watchdog: what nearly every
// test of the session starts from. It reads as the session: session->startDownload(…).
class RecordedSession {
public:
    explicit RecordedSession(const QString& directory, update::FtpLimits limits = shortLimits(),
                             update::ArchiveTrust trust = uncheckedTrust(), int watchdogMs = 60000)
        : m_session(std::make_unique<update::FtpSession>(sessionOptions(directory, limits, std::move(trust))))
        , recorder(*m_session)
        , watchdog(*m_session, watchdogMs)
    {
    }

    update::FtpSession* operator->() const { return m_session.get(); }
    update::FtpSession& operator*() const { return *m_session; }
    update::FtpSession* get() const { return m_session.get(); }

    // The transfer runs by events once startDownload has returned: this waits until it has
    // an outcome and no procedure of the session is left on the stack.
    bool ended(int timeoutMs = 20000) const
    {
        return QTest::qWaitFor([this] { return !recorder.outcomes.isEmpty() && !m_session->isBusy(); }, timeoutMs);
    }

private:
    std::unique_ptr<update::FtpSession> m_session; // first made, last gone

public:
    SessionRecorder recorder;
    Watchdog watchdog;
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

// The byte count of the last Paused step of a recorder's log; -1 when it never paused.
inline qint64 pausedAt(const QStringList& log)
{
    static const QRegularExpression pattern(QStringLiteral("^Paused (\\d+)$"));
    qint64 at = -1;
    for (const QString& line : log) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            at = match.captured(1).toLongLong();
    }
    return at;
}

} // namespace zentrap::test
