/*
 * Calls a named operation on the first component of a named class, but only while a given screen
 * is showing.
 */
#include "engine/desktop/focus_pause.h"

#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"

namespace engine {

Component* FindComponentByClass(const Scene& scene, std::string_view className) {
  Component* found = nullptr;
  scene.Walk([&](GameObject& object) {
    // The callback cannot stop the walk, so once a match is found the remaining objects are
    // skipped here.
    if (found) return;
    for (const auto& c : object.Components())
      if (c->Class().Name() == className && !c->Destroying()) {
        found = c.get();
        return;
      }
  });
  return found;
}

bool PauseOnFocusLoss(Scene& scene, const FocusPause& how) {
  const GameObject* screen = scene.Find(how.whileShowing);
  if (!screen || !screen->Showing()) return false;
  Component* owner = FindComponentByClass(scene, how.componentClass);
  // A missing component is logged because the screen says play is on, yet nothing can pause it.
  if (!owner) {
    log::Error("window: no " + how.componentClass + " to pause the game");
    return false;
  }
  return owner->CallOp(how.op);
}

}  // namespace engine
