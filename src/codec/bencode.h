#pragma once
// A reader of bencoded data (BEP 3) that reads values where they lie in the buffer: no tree of
// tokens is built, so a large torrent costs a few passes over its bytes rather than memory for
// every token. It accepts exactly what libtorrent's decoder accepts, with the same bounds on
// nesting and token count, and reads values as libtorrent reads them (the first of duplicate
// keys, integers past 64 bits as 0), so that what the program calls a torrent does not depend
// on which of the two read it. Not for use outside src/codec.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zentrap::codec::bencode {

// One value inside a buffer that decode() checked; empty when absent. Valid as long as the
// buffer.
class Value {
public:
    enum class Type { None, Integer, String, List, Dictionary };

    Value() = default;
    Type type() const;
    explicit operator bool() const { return m_begin != nullptr; }
    // The value's whole encoding.
    std::string_view encoded() const { return {m_begin, std::size_t(m_end - m_begin)}; }
    // A string's bytes; empty for other types.
    std::string_view string() const;
    // An integer; 0 for one that does not fit 64 bits, as for other types.
    std::int64_t integer() const;

    // Calls `visit` with each item of a list, in order, until it returns false. Returns false
    // when a call did.
    template <typename Visit>
    bool forEachItem(Visit&& visit) const
    {
        if (type() != Type::List)
            return true;
        for (const char* item = m_begin + 1; *item != 'e';) {
            const Value value = at(item);
            if (!visit(value))
                return false;
            item = value.m_end;
        }
        return true;
    }

private:
    friend class Dictionary;
    friend std::optional<Value> decode(std::string_view bytes, int depthLimit, int tokenLimit);
    // The value whose encoding starts at `begin` (inside a checked buffer).
    static Value at(const char* begin);

    const char* m_begin = nullptr;
    const char* m_end = nullptr;
};

// A dictionary read where it lies: nothing is copied or indexed, so a dictionary of millions
// of keys costs a walk over its bytes, never memory for its entries. Lookups walk from the
// start and stop at the first match, as libtorrent's do.
class Dictionary {
public:
    struct Entry {
        std::string_view key;
        Value value;
        const char* keyEncoding = nullptr; // where the key's length prefix starts
    };

    Dictionary() = default;
    // Empty when `value` is not a dictionary.
    explicit Dictionary(const Value& value);

    // Calls `visit` with each entry, in the order they are written, until it returns false.
    // Returns false when a call did.
    template <typename Visit>
    bool forEachEntry(Visit&& visit) const
    {
        if (!m_begin)
            return true;
        for (const char* p = m_begin + 1; *p != 'e';) {
            const Entry entry = entryAt(p);
            if (!visit(entry))
                return false;
            p = entry.value.m_end;
        }
        return true;
    }
    // The number of entries, up to `limit` (counting stops there).
    std::size_t countUpTo(std::size_t limit) const;
    // The value of the first entry with this key. The typed forms give nothing when that
    // value has another type, even if a later entry with the key has the type asked for.
    Value find(std::string_view key) const;
    Value findDictionary(std::string_view key) const { return typed(key, Value::Type::Dictionary); }
    Value findList(std::string_view key) const { return typed(key, Value::Type::List); }
    Value findString(std::string_view key) const { return typed(key, Value::Type::String); }
    std::int64_t integerOr(std::string_view key, std::int64_t fallback) const;
    std::string_view stringOr(std::string_view key) const { return findString(key).string(); }

private:
    static Entry entryAt(const char* keyEncoding);
    Value typed(std::string_view key, Value::Type type) const;
    const char* m_begin = nullptr;
};

// The first value of `bytes`, or nothing when libtorrent's decoder would refuse them: broken
// syntax, nesting of `depthLimit` or more, more than `tokenLimit` tokens (every value and
// every end of a list or dictionary counts one). Bytes after the first value are ignored.
std::optional<Value> decode(std::string_view bytes, int depthLimit, int tokenLimit);

// True when `value` holds what a strict encoder never writes: integers or string lengths with
// leading zeros, dictionary keys out of order or repeated.
bool hasSoftError(const Value& value);

} // namespace zentrap::codec::bencode
