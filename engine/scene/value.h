// A loosely typed value passed to operations called by name (buttons, automation, animation
// events) and returned from them. Numbers travel as double, like JSON.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace engine {

using Value = std::variant<std::monostate, bool, double, std::string>;

std::string DescribeValue(const Value& v);

namespace detail {

template <class T>
using Bare = std::remove_cvref_t<T>;

// Converts a Value into an operation argument; nullopt when the kinds do not fit.
template <class T>
std::optional<Bare<T>> FromValue(const Value& v) {
  using U = Bare<T>;
  if constexpr (std::is_same_v<U, bool>) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* d = std::get_if<double>(&v)) return *d != 0.0;
    return std::nullopt;
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    if (auto* d = std::get_if<double>(&v)) {
      if (*d != static_cast<double>(static_cast<long long>(*d))) return std::nullopt;
      return static_cast<U>(static_cast<long long>(*d));
    }
    if (auto* b = std::get_if<bool>(&v)) return static_cast<U>(*b ? 1 : 0);
    return std::nullopt;
  } else if constexpr (std::is_floating_point_v<U>) {
    if (auto* d = std::get_if<double>(&v)) return static_cast<U>(*d);
    return std::nullopt;
  } else if constexpr (std::is_same_v<U, std::string>) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
  } else {
    static_assert(sizeof(U) == 0, "operation argument type not supported by name calls");
  }
}

template <class R>
Value ToValue(R&& r) {
  using U = Bare<R>;
  if constexpr (std::is_same_v<U, bool>) {
    return Value(static_cast<bool>(r));
  } else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U>) {
    return Value(static_cast<double>(r));
  } else if constexpr (std::is_convertible_v<U, std::string>) {
    return Value(std::string(r));
  } else {
    static_assert(sizeof(U) == 0, "operation result type not supported by name calls");
  }
}

}  // namespace detail
}  // namespace engine
