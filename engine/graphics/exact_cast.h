// Finding the graphics components while walking a scene. The renderer looks at every
// component of every showing object each frame, so it compares exact types (the graphics
// components are final) instead of paying for a dynamic_cast per component and type.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "engine/scene/component.h"

namespace engine::detail {

template <class T>
T* ExactCast(Component* c) {
  static_assert(std::is_final_v<T>, "only final component types can be matched exactly");
  return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
}

}  // namespace engine::detail
