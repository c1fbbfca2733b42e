// SceneRegistry: what a scene holds once, by type, instead of a static: its managers (the one
// component of a class the rest of the scene reaches) and small shared values (a setting every
// character of the scene reads). Scenes built one after another, or side by side as tests do,
// never see each other's, and nothing outlives its scene.
//
// Reached through the scene: scene.Claim(*this) in a manager's Awake, scene.Get<T>() to find
// it, scene.Shared<T>() for a value.
#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/scene/ref.h"

namespace engine {

class Component;

class SceneRegistry {
 public:
  // The one rule for a second manager: the first to claim its class keeps the place; a later
  // one, while the first still lives, is disabled at once, its object destroyed at the end of
  // the frame, with the log line "second <class> removed". True when `manager` holds the place.
  bool Claim(Component& manager, std::type_index type);
  // The manager holding the place, or null when there is none or it is being destroyed.
  Component* Find(std::type_index type) const;

  // The scene's one T, made (value-initialised) on first use; it lives as long as the scene.
  template <class T>
  T& Value() {
    const std::type_index type(typeid(T));
    for (auto& [t, value] : values_)
      if (t == type) return *static_cast<T*>(value.get());
    values_.emplace_back(type, std::make_shared<T>());
    return *static_cast<T*>(values_.back().second.get());
  }

 private:
  // A handful of entries per scene: a flat list beats a map.
  std::vector<std::pair<std::type_index, Ref<Component>>> managers_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> values_;
};

}  // namespace engine
