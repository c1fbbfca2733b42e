// The written form of an object path, shared by Scene::Find (reading) and
// GameObject::UniquePath (writing).
//
//   path  := part ("/" part)*          names from a root down
//   part  := name ["[" digits "]"]     the n-th (0-based) of the siblings with that name that are
//                                      not being destroyed; a plain name is the first of them
//
// Inside a name "\" takes the next character as it stands, so a name holding "/", "[" or "\" is
// written "\/", "\[", "\\". An unescaped "[" that does not start a final "[digits]" is part of
// the name, so names such as "Pump [old]" read as they always did.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::object_path {

struct Part {
  std::string name;
  std::size_t index = 0;
};

// Reads the part starting at *pos and moves *pos past it and its "/". False for a malformed
// part (a lone "\" at the end, an index too large to count to).
bool ReadPart(std::string_view path, std::size_t* pos, Part* part);

// The name as a part of a path: "/", "[" and "\" escaped.
std::string Escaped(std::string_view name);

}  // namespace engine::object_path
