#include "core/textops.h"

namespace zentrap {

Text textBetween(const Text& text, const Text& first, const Text& second)
{
    const qsizetype at = text.indexOf(first);
    if (at < 0)
        return {};
    const qsizetype start = at + first.size();
    const qsizetype end = text.indexOf(second, start);
    if (end < 0)
        return {};
    return text.mid(start, end - start);
}

bool containsNoCase(const Text& text, std::string_view word)
{
    return text.toLower().contains(QByteArray(word.data(), qsizetype(word.size())).toLower());
}

} // namespace zentrap
