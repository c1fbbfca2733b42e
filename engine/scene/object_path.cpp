#include "engine/scene/object_path.h"

namespace engine::object_path {

namespace {

// Far more siblings than any scene holds; longer digit runs would overflow the count.
constexpr std::size_t kMaxIndexDigits = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the "[digits]" starting at `open` ends (one past "]"), if it closes the part there.
std::size_t IndexEnd(std::string_view path, std::size_t open) {
  std::size_t at = open + 1;
  while (at < path.size() && IsDigit(path[at])) ++at;
  if (at == open + 1 || at >= path.size() || path[at] != ']') return 0;
  ++at;
  return at == path.size() || path[at] == '/' ? at : 0;
}

}  // namespace

bool ReadPart(std::string_view path, std::size_t* pos, Part* part) {
  part->name.clear();
  part->index = 0;
  std::size_t at = *pos;
  while (at < path.size() && path[at] != '/') {
    const char c = path[at];
    if (c == '\\') {
      if (at + 1 == path.size()) return false;
      part->name += path[at + 1];
      at += 2;
      continue;
    }
    if (c == '[') {
      if (std::size_t end = IndexEnd(path, at)) {
        const std::string_view digits = path.substr(at + 1, end - at - 2);
        if (digits.size() > kMaxIndexDigits) return false;
        for (char d : digits) part->index = part->index * 10 + std::size_t(d - '0');
        at = end;
        break;
      }
    }
    part->name += c;
    ++at;
  }
  *pos = at < path.size() ? at + 1 : path.size() + 1;
  return true;
}

std::string Escaped(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '/' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace engine::object_path
