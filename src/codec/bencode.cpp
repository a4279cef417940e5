#include "codec/bencode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace zentrap::codec::bencode {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// libtorrent keeps a string's length prefix and colon in a few bits of its token.
constexpr std::ptrdiff_t kMaxStringHeader = 17;
// libtorrent refuses integers with more digits than this.
constexpr int kMaxIntegerDigits = 20;

// The decimal number from `p` up to `delimiter` (or `end`); false on a byte that is not a digit
// or on overflow. `p` ends on the delimiter.
bool parseNumber(const char*& p, const char* end, char delimiter, std::int64_t& value)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    for (; p < end && *p != delimiter; ++p) {
        if (!isDigit(*p))
            return false;
        const int digit = *p - '0';
        if (value > max / 10 || value * 10 > max - digit)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// The end of the value starting at `p`. Only for checked buffers, whose values are complete.
const char* skip(const char* p)
{
    switch (*p) {
    case 'i':
        while (*p != 'e')
            ++p;
        return p + 1;
    case 'l':
    case 'd':
        for (++p; *p != 'e';)
            p = skip(p);
        return p + 1;
    default: {
        std::int64_t length = 0;
        for (; *p != ':'; ++p)
            length = length * 10 + (*p - '0');
        return p + 1 + length;
    }
    }
}

// A string's bytes, for a string value starting at `p`.
std::string_view stringAt(const char* p)
{
    std::int64_t length = 0;
    for (; *p != ':'; ++p)
        length = length * 10 + (*p - '0');
    return {p + 1, std::size_t(length)};
}

} // namespace

Value Value::at(const char* begin)
{
    Value value;
    value.m_begin = begin;
    value.m_end = skip(begin);
    return value;
}

Value::Type Value::type() const
{
    if (!m_begin)
        return Type::None;
    switch (*m_begin) {
    case 'i': return Type::Integer;
    case 'l': return Type::List;
    case 'd': return Type::Dictionary;
    default: return Type::String;
    }
}

std::string_view Value::string() const
{
    return type() == Type::String ? stringAt(m_begin) : std::string_view();
}

std::int64_t Value::integer() const
{
    if (type() != Type::Integer)
        return 0;
    const char* p = m_begin + 1;
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    std::int64_t value = 0;
    if (!parseNumber(p, m_end, 'e', value))
        return 0;
    return negative ? -value : value;
}

Dictionary::Dictionary(const Value& value)
    : m_begin(value.type() == Value::Type::Dictionary ? value.m_begin : nullptr)
{
}

Dictionary::Entry Dictionary::entryAt(const char* keyEncoding)
{
    const std::string_view key = stringAt(keyEncoding);
    return {key, Value::at(key.data() + key.size()), keyEncoding};
}

std::size_t Dictionary::countUpTo(std::size_t limit) const
{
    std::size_t count = 0;
    forEachEntry([&](const Entry&) { return ++count < limit; });
    return count;
}

Value Dictionary::find(std::string_view key) const
{
    Value found;
    forEachEntry([&](const Entry& entry) {
        if (entry.key != key)
            return true;
        found = entry.value;
        return false;
    });
    return found;
}

Value Dictionary::typed(std::string_view key, Value::Type type) const
{
    const Value value = find(key);
    return value.type() == type ? value : Value();
}

std::int64_t Dictionary::integerOr(std::string_view key, std::int64_t fallback) const
{
    const Value value = find(key);
    return value.type() == Value::Type::Integer ? value.integer() : fallback;
}

std::optional<Value> decode(std::string_view bytes, int depthLimit, int tokenLimit)
{
    // Open lists and dictionaries; a dictionary's state tells whether a key or a value is next.
    enum Frame : unsigned char { List, DictionaryKey, DictionaryValue };
    std::vector<Frame> open;
    open.reserve(std::size_t(std::max(depthLimit, 0)));
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (p == end)
        return std::nullopt;
    for (;;) {
        if (p >= end || int(open.size()) >= depthLimit || --tokenLimit < 0)
            return std::nullopt;
        const char token = *p;
        const std::size_t parent = open.size();
        if (parent > 0 && open.back() == DictionaryKey && !isDigit(token) && token != 'e')
            return std::nullopt;
        switch (token) {
        case 'd':
            open.push_back(DictionaryKey);
            ++p;
            break;
        case 'l':
            open.push_back(List);
            ++p;
            break;
        case 'i': {
            ++p;
            if (p == end)
                return std::nullopt;
            if (*p == '-' && ++p == end)
                return std::nullopt;
            int digits = 0;
            do {
                if (!isDigit(*p))
                    return std::nullopt;
                ++p;
                ++digits;
                if (p == end)
                    return std::nullopt;
            } while (*p != 'e');
            if (digits > kMaxIntegerDigits)
                return std::nullopt;
            ++p;
            break;
        }
        case 'e':
            if (open.empty() || open.back() == DictionaryValue)
                return std::nullopt;
            open.pop_back();
            ++p;
            break;
        default: {
            if (!isDigit(token))
                return std::nullopt;
            const char* const start = p;
            std::int64_t length = token - '0';
            if (++p >= end || !parseNumber(p, end, ':', length) || p == end)
                return std::nullopt;
            if (length > end - p - 1 || p + 1 - start > kMaxStringHeader)
                return std::nullopt;
            p += 1 + length;
            break;
        }
        }
        // A value in a dictionary is followed by a key, a key by a value.
        if (token != 'e' && parent > 0 && open[parent - 1] != List)
            open[parent - 1] = open[parent - 1] == DictionaryKey ? DictionaryValue : DictionaryKey;
        if (open.empty())
            break;
    }
    return Value::at(bytes.data());
}

bool hasSoftError(const Value& value)
{
    const std::string_view encoded = value.encoded();
    switch (value.type()) {
    case Value::Type::None:
        return false;
    case Value::Type::Integer:
        return encoded[1] == '0' && encoded[2] != 'e';
    case Value::Type::String:
        return encoded[0] == '0' && encoded[1] != ':';
    case Value::Type::List:
        return !value.forEachItem([](const Value& item) { return !hasSoftError(item); });
    case Value::Type::Dictionary:
        break;
    }
    std::string_view previous;
    bool first = true;
    return !Dictionary(value).forEachEntry([&](const Dictionary::Entry& entry) {
        const char* const prefix = entry.keyEncoding;
        if (prefix[0] == '0' && prefix[1] != ':')
            return false;
        if (hasSoftError(entry.value))
            return false;
        if (!first && previous >= entry.key)
            return false; // out of order, or the same key twice
        previous = entry.key;
        first = false;
        return true;
    });
}

} // namespace zentrap::codec::bencode
