#pragma once
// Helpers that drive the update window in tests.

#include "gui/update/updatewindow.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QListWidget>
#include <QStringList>
#include <QTest>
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

inline gui::UpdateWindowOptions windowOptions(const QByteArray& address, const QString& directory,
                                                 update::FtpLimits limits = shortLimits())
{
    gui::UpdateWindowOptions options;
    options.address = address;
    options.programDirectory = directory;
    options.limits = limits;
    options.activePort = 0;
    return options;
}

inline QStringList logOf(const gui::UpdateWindow& window)
{
    QStringList lines;
    for (int i = 0; i < window.列表框1->count(); ++i)
        lines << window.列表框1->item(i)->text();
    return lines;
}

inline bool logHas(const gui::UpdateWindow& window, const QString& line)
{
    return logOf(window).contains(line);
}

inline QString client(const char* utf8) { return QStringLiteral("客户端：  ") + QString::fromUtf8(utf8); }
inline QString server(const char* utf8) { return QStringLiteral("服务器：  ") + QString::fromUtf8(utf8); }

// Presses Stop when a test has waited too long: a wait of the window runs nested inside the
// test's own wait, which cannot time out before it.
class Watchdog {
public:
    Watchdog(gui::UpdateWindow& window, int milliseconds)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &window, [&window] { window.stopDownload(); });
        m_timer.start(milliseconds);
    }

private:
    QTimer m_timer;
};

// Presses Stop once `condition` holds. Checked by a timer, so it also fires while the window
// retries inside its own nested waits, where a test's wait cannot look.
class StopWhen {
public:
    StopWhen(gui::UpdateWindow& window, std::function<bool()> condition)
    {
        QObject::connect(&m_timer, &QTimer::timeout, &window, [this, &window, condition] {
            if (!condition())
                return;
            m_timer.stop();
            fired = true;
            window.stopDownload();
        });
        m_timer.start(10);
    }
    bool fired = false;

private:
    QTimer m_timer;
};

// Ends whatever the window still does and waits until no handler of it is on the stack, so
// that it can be destroyed.
inline bool settle(gui::UpdateWindow& window)
{
    if (window.isBusy())
        window.stopDownload();
    return QTest::qWaitFor([&] { return !window.isBusy(); }, 10000);
}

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
