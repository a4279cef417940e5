#pragma once
// Standard output of the tool: bytes gathered in a buffer and written in large blocks, or line
// by line for a reader that waits for each line (a terminal, a pipe into a program that acts
// as lines come). A write that fails is remembered and every later one dropped.

#include <QByteArrayView>

#include <functional>
#include <memory>

namespace zentrap::linktool {

class Output {
public:
    // Writes up to `size` bytes: the count written, or -1 with errno set.
    using Write = std::function<qsizetype(const char* bytes, qsizetype size)>;

    Output(Write write, bool lineBuffered);

    // Room for `size` more bytes at the end of the buffer; commit() says how many were used.
    char* reserve(qsizetype size)
    {
        if (m_size + size > m_capacity)
            grow(size);
        return m_buffer.get() + m_size;
    }
    void commit(const char* end) { m_size = end - m_buffer.get(); }

    void append(QByteArrayView bytes);
    void append(char c) { *reserve(1) = c; ++m_size; }
    // Ends the line; it is written now when lines are, else once enough have gathered.
    void endLine();
    // Writes what is gathered; false once a write has failed.
    bool flush();

    // The errno of the write that failed, 0 while none did.
    int writeError() const { return m_writeError; }

private:
    void grow(qsizetype size);

    Write m_write;
    bool m_lineBuffered;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity;
    qsizetype m_size = 0;
    int m_writeError = 0;
};

// Writes to a file descriptor.
Output::Write writeToDescriptor(int fd);

} // namespace zentrap::linktool
