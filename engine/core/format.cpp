/*
 * Turns numbers into text through one decimal form: ShortestDecimal breaks a double into digits
 * and a point position, RoundDecimal shortens it, and FormatWith or FormatGeneral lays the digits
 * out. Rounding works on the decimal digits and not on the binary value. FormatComposite fills
 * {index,width:pattern} placeholders by calling FormatNumber for each one, and bad placeholders
 * are logged and copied to the output instead of failing. Small helpers for padded integers and
 * escaped paths stand beside this.
 */
#include "engine/core/format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/core/log.h"

namespace engine {
namespace {

// Far beyond anything printed, small enough that a bad argument cannot allocate wildly.
constexpr int kMaxDigits = 64;

// A decimal magnitude: value = 0.digits * 10^intDigits, i.e. the first intDigits characters of
// digits (padded with zeros when it is shorter) are the integer part.
struct Decimal {
  std::string digits;
  // May be zero or negative: 0.00123 is digits "123" with intDigits -2, meaning two zeros between
  // the point and the first digit.
  int intDigits = 0;
  bool negative = false;
};

// True when v went through float without loss. The range test comes first because converting a
// double beyond float's range is undefined; NaN fails it too.
bool IsFloatExact(double v) {
  return std::fabs(v) <= 3.4028234663852886e38 && static_cast<double>(static_cast<float>(v)) == v;
}

Decimal ShortestDecimal(double v) {
  char buffer[64];
  std::to_chars_result result =
      IsFloatExact(v)
          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v),
                          std::chars_format::scientific)
          : std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));

  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] != 'e'; ++i)
    if (text[i] != '.') d.digits += text[i];
  int exponent = 0;
  if (i < text.size()) {
    const char* first = text.data() + i + 1;
    // from_chars accepts a minus sign but not a plus.
    if (*first == '+') ++first;
    std::from_chars(first, text.data() + text.size(), exponent);
  }
  // Scientific form has one digit before the point, so exponent 0 means one integer digit.
  d.intDigits = exponent + 1;
  return d;
}

// Rounds to `decimals` digits after the point, halves away from zero (on the magnitude).
void RoundDecimal(Decimal& d, int decimals) {
  // How many leading digits survive. If that is all of them there is nothing to round; missing
  // places are read as zeros later by DigitAt.
  const int keep = d.intDigits + decimals;
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The first digit lies more than one place beyond the last one kept, so the value rounds to
  // zero: 0.001 to one decimal gives keep = -1.
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  // keep may be 0 here, and the first digit then decides alone: 0.5 to no decimals drops its 5,
  // carries into an empty string and becomes "1".
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (!up) return;
  // Carries through a run of nines. 9.96 to one decimal keeps "99", turns it into "00", and the
  // insertion below makes "100" with two integer digits, which is 10.0.
  int i = keep - 1;
  for (; i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9'; --i)
    d.digits[static_cast<std::size_t>(i)] = '0';
  if (i >= 0) {
    ++d.digits[static_cast<std::size_t>(i)];
  } else {
    d.digits.insert(d.digits.begin(), '1');
    ++d.intDigits;
  }
}

// An empty digit string counts as zero as well, which is what RoundDecimal leaves for values that
// vanish.
bool IsZero(const Decimal& d) {
  return std::all_of(d.digits.begin(), d.digits.end(), [](char c) { return c == '0'; });
}

// Reading outside the stored digits gives '0' on either side. This lets digits "15" with intDigits
// 4 print as 1500 without being padded first.
char DigitAt(const Decimal& d, int position) {  // position 0 = first digit of d.digits
  return position >= 0 && position < static_cast<int>(d.digits.size())
             ? d.digits[static_cast<std::size_t>(position)]
             : '0';
}

// The integer digits without leading zeros (empty for a zero integer part).
std::string IntegerDigits(const Decimal& d) {
  std::string out;
  for (int p = 0; p < d.intDigits; ++p) {
    const char c = DigitAt(d, p);
    if (!out.empty() || c != '0') out += c;
  }
  return out;
}

std::string SpecialValue(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Infinity" : "Infinity";
}

struct NumberPattern {
  std::string_view prefix, suffix;
  int intMin = 0;
  int fracMin = 0;
  int fracMax = 0;
  bool hasPlaceholder = false;
};

// Splits a pattern into literal prefix, numeric part and literal suffix. The numeric part is the
// first unbroken run of 0, #, point and comma; commas in it have no effect. "#,##0.0#" gives
// intMin 1, fracMin 1 and fracMax 2.
NumberPattern ParsePattern(std::string_view pattern) {
  NumberPattern p;
  const std::size_t begin = pattern.find_first_of("0#.");
  // Without any placeholder the whole pattern is literal text, and FormatWith returns it without
  // the number.
  if (begin == std::string_view::npos) {
    p.prefix = pattern;
    return p;
  }
  std::size_t end = begin;
  constexpr std::string_view kNumeric = "0#.,";
  while (end < pattern.size() && kNumeric.find(pattern[end]) != std::string_view::npos) ++end;
  p.prefix = pattern.substr(0, begin);
  p.suffix = pattern.substr(end);
  p.hasPlaceholder = true;

  bool inFraction = false;
  int intPlaces = 0, firstIntZero = -1;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = pattern[i];
    if (c == '.') {
      inFraction = true;  // later points are ignored
    } else if (c == '0' || c == '#') {
      if (inFraction) {
        ++p.fracMax;
        // A zero makes all fraction places up to it mandatory, so "0.#0" requires two digits.
        if (c == '0') p.fracMin = p.fracMax;
      } else {
        if (c == '0' && firstIntZero < 0) firstIntZero = intPlaces;
        ++intPlaces;
      }
    }
  }
  // Every integer place from the first zero on is mandatory, whether written 0 or #: "#0#" has
  // three places, the first zero at index 1, and so needs two digits.
  p.intMin = firstIntZero < 0 ? 0 : intPlaces - firstIntZero;
  p.intMin = std::min(p.intMin, kMaxDigits);
  p.fracMax = std::min(p.fracMax, kMaxDigits);
  p.fracMin = std::min(p.fracMin, p.fracMax);
  return p;
}

std::string FormatWith(double v, const NumberPattern& p) {
  // Returned bare, without the pattern's prefix and suffix.
  if (!std::isfinite(v)) return SpecialValue(v);
  std::string out(p.prefix);
  if (!p.hasPlaceholder) return out;

  Decimal d = ShortestDecimal(v);
  RoundDecimal(d, p.fracMax);
  // Tested after rounding, so -0.004 to two decimals is "0.00" and not "-0.00".
  if (d.negative && !IsZero(d)) out += '-';

  std::string integer = IntegerDigits(d);
  if (static_cast<int>(integer.size()) < p.intMin)
    integer.insert(0, static_cast<std::size_t>(p.intMin) - integer.size(), '0');
  out += integer;

  std::string fraction;
  for (int i = 0; i < p.fracMax; ++i) fraction += DigitAt(d, d.intDigits + i);
  // Trims optional zeros only: 2.5 under "0.0#" first yields "50" and is cut to "5", where fracMin
  // stops it. If nothing is left, the point is dropped as well.
  while (static_cast<int>(fraction.size()) > p.fracMin && fraction.back() == '0')
    fraction.pop_back();
  if (!fraction.empty()) out += '.' + fraction;
  out += p.suffix;
  return out;
}

// Needs at least one digit. The exponent has at least two digits, so 0.00000015 becomes "1.5E-07".
std::string ExponentForm(const Decimal& d) {
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  if (d.digits.size() > 1) out += '.' + d.digits.substr(1);
  const int exponent = d.intDigits - 1;
  const std::string magnitude = std::to_string(std::abs(exponent));
  out += exponent < 0 ? "E-" : "E+";
  if (magnitude.size() < 2) out += '0';
  return out + magnitude;
}

void LogBadPlaceholder(std::string_view pattern, std::string_view why) {
  log::Error("format: " + std::string(why) + " in \"" + std::string(pattern) + "\"");
}

}  // namespace

// Fills in the NumberPattern directly, with at least one integer digit and a fixed number of
// decimals. FormatFixed(2.5, 0) gives "3"; a negative count is taken as 0.
std::string FormatFixed(double v, int decimals) {
  NumberPattern p;
  p.hasPlaceholder = true;
  p.intMin = 1;
  p.fracMin = p.fracMax = std::clamp(decimals, 0, kMaxDigits);
  return FormatWith(v, p);
}

std::string FormatZeroPadded(long v, int width) {
  // The magnitude in unsigned arithmetic, where the most negative long has one.
  const unsigned long magnitude =
      v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  std::string digits = std::to_string(magnitude);
  // width counts digits only and the sign comes on top: -5 at width 3 is "-005". A longer number
  // is never cut.
  const auto wanted = static_cast<std::size_t>(std::clamp(width, 0, kMaxDigits));
  if (digits.size() < wanted) digits.insert(0, wanted - digits.size(), '0');
  return v < 0 ? '-' + digits : digits;
}

std::string FormatNumber(double v, std::string_view pattern) {
  if (pattern.empty()) return FormatGeneral(v);
  return FormatWith(v, ParsePattern(pattern));
}

std::string FormatGeneral(double v) {
  if (!std::isfinite(v)) return SpecialValue(v);
  Decimal d = ShortestDecimal(v);
  // Answers before the sign is looked at, so negative zero prints as plain "0".
  if (IsZero(d)) return "0";
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  const int exponent = d.intDigits - 1;
  // Plain notation covers exponents -5 to 14: 0.00001 is written out, while 1e15 becomes "1E+15".
  if (exponent >= 15 || exponent < -5) return ExponentForm(d);

  std::string out = d.negative ? "-" : "";
  const std::string integer = IntegerDigits(d);
  out += integer.empty() ? "0" : integer;
  std::string fraction;
  // Positions before the first digit read as zeros: 0.00123 is digits "123" at -2.
  for (int p = d.intDigits; p < static_cast<int>(d.digits.size()); ++p) fraction += DigitAt(d, p);
  if (!fraction.empty()) out += '.' + fraction;
  return out;
}

// Each part is formatted on its own, 3 and 7 giving "3:07". Seconds of 60 or more are not carried
// into the minutes.
std::string FormatMinutesSeconds(int minutes, int seconds) {
  return FormatZeroPadded(minutes, 1) + ":" + FormatZeroPadded(seconds, 2);
}

std::string FormatComposite(std::string_view pattern, std::initializer_list<double> args) {
  return FormatComposite(pattern, std::span<const double>(args.begin(), args.size()));
}

// Scans from left to right and appends to out; every branch moves i forward, so the loop ends. For
// example "{0,6:0.0}" with 2.5 gives three spaces and "2.5".
std::string FormatComposite(std::string_view pattern, std::span<const double> values) {
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    // Must be tested before the single braces, or "{{" would be taken for the start of a
    // placeholder.
    if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
      out += c;  // doubled brace
      i += 2;
      continue;
    }
    if (c == '}') {
      LogBadPlaceholder(pattern, "unmatched '}'");
      out += c;
      ++i;
      continue;
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    const std::size_t close = pattern.find('}', i);
    if (close == std::string_view::npos) {
      LogBadPlaceholder(pattern, "unclosed '{'");
      out += pattern.substr(i);
      break;
    }
    const std::string_view whole = pattern.substr(i, close + 1 - i);
    const std::string_view body = pattern.substr(i + 1, close - i - 1);
    // Moved on before the placeholder is checked, so the error branches below can simply continue.
    i = close + 1;

    // The colon is looked for before the comma, so a comma inside the pattern, as in "{0:#,##0}",
    // is not mistaken for a width.
    const std::size_t colon = body.find(':');
    const std::string_view head = body.substr(0, colon);
    const std::string_view format =
        colon == std::string_view::npos ? std::string_view() : body.substr(colon + 1);
    const std::size_t comma = head.find(',');
    const std::string_view indexText = head.substr(0, comma);

    std::size_t index = 0;
    int width = 0;
    const auto [indexEnd, indexError] =
        std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
    // The number must use up the whole text: "{0x}" is rejected even though from_chars would read
    // its 0.
    bool ok = !indexText.empty() && indexError == std::errc() &&
              indexEnd == indexText.data() + indexText.size();
    if (ok && comma != std::string_view::npos) {
      std::string_view widthText = head.substr(comma + 1);
      const bool left = !widthText.empty() && widthText[0] == '-';
      if (left) widthText.remove_prefix(1);
      const auto [widthEnd, widthError] =
          std::from_chars(widthText.data(), widthText.data() + widthText.size(), width);
      ok = !widthText.empty() && widthError == std::errc() &&
           widthEnd == widthText.data() + widthText.size();
      // Limits the padding a pattern can ask for. The sign is put back afterwards: positive widths
      // align right, negative ones left.
      width = std::min(width, kMaxDigits);
      if (left) width = -width;
    }
    if (!ok) {
      LogBadPlaceholder(pattern, "bad placeholder " + std::string(whole));
      out += whole;
      continue;
    }
    if (index >= values.size()) {
      LogBadPlaceholder(pattern, "no argument for " + std::string(whole));
      out += whole;
      continue;
    }
    // With no pattern after the index, format is empty and FormatNumber falls back to the general
    // form.
    std::string text = FormatNumber(values[index], format);
    const auto pad = static_cast<std::size_t>(std::abs(width));
    if (text.size() < pad) {
      if (width > 0) {
        text.insert(0, pad - text.size(), ' ');
      } else {
        text.append(pad - text.size(), ' ');
      }
    }
    out += text;
  }
  return out;
}

std::string ToDecimalString(long v) { return std::to_string(v); }

std::string EscapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : path) {
    // isalnum is undefined for negative values other than EOF, and a plain char may be negative
    // for bytes outside ASCII.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      escaped += c;
    } else {
      // Writes the byte as % and two hex digits, so a space becomes "%20". A percent sign is
      // escaped too, so a path must be passed in unescaped or it is encoded twice.
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    }
  }
  return escaped;
}

}  // namespace engine
