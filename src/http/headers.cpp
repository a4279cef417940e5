#include "http/headers.h"

#include "core/textops.h"

namespace zentrap::http {

Text acceptLine(bool listsBmp)
{
    return Text("Accept: image/gif, ") + (listsBmp ? "image/bmp, " : "")
        + "image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
          "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
}

Text withDefaultHeaders(const Text& headerText, const Text& url, const Text& method, const Bytes& body,
                        const HeaderDefaults& rules)
{
    Text text = headerText;
    const auto named = [&](std::string_view word) {
        if (rules.nameTest == HeaderDefaults::NameTest::Word)
            return containsNoCase(text, word);
        return containsNoCase(text, std::string(word) + ": ");
    };
    if (!named("Accept"))
        text += acceptLine(rules.acceptListsBmp);
    if (!named("Referer"))
        text += "Referer: " + url + "\r\n";
    if (!named("Accept-Language"))
        text += "Accept-Language: zh-cn\r\n";
    if (method == "POST" && !body.isEmpty()) {
        if (!rules.contentHeadersUnlessNamed || !named("Content-Type"))
            text += "Content-Type: application/x-www-form-urlencoded\r\n";
        if (!rules.contentHeadersUnlessNamed || !named("Content-Length"))
            text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    return text;
}

} // namespace zentrap::http
