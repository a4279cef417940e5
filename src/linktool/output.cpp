/*
 * Gathers bytes in a growing heap buffer and hands them to a write callback in blocks. Appended
 * bytes go in through reserve(), which calls grow() when room runs out; endLine() decides when to
 * flush, and flush() empties the buffer whatever the outcome.
 */
#include "linktool/output.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zentrap::linktool {
namespace {

constexpr qsizetype kBlockBytes = 64 * 1024;

} // namespace

Output::Output(Write write, bool lineBuffered)
    : m_write(std::move(write)), m_lineBuffered(lineBuffered), m_buffer(new char[std::size_t(2 * kBlockBytes)]), m_capacity(2 * kBlockBytes)
{
}

void Output::grow(qsizetype size)
{
    qsizetype capacity = m_capacity;
    // With 131000 bytes held of the initial 131072 and 200 more wanted, one doubling to 262144 is
    // enough.
    while (m_size + size > capacity)
        capacity *= 2;
    std::unique_ptr<char[]> grown(new char[std::size_t(capacity)]);
    std::memcpy(grown.get(), m_buffer.get(), std::size_t(m_size));
    m_buffer = std::move(grown);
    m_capacity = capacity;
}

void Output::append(QByteArrayView bytes)
{
    std::memcpy(reserve(bytes.size()), bytes.data(), std::size_t(bytes.size()));
    m_size += bytes.size();
}

void Output::endLine()
{
    append('\n');
    if (m_lineBuffered || m_size >= kBlockBytes)
        flush();
}

bool Output::flush()
{
    const char* p = m_buffer.get();
    qsizetype left = m_size;
    while (left > 0 && m_writeError == 0) {
        const qsizetype written = m_write(p, left);
        if (written < 0) {
            // EINTR leaves m_writeError at 0, so the loop retries the same bytes.
            if (errno != EINTR)
                m_writeError = errno;
            continue;
        }
        p += written;
        left -= written;
    }
    // Cleared after a failure too, so unwritable bytes do not pile up.
    m_size = 0;
    return m_writeError == 0;
}

Output::Write writeToDescriptor(int fd)
{
    return [fd](const char* bytes, qsizetype size) { return qsizetype(::write(fd, bytes, std::size_t(size))); };
}

} // namespace zentrap::linktool
