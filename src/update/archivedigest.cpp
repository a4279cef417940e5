#include "update/archivedigest.h"

#include "http/pool.h"
#include "update/cryptoinit.h"

#include <sodium.h>

#include <QFile>

#include <deque>
#include <mutex>

namespace zentrap::update {
namespace {

constexpr qint64 kFileChunkBytes = 1024 * 1024;

struct Item {
    QByteArray block;
    QString filePath; // a kept part to read first, when not empty
    qint64 fileBytes = 0;
};

// Feeds the first `size` bytes of a file to `state`; false when the file ends early or cannot
// be read, or the work was cancelled.
bool hashFilePrefix(crypto_generichash_state& state, const QString& path, qint64 size, const Job* job)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray chunk(qsizetype(std::min(size, kFileChunkBytes)), Qt::Uninitialized);
    while (size > 0) {
        if (job && job->isCancelled())
            return false;
        const qint64 read = file.read(chunk.data(), std::min<qint64>(chunk.size(), size));
        if (read <= 0)
            return false;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()), quint64(read));
        size -= read;
    }
    return true;
}

} // namespace

struct ArchiveDigest::Shared {
    std::mutex mutex;
    std::deque<Item> queue;     // guarded by mutex
    qsizetype queuedBytes = 0;  // guarded by mutex
    bool hasherRunning = false; // guarded by mutex
    // The feeder sleeps until the backlog is down to half its limit; one wake-up per wait,
    // not one per block, so a starved machine does not spend itself switching threads.
    bool feederWaiting = false; // guarded by mutex
    qsizetype resumeBelow = 0;
    // Touched by the one running hasher, or by the owner while none runs.
    crypto_generichash_state state{};
    bool spoiled = false;
    WakeSignal* progress = nullptr;
};

ArchiveDigest::ArchiveDigest(WakeSignal& progress, qsizetype backlogLimit)
    : m_progress(progress)
    , m_backlogLimit(backlogLimit)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->progress = &m_progress;
    m_shared->resumeBelow = m_backlogLimit / 2;
    reset();
}

ArchiveDigest::~ArchiveDigest() { endHasher(); }

void ArchiveDigest::endHasher()
{
    if (!m_job)
        return;
    m_job->cancel();
    // It stops between two blocks or two chunks of the kept part: a short wait.
    waitFor(*m_job, Deadline::never(), WhileWaiting::BlockEvents);
    m_job.reset();
    std::lock_guard lock(m_shared->mutex);
    // A job cancelled before a pool thread took it never ran to say it stopped.
    m_shared->hasherRunning = false;
    m_shared->feederWaiting = false;
}

void ArchiveDigest::reset()
{
    endHasher();
    std::lock_guard lock(m_shared->mutex);
    m_shared->queue.clear();
    m_shared->queuedBytes = 0;
    m_shared->spoiled = !cryptoReady();
    crypto_generichash_init(&m_shared->state, nullptr, 0, minisign::kHashBytes);
}

void ArchiveDigest::appendFilePrefix(const QString& path, qint64 size)
{
    if (size <= 0)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.push_back({{}, path, size});
    }
    startHasher();
}

void ArchiveDigest::append(const QByteArray& block)
{
    if (block.isEmpty())
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.push_back({block, {}, 0});
        m_shared->queuedBytes += block.size();
    }
    startHasher();
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->queuedBytes <= m_backlogLimit)
            return;
        m_shared->feederWaiting = true;
    }
    waitUntil(
        m_progress,
        [this] {
            std::lock_guard lock(m_shared->mutex);
            return !m_shared->feederWaiting;
        },
        Deadline::never(), WhileWaiting::BlockEvents);
}

qsizetype ArchiveDigest::backlog() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->queuedBytes;
}

void ArchiveDigest::startHasher()
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->hasherRunning)
            return;
        m_shared->hasherRunning = true;
    }
    m_job = http::runInPool([shared = m_shared](const Job& job) {
        for (;;) {
            Item item;
            {
                std::lock_guard lock(shared->mutex);
                if (shared->queue.empty() || job.isCancelled()) {
                    // Told under the lock: once the owner sees the hasher stopped, nothing
                    // here touches the progress signal any more.
                    shared->hasherRunning = false;
                    shared->feederWaiting = false;
                    shared->progress->notify();
                    return;
                }
                item = std::move(shared->queue.front());
                shared->queue.pop_front();
            }
            if (!item.filePath.isEmpty()) {
                if (!shared->spoiled && !hashFilePrefix(shared->state, item.filePath, item.fileBytes, &job))
                    shared->spoiled = true;
            } else {
                crypto_generichash_update(&shared->state, reinterpret_cast<const unsigned char*>(item.block.constData()),
                                          quint64(item.block.size()));
                std::lock_guard lock(shared->mutex);
                shared->queuedBytes -= item.block.size();
                if (shared->feederWaiting && shared->queuedBytes <= shared->resumeBelow) {
                    shared->feederWaiting = false;
                    shared->progress->notify();
                }
            }
        }
    });
}

std::optional<minisign::Hash> ArchiveDigest::result(Deadline deadline, WhileWaiting mode)
{
    const bool hashed = waitUntil(
        m_progress,
        [this] {
            std::lock_guard lock(m_shared->mutex);
            return !m_shared->hasherRunning && m_shared->queue.empty();
        },
        deadline, mode);
    if (!hashed)
        return std::nullopt;
    // The hasher stopped under the lock: what it wrote is all there.
    if (m_shared->spoiled)
        return std::nullopt;
    // Finishing consumes the state: a copy keeps the digest usable for more blocks.
    crypto_generichash_state finalState = m_shared->state;
    minisign::Hash hash{};
    crypto_generichash_final(&finalState, hash.data(), hash.size());
    return hash;
}

std::optional<minisign::Hash> hashFile(const QString& path)
{
    if (!cryptoReady())
        return std::nullopt;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, minisign::kHashBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !hashFilePrefix(state, path, file.size(), nullptr))
        return std::nullopt;
    minisign::Hash hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

} // namespace zentrap::update
