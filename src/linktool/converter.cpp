/*
 * Turns one link or torrent file into one output line. Each conversion settles on an original
 * address, a reason for failure, or both, and passes them to writeLine, the one place that ends a
 * line; an empty reason means success. The wrapped forms are encoded afresh from the original
 * address, even when the input already was such a link. The decoding and scratch buffers are
 * reused from call to call, so a converter handles one input at a time.
 */
#include "linktool/converter.h"

#include "linktool/output.h"
#include "linktool/text.h"
#include "linktool/torrentinput.h"

#include <cstring>

namespace zentrap::linktool {
namespace {

using codec::LinkKind;

constexpr char kNotALink[] = "not a link";
constexpr char kNoAddress[] = "the link holds no address";
constexpr char kZeroByte[] = "holds a zero byte";

} // namespace

// The options are copied, but the output is held by reference and must outlive the converter.
Converter::Converter(const ConversionOptions& options, Output& out)
    : m_options(options), m_out(out)
{
}

QByteArray Converter::convertLink(QByteArrayView input)
{
    if (std::memchr(input.data(), 0, std::size_t(input.size()))) {
        writeFailure(input, kZeroByte);
        return kZeroByte;
    }
    const std::optional<LinkKind> kind = recogniseLinkAnyCase(input);
    if (!kind) {
        if (!startsWithScheme(input)) {
            writeLine(input, std::nullopt, kNotALink);
            return kNotALink;
        }
        writeLine(input, input, {});
        return {};
    }
    QByteArrayView link = input;
    // The FlashGet decoder knows its prefix in the one case its links are written in.
    if (*kind == LinkKind::FlashGet && !link.startsWith(codec::kFlashGetPrefix)) {
        m_canonicalLink = codec::kFlashGetPrefix + input.sliced(sizeof codec::kFlashGetPrefix - 1).toByteArray();
        link = m_canonicalLink;
    }
    const qsizetype capacity = codec::decodedLinkCapacity(link.size());
    // The buffer only grows: links needing 100, 60 and 200 bytes allocate at the first and the
    // third. Old contents need no copying, as each link is written out before the next is decoded.
    if (capacity > m_decodedCapacity) {
        m_decoded.reset(new char[std::size_t(capacity)]);
        m_decodedCapacity = capacity;
    }
    const QByteArrayView original = codec::decodeLinkInto(*kind, link, m_decoded.get());
    // What was decoded is passed along even though it failed, so that a JSON line shows it beside
    // the error.
    if (!startsWithScheme(original)) {
        writeLine(input, original, kNoAddress);
        return kNoAddress;
    }
    writeLine(input, original, {});
    return {};
}

QByteArray Converter::convertTorrent(const QByteArray& path)
{
    const TorrentMagnet magnet = magnetOfTorrentFile(path, m_options.fullMagnet);
    writeLine(QByteArrayView(path), magnet.error.isEmpty() ? std::optional<QByteArrayView>(magnet.link) : std::nullopt,
              magnet.error);
    return magnet.error;
}

// `reason` must not be empty: writeLine would take that for success and read the original address
// that is absent here.
void Converter::writeFailure(std::optional<QByteArrayView> input, QByteArrayView reason)
{
    writeLine(input, std::nullopt, reason);
}

void Converter::appendForm(LinkKind kind, QByteArrayView original)
{
    char* at = m_out.reserve(codec::encodedLinkSize(kind, original.size()));
    m_out.commit(codec::encodeLinkTo(kind, original, at));
}

void Converter::appendOriginal(QByteArrayView original)
{
    if (m_options.raw)
        m_out.append(original);
    else
        appendAsText(m_out, original, Escaping::Percent, m_scratch);
}

// An empty `error` requires `original` to be set, since the forms are built from it. In JSON a
// refused "abc" gives "input":"abc", null for the original, the three forms and the charset, and
// "error":"not a link".
void Converter::writeLine(std::optional<QByteArrayView> input, std::optional<QByteArrayView> original, QByteArrayView error)
{
    const bool converted = error.isEmpty();
    if (m_options.json) {
        m_out.append("{\"input\":");
        if (input) {
            m_out.append('"');
            appendAsText(m_out, *input, Escaping::Json, m_scratch);
            m_out.append('"');
        } else {
            m_out.append("null");
        }
        m_out.append(",\"original\":");
        std::optional<codec::Charset> charset;
        if (original) {
            m_out.append('"');
            // The charset is learnt while the address is written, and kept because its own key
            // comes after the forms.
            charset = appendAsText(m_out, *original, Escaping::Json, m_scratch);
            m_out.append('"');
        } else {
            m_out.append("null");
        }
        static constexpr std::pair<const char*, LinkKind> kForms[] = {
            {",\"thunder\":", LinkKind::Thunder}, {",\"flashget\":", LinkKind::FlashGet}, {",\"qqdl\":", LinkKind::Qqdl}};
        for (const auto& [key, kind] : kForms) {
            m_out.append(key);
            if (converted) {
                m_out.append('"');
                // Forms go between the quotes unescaped, which relies on encoded links holding no
                // quote, backslash or control character.
                appendForm(kind, *original);
                m_out.append('"');
            } else {
                m_out.append("null");
            }
        }
        m_out.append(",\"charset\":");
        if (charset) {
            m_out.append('"');
            m_out.append(codec::charsetName(*charset));
            m_out.append('"');
        } else {
            m_out.append("null");
        }
        m_out.append(",\"error\":");
        if (converted)
            m_out.append("null");
        else
            appendJsonString(m_out, error);
        m_out.append('}');
    } else if (converted) {
        switch (m_options.form) {
        case Form::Original: appendOriginal(*original); break;
        case Form::Thunder: appendForm(LinkKind::Thunder, *original); break;
        case Form::FlashGet: appendForm(LinkKind::FlashGet, *original); break;
        case Form::Qqdl: appendForm(LinkKind::Qqdl, *original); break;
        case Form::All:
            appendOriginal(*original);
            m_out.append('\t');
            appendForm(LinkKind::Thunder, *original);
            m_out.append('\t');
            appendForm(LinkKind::FlashGet, *original);
            m_out.append('\t');
            appendForm(LinkKind::Qqdl, *original);
            break;
        }
    }
    // Reached for failures too: in plain mode nothing was appended for them, which leaves the
    // empty line that keeps outputs paired with inputs.
    m_out.endLine();
}

} // namespace zentrap::linktool
