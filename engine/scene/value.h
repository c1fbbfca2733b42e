// A loosely typed value passed to operations called by name (buttons, automation, animation
// events) and returned from them. Numbers travel as double, like JSON.
#pragma once

#include <cmath>
#include <limits>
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

// The whole numbers an integer (or enum) argument of type U holds, as doubles: every one of
// them converts exactly, and anything outside would not convert at all.
template <class U>
struct WholeRange {
  using Int = typename std::conditional_t<std::is_enum_v<U>, std::underlying_type<U>,
                                          std::type_identity<U>>::type;
  static double Low() { return std::is_signed_v<Int> ? -High() : 0.0; }
  // Exclusive: 2^digits is one past the largest, and exact as a double where the largest of a
  // 64-bit type is not.
  static double High() { return std::ldexp(1.0, std::numeric_limits<Int>::digits); }
};

// Converts a Value into an operation argument; nullopt when the kinds do not fit or the number
// is outside what the argument's type holds.
template <class T>
std::optional<Bare<T>> FromValue(const Value& v) {
  using U = Bare<T>;
  if constexpr (std::is_same_v<U, bool>) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* d = std::get_if<double>(&v)) return *d != 0.0;
    return std::nullopt;
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    if (auto* d = std::get_if<double>(&v)) {
      // The range test comes first: casting a number the type cannot hold is undefined.
      if (!(*d >= WholeRange<U>::Low() && *d < WholeRange<U>::High()) || *d != std::trunc(*d))
        return std::nullopt;
      return static_cast<U>(static_cast<typename WholeRange<U>::Int>(*d));
    }
    if (auto* b = std::get_if<bool>(&v)) return static_cast<U>(*b ? 1 : 0);
    return std::nullopt;
  } else if constexpr (std::is_floating_point_v<U>) {
    if (auto* d = std::get_if<double>(&v)) {
      if (std::isfinite(*d) && std::fabs(*d) > double(std::numeric_limits<U>::max())) return std::nullopt;
      return static_cast<U>(*d);
    }
    return std::nullopt;
  } else if constexpr (std::is_same_v<U, std::string>) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
  } else {
    static_assert(sizeof(U) == 0, "operation argument type not supported by name calls");
  }
}

// What an operation argument of type T takes, for the error text of a call that does not fit.
template <class T>
std::string ExpectedArgument() {
  using U = Bare<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return "a boolean";
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    using Int = typename WholeRange<U>::Int;
    return "a whole number from " + std::to_string(std::numeric_limits<Int>::min()) + " to " +
           std::to_string(std::numeric_limits<Int>::max());
  } else if constexpr (std::is_floating_point_v<U>) {
    return std::is_same_v<U, float> ? "a number of at most 3.4e38 in size" : "a number";
  } else {
    return "a string";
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
