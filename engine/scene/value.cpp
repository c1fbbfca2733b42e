/*
 * Renders a Value as text by testing each kind it can hold.
 */
#include "engine/scene/value.h"

#include <cstdio>

namespace engine {

std::string DescribeValue(const Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return "null";
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto* d = std::get_if<double>(&v)) {
    char buf[64];
    // 17 significant digits identify a double exactly, so 0.1 prints as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", *d);
    return buf;
  }
  return "\"" + std::get<std::string>(v) + "\"";
}

}  // namespace engine
