#pragma once
// The header lines that a WinInet-era browser added of its own, which the sites the program
// talks to were written against. The page and login engines share them; they differ only in
// how they look for a name the caller already wrote and in whether the Accept list names
// image/bmp. Not for use outside src/http.

#include "core/text.h"

namespace zentrap::http {

struct HeaderDefaults {
    // How a default is found already named in the text built so far, case-insensitively:
    // as the bare word (so "Accept-Language: en" also keeps the Accept default away), or as
    // the word followed by ": ".
    enum class NameTest { Word, WordColonBlank };
    NameTest nameTest = NameTest::Word;
    bool acceptListsBmp = true;
    // Content-Type and Content-Length of a POST: added only when not named (true), or always.
    bool contentHeadersUnlessNamed = true;
};

// "Accept: ...\r\n" with the browser's list of types.
Text acceptLine(bool listsBmp);

// The caller's header text followed by the Accept, Referer and Accept-Language defaults and,
// for a POST with a body, its Content-Type and Content-Length, each ending in CR LF.
Text withDefaultHeaders(const Text& headerText, const Text& url, const Text& method, const Bytes& body,
                        const HeaderDefaults& rules);

} // namespace zentrap::http
