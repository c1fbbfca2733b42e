/*
 * Classifies URLs by their text alone, without resolving any name. SchemeOf decides which schemes
 * are accepted; IsLocalUrl builds on it, cuts out the host and passes it to IsLoopbackHost, and an
 * http(s) host that doesn't parse counts as not local. FileUrl goes the other way, from a path to
 * a URL.
 */
#include "engine/net/web_requests.h"

#include <algorithm>
#include <cctype>

#include "engine/core/format.h"

namespace engine::net {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsLoopbackHost(std::string_view host) {
  const std::string h = Lower(host);
  if (h == "localhost" || h == "[::1]") return true;
  // 127.0.0.0/8 in dotted decimal: four numbers 0-255, the first 127.
  int parts = 0;
  std::size_t start = 0;
  // With <=, a trailing dot yields an empty last part, which is refused. After a normal last part
  // start is size + 1, which ends the loop.
  while (start <= h.size()) {
    const std::size_t dot = std::min(h.find('.', start), h.size());
    const std::string_view part = std::string_view(h).substr(start, dot - start);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || (parts == 0 && value != 127)) return false;
    ++parts;
    start = dot + 1;
  }
  // Short forms fail here: 127.1 has only two parts.
  return parts == 4;
}

}  // namespace

std::string SchemeOf(std::string_view url) {
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return {};
  const std::string scheme = Lower(url.substr(0, sep));
  if (scheme == "http" || scheme == "https" || scheme == "file") return scheme;
  return {};
}

bool IsLocalUrl(std::string_view url) {
  const std::string scheme = SchemeOf(url);
  if (scheme == "file") return true;
  if (scheme.empty()) return false;
  // Lower keeps the length, so the scheme's size fits the original text; 3 skips the "://".
  std::string_view rest = url.substr(scheme.size() + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // Drops user info: localhost@other names the host other, not localhost.
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  std::string_view host = rest;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    // The brackets stay, to match "[::1]", and a port after them is dropped. Cutting at the first
    // ':' would split the address itself.
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return IsLoopbackHost(host);
}

std::string FileUrl(std::string_view absolutePath) { return "file://" + EscapePath(absolutePath); }

}  // namespace engine::net
