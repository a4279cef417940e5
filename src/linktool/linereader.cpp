/*
 * Cuts a byte stream into numbered lines inside one fixed buffer. next() searches the unread bytes
 * for LF and calls fill() only when they hold no complete line. The offsets keep the order m_begin
 * <= m_scanned <= m_end <= m_capacity, and returned text points straight into the buffer.
 */
#include "linktool/linereader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zentrap::linktool {

LineReader::LineReader(Read read, qsizetype maxLineBytes, qsizetype bufferBytes)
    : m_read(std::move(read))
    , m_maxLineBytes(maxLineBytes)
    // room for the longest allowed line with its CR LF, so that one is always seen whole
    , m_capacity(std::max(bufferBytes, maxLineBytes + 2))
    , m_buffer(new char[std::size_t(m_capacity)])
{
}

void LineReader::fill()
{
    // Needs free room: a read of capacity 0 would return 0 and pass for the end of the stream.
    const qsizetype got = m_read(m_buffer.get() + m_end, m_capacity - m_end);
    if (got < 0) {
        m_readError = errno ? errno : EIO;
        m_atEnd = true;
    } else if (got == 0) {
        m_atEnd = true;
    } else {
        m_end += got;
    }
}

bool LineReader::next(Line& line)
{
    char* const data = m_buffer.get();
    for (;;) {
        if (m_skipping) {
            const void* lf = std::memchr(data + m_begin, '\n', std::size_t(m_end - m_begin));
            if (lf) {
                m_begin = m_scanned = static_cast<const char*>(lf) - data + 1;
                m_skipping = false;
                continue;
            }
            m_begin = m_scanned = m_end = 0;
            // The line being skipped was already reported and counted, so its end yields nothing
            // more.
            if (m_atEnd)
                return false;
            fill();
            continue;
        }
        const void* lf = std::memchr(data + m_scanned, '\n', std::size_t(m_end - m_scanned));
        if (lf || (m_atEnd && m_begin < m_end)) {
            const qsizetype lineEnd = lf ? static_cast<const char*>(lf) - data : m_end;
            qsizetype length = lineEnd - m_begin;
            // For "ab\r\n" the LF is at 3, the length 3 drops to 2, and the next line begins at 4.
            if (length > 0 && data[m_begin + length - 1] == '\r')
                --length;
            line.number = ++m_number;
            line.tooLong = length > m_maxLineBytes;
            line.text = line.tooLong ? QByteArrayView() : QByteArrayView(data + m_begin, length);
            m_begin = m_scanned = lf ? lineEnd + 1 : m_end;
            return true;
        }
        if (m_atEnd)
            return false;
        m_scanned = m_end;
        // With a limit of 5, six bytes may still be "abcde" and a CR; a seventh that is no LF
        // leaves at least six bytes of text.
        if (m_end - m_begin >= m_maxLineBytes + 2) {
            // Too long whatever ends it: reported now, the rest skipped as it comes.
            line = {QByteArrayView(), ++m_number, true};
            m_skipping = true;
            m_begin = m_scanned = m_end = 0;
            return true;
        }
        // Moving the partial line to the front guarantees room for fill(), as fewer than
        // m_maxLineBytes + 2 bytes are held here.
        if (m_begin > 0) {
            std::memmove(data, data + m_begin, std::size_t(m_end - m_begin));
            m_end -= m_begin;
            m_scanned -= m_begin;
            m_begin = 0;
        }
        fill();
    }
}

LineReader::Read readFromDescriptor(int fd)
{
    return [fd](char* buffer, qsizetype capacity) -> qsizetype {
        for (;;) {
            const ssize_t got = ::read(fd, buffer, std::size_t(capacity));
            if (got >= 0 || errno != EINTR)
                return qsizetype(got);
        }
    };
}

} // namespace zentrap::linktool
