#include "update/ftpreplyreader.h"

namespace zentrap::update {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "xyz-": the first line of a reply that goes on until a line starting "xyz ".
bool opensMultiLineReply(QByteArrayView line)
{
    return line.size() >= 4 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]) && line[3] == '-';
}

// "xyz " or a bare "xyz": the last line of the multi-line reply that "xyz-" opened.
bool closesMultiLineReply(QByteArrayView line, QByteArrayView code)
{
    if (!line.startsWith(code))
        return false;
    if (line.size() == code.size())
        return true;
    const char next = line[code.size()];
    return next == ' ' || next == '\r' || next == '\n';
}

} // namespace

FtpReplyReader::FtpReplyReader(qsizetype limit)
    : m_limit(limit)
{
}

bool FtpReplyReader::append(QByteArrayView bytes)
{
    if (m_overflowed)
        return false;
    // Framing only moves bytes from the pending reply to the queue, so the total is known
    // before anything is copied.
    if (bytes.size() > m_limit - heldBytes()) {
        clear();
        m_overflowed = true;
        return false;
    }
    m_pending.append(bytes);
    frameLines();
    return true;
}

void FtpReplyReader::frameLines()
{
    qsizetype replyStart = 0;
    for (;;) {
        // Only the bytes that came since the last look are searched, so a line that arrives a
        // byte at a time costs no more than one that arrives whole.
        const qsizetype lineEnd = m_pending.indexOf('\n', m_lineStart + m_scanned);
        if (lineEnd < 0) {
            m_scanned = m_pending.size() - m_lineStart;
            break;
        }
        const QByteArrayView line = QByteArrayView(m_pending).sliced(m_lineStart, lineEnd + 1 - m_lineStart);
        m_lineStart = lineEnd + 1;
        m_scanned = 0;
        if (m_multiLineCode.isEmpty()) {
            if (opensMultiLineReply(line)) {
                m_multiLineCode = Text(line.first(3).toByteArray());
                continue;
            }
        } else if (closesMultiLineReply(line, m_multiLineCode)) {
            m_multiLineCode.clear();
        } else {
            continue;
        }
        FtpReply reply;
        reply.text = m_pending.mid(replyStart, m_lineStart - replyStart);
        reply.code = textOf(reply.text).left(3);
        m_queuedBytes += reply.text.size();
        m_replies.push_back(std::move(reply));
        replyStart = m_lineStart;
    }
    if (replyStart > 0) {
        m_pending.remove(0, replyStart);
        m_lineStart -= replyStart;
    }
}

FtpReply FtpReplyReader::takeReply()
{
    if (m_replies.empty())
        return {};
    FtpReply reply = std::move(m_replies.front());
    m_replies.pop_front();
    m_queuedBytes -= reply.text.size();
    return reply;
}

void FtpReplyReader::clear()
{
    m_replies.clear();
    m_queuedBytes = 0;
    m_pending.clear();
    m_lineStart = 0;
    m_scanned = 0;
    m_multiLineCode.clear();
    m_overflowed = false;
}

} // namespace zentrap::update
