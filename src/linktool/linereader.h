#pragma once
// The lines of a stream, read through a buffer of fixed size: a line longer than the limit is
// reported as too long and skipped without being held, so memory stays bounded whatever the
// input. LF ends a line; a CR before it belongs to the line end (CR LF files).

#include <QByteArrayView>

#include <functional>
#include <memory>

namespace zentrap::linktool {

class LineReader {
public:
    // Reads up to `capacity` bytes into `buffer`: the count, 0 at the end of the stream, or -1
    // with errno set.
    using Read = std::function<qsizetype(char* buffer, qsizetype capacity)>;

    struct Line {
        QByteArrayView text; // without its line end; empty for a line that is too long
        qint64 number = 0;   // 1-based, blank lines counted
        bool tooLong = false;
    };

    // `bufferBytes` is raised to what the longest allowed line needs.
    LineReader(Read read, qsizetype maxLineBytes, qsizetype bufferBytes = qsizetype(1) << 20);

    // The next line, valid until the next call; false at the end of the stream or once a read
    // failed. A last line without a line end is still a line.
    bool next(Line& line);
    // The errno of the read that failed, 0 while none did.
    int readError() const { return m_readError; }

private:
    void fill();

    Read m_read;
    qsizetype m_maxLineBytes;
    qsizetype m_capacity;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_begin = 0; // start of the line being read
    qsizetype m_scanned = 0; // where the search for its end goes on
    qsizetype m_end = 0;   // end of the bytes read
    qint64 m_number = 0;
    bool m_skipping = false; // inside a line already reported as too long
    bool m_atEnd = false;
    int m_readError = 0;
};

// Reads a file descriptor, retrying reads that a signal interrupted.
LineReader::Read readFromDescriptor(int fd);

} // namespace zentrap::linktool
