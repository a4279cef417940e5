#pragma once
// Small operations on GBK text that several subsystems share.

#include "core/text.h"

namespace zentrap {

// The text between the first occurrence of `first` and the next occurrence of `second`
// after it (both case-sensitive); empty when either is missing. An empty `first` matches at
// the start. Used to cut one value out of a page or a header block.
Text textBetween(const Text& text, const Text& first, const Text& second);

// True when `text` contains `word`, ASCII letters compared without regard to case.
bool containsNoCase(const Text& text, std::string_view word);

} // namespace zentrap
