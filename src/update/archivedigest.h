#pragma once
// The BLAKE2b-512 hash of the archive, computed while its bytes arrive: each block received is
// handed over here and hashed on a pool thread, so that the receiving thread goes on reading
// and the hash is ready (but for the last blocks) when the last byte is in. A resumed download
// hashes the part it keeps from the side file first.
//
// The owner's thread hands blocks over; one pool job at a time drains them in order. What waits
// for the hasher is bounded: blocks held at once are capped, and once the cap is passed the
// receiving thread waits (dispatching nothing) until half of it is hashed, so a network faster
// than the hash cannot make the program grow.

#include "core/wait.h"
#include "update/minisign.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace zentrap {
class Job;
}

namespace zentrap::update {

class ArchiveDigest {
public:
    static constexpr qsizetype kDefaultBacklogLimit = 32 * 1024 * 1024;

    // `progress` is notified when the hasher has worked a waiting feeder's backlog down, and
    // when it stops.
    explicit ArchiveDigest(WakeSignal& progress, qsizetype backlogLimit = kDefaultBacklogLimit);
    // Ends the hasher's work and waits for it.
    ~ArchiveDigest();
    ArchiveDigest(const ArchiveDigest&) = delete;
    ArchiveDigest& operator=(const ArchiveDigest&) = delete;

    // Starts over with the hash of nothing.
    void reset();
    // The first `size` bytes of the file at `path` come first: the part of a download kept from
    // before. A file that cannot be read that far spoils the hash (result() gives nothing).
    void appendFilePrefix(const QString& path, qint64 size);
    // The next block of the archive. Waits while the blocks not yet hashed are over the limit.
    void append(const QByteArray& block);

    // The hash of everything handed over since the last reset, once the hasher has caught up.
    // Sleeps on the progress signal, as `mode` says, at most until `deadline`; nothing when the
    // deadline passed first or the kept part could not be read.
    std::optional<minisign::Hash> result(Deadline deadline, WhileWaiting mode);

    // Bytes handed over and not yet hashed.
    qsizetype backlog() const;

    struct Shared;

private:
    void startHasher();
    void endHasher();

    WakeSignal& m_progress;
    qsizetype m_backlogLimit;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<Job> m_job;
};

// The BLAKE2b-512 hash of a whole file at once; nothing when it cannot be read. For checks and
// tools, not for the download.
std::optional<minisign::Hash> hashFile(const QString& path);

} // namespace zentrap::update
