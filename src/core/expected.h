#pragma once
// A value, or the reason there is none: how a call of the program says that it failed and why.
// The shape of C++23's std::expected, as far as the program uses it; callers decide what a
// failure means to the user.

#include <utility>
#include <variant>

namespace zentrap {

template <typename E>
struct Unexpected {
    E error;
};

template <typename E>
Unexpected<E> unexpected(E error)
{
    return {std::move(error)};
}

template <typename T, typename E>
class Expected {
public:
    Expected(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Expected(Unexpected<E> failure) : m_state(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Only with a value (has_value()).
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    const T* operator->() const { return &value(); }
    // Only without one.
    const E& error() const { return std::get<1>(m_state); }

    T value_or(T fallback) const& { return has_value() ? value() : std::move(fallback); }
    T value_or(T fallback) && { return has_value() ? std::move(*this).value() : std::move(fallback); }

private:
    std::variant<T, E> m_state;
};

} // namespace zentrap
