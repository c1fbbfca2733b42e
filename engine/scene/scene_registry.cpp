/*
 * Keeps at most one live component per type in a flat list, where claiming a type adds or refills
 * its entry and lookup hides a holder being destroyed.
 */
#include "engine/scene/scene_registry.h"

#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {
// The reference can still resolve during destruction, so both the component and its object are
// checked.
bool Holds(const Ref<Component>& place) {
  const Component* c = place.Get();
  return c && !c->Destroying() && !c->Object().Destroying();
}
}  // namespace

bool SceneRegistry::Claim(Component& manager, std::type_index type) {
  for (auto& [t, place] : managers_) {
    if (t != type) continue;
    // Tested before Holds, so a holder claiming again succeeds even while being destroyed.
    if (place.Get() == &manager) return true;
    if (!Holds(place)) {
      // Refilling the entry keeps one per type, so Find can stop at the first match.
      place = Ref<Component>(&manager);
      return true;
    }
    log::Error("second " + manager.Class().Name() + " removed: " + manager.Object().Path());
    // Inert until the object goes: no Start, no frame, so it cannot act as a manager meanwhile.
    manager.SetEnabled(false);
    manager.GetScene().Destroy(manager.Object());
    return false;
  }
  managers_.emplace_back(type, Ref<Component>(&manager));
  return true;
}

Component* SceneRegistry::Find(std::type_index type) const {
  for (const auto& [t, place] : managers_)
    if (t == type) return Holds(place) ? place.Get() : nullptr;
  return nullptr;
}

}  // namespace engine
