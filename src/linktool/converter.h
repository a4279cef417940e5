#pragma once
// One input, one output line: a wrapped link decoded to its original address, a plain address
// passed through, a torrent file turned into its magnet link; then the form asked for, or a
// JSON object with all of them. An input that does not convert still gets its line (empty, or
// an object with its error), so that outputs pair with inputs line by line.

#include "codec/linkschemes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

namespace zentrap::linktool {

class Output;

enum class Form { Original, Thunder, FlashGet, Qqdl, All };

struct ConversionOptions {
    Form form = Form::Original;
    bool json = false;       // one JSON object a line, every form in it
    bool raw = false;        // the original address as its bytes, not read as text
    bool fullMagnet = false; // magnet links with name, trackers and v2 hash
};

class Converter {
public:
    Converter(const ConversionOptions& options, Output& out);

    // Converts one link (blanks already stripped) and writes its line. Returns why it is not
    // a link, empty when it converted.
    QByteArray convertLink(QByteArrayView input);
    // The same for the torrent file at `path`.
    QByteArray convertTorrent(const QByteArray& path);
    // Writes the line of an input refused before conversion (`input` empty when not held).
    void writeFailure(std::optional<QByteArrayView> input, QByteArrayView reason);

private:
    void writeLine(std::optional<QByteArrayView> input, std::optional<QByteArrayView> original, QByteArrayView error);
    void appendForm(codec::LinkKind kind, QByteArrayView original);
    void appendOriginal(QByteArrayView original);

    ConversionOptions m_options;
    Output& m_out;
    std::unique_ptr<char[]> m_decoded; // decoding buffer, kept between links
    qsizetype m_decodedCapacity = 0;
    QByteArray m_canonicalLink;
    QByteArray m_scratch;
};

} // namespace zentrap::linktool
