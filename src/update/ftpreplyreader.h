#pragma once
// Framing of the FTP control connection: bytes as TCP delivers them in, whole replies out, in
// the order the server sent them. A multi-line reply ("xyz-" ... "xyz ") is one reply however
// its bytes were split or merged. What the reader holds is capped, so a server that never ends
// its reply cannot make the program grow.

#include "core/text.h"

#include <QByteArrayView>

#include <deque>

namespace zentrap::update {

struct FtpReply {
    Text code;  // the first three characters of the reply
    Bytes text; // every line of the reply as received, line ends included
};

class FtpReplyReader {
public:
    static constexpr qsizetype kDefaultLimit = 64 * 1024;

    explicit FtpReplyReader(qsizetype limit = kDefaultLimit);

    // Frames the bytes that arrived. Returns false once the reader holds more than its limit
    // (whole replies not yet taken and the reply still pending): the connection then speaks no
    // FTP the program can follow. An overflowed reader drops what it held and takes nothing
    // more until clear().
    bool append(QByteArrayView bytes);

    bool hasReply() const { return !m_replies.empty(); }
    // The oldest whole reply not yet taken; an empty reply when there is none.
    FtpReply takeReply();
    // The whole replies not yet taken, oldest first.
    qsizetype queuedReplies() const { return qsizetype(m_replies.size()); }
    const FtpReply& queuedReply(qsizetype index) const { return m_replies[size_t(index)]; }

    bool overflowed() const { return m_overflowed; }
    qsizetype heldBytes() const { return m_queuedBytes + m_pending.size(); }
    // Forgets everything, for a new connection.
    void clear();

private:
    void frameLines();

    qsizetype m_limit;
    std::deque<FtpReply> m_replies;
    qsizetype m_queuedBytes = 0;
    Bytes m_pending;             // bytes of the reply not yet complete
    qsizetype m_lineStart = 0;   // where the pending reply's unfinished line starts
    qsizetype m_scanned = 0;     // bytes of that line already searched for its end
    Text m_multiLineCode;        // code of an open multi-line reply; empty when none is open
    bool m_overflowed = false;
};

} // namespace zentrap::update
