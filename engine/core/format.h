// Number formats the game prints ("00", "0.00", "{0:0}:{1:00}"), independent of the C locale.
//
// Rounding is of the decimal the value reads as, halves away from zero: 2.5 -> "3",
// -2.5 -> "-3", 0.125 with "0.00" -> "0.13", 1.005 with "0.00" -> "1.01". "Reads as" is the
// shortest decimal that converts back to the same value; a double that is exactly a float is
// read at float precision, because game values are floats and 1.005f should print like 1.005.
// A result that rounds to zero prints without a minus sign. NaN and infinities print as
// "NaN", "Infinity" and "-Infinity".
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// Fixed decimals: FormatFixed(3.14159, 2) = "3.14". Negative decimals count as 0.
std::string FormatFixed(double v, int decimals);

// Integer digits padded with zeros to width, sign in front: (5, 2) = "05", (-3, 2) = "-03".
std::string FormatZeroPadded(long v, int width);

// A custom numeric pattern: '0' is a digit always shown, '#' a digit shown only when it
// matters, the first '.' the decimal point; ',' is accepted and ignored (no grouping).
// Zeros before the point set the minimum integer digits, placeholders after it the decimals
// (trailing '#' decimals are dropped when zero). Text before and after the placeholders is
// copied as it stands: "0.0 km". An empty pattern gives FormatGeneral.
std::string FormatNumber(double v, std::string_view pattern);

// The shortest form that reads back as v: 5 -> "5", 0.1f -> "0.1"; exponent form ("1E+20",
// "1E-07") outside 1e-5 .. 1e15.
std::string FormatGeneral(double v);

// "{0:0}:{1:00}": (2, 5) = "2:05".
std::string FormatMinutesSeconds(int minutes, int seconds);

// Composite pattern with placeholders "{i}", "{i:pattern}" and "{i,width[:pattern]}" (width
// pads with spaces, on the left when positive, on the right when negative); "{{" and "}}" are
// literal braces. A placeholder that is malformed or names a missing argument is logged and
// copied as it stands.
std::string FormatComposite(std::string_view pattern, std::span<const double> args);
std::string FormatComposite(std::string_view pattern, std::initializer_list<double> args);

// Plain decimal digits, no grouping.
std::string ToDecimalString(long v);

// A file path with every byte outside the unreserved set and '/' percent-escaped, as a file:// URL
// or an SQLite URI carries it.
std::string EscapePath(std::string_view path);

}  // namespace engine
