/*
 * Collects the props below one object into a list of weak handles, through which later calls
 * switch all their renderers at once.
 */
#include "traffic/unfreeze_manager.h"

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "traffic/unfreeze_on_collision.h"

namespace traffic {

ENGINE_REGISTER(UnfreezeManager, c) {
  c.Op("PopulateList", &UnfreezeManager::PopulateList);
  c.Op("HideAllPhysicalObjects", &UnfreezeManager::HideAllPhysicalObjects);
  c.Op("ShowAllPhysicalObjects", &UnfreezeManager::ShowAllPhysicalObjects);
}

void UnfreezeManager::Awake() { GetScene().Claim(*this); }

void UnfreezeManager::PopulateList() {
  std::vector<UnfreezeOnCollision*> found;
  Object().GetComponentsInChildren(found);
  // Replaces the old list, so a repeated call leaves no duplicates.
  UnfreezeBodies.assign(found.begin(), found.end());
}

void UnfreezeManager::HideAllPhysicalObjects() {
  // A handle whose prop is gone tests false and is skipped.
  for (const auto& prop : UnfreezeBodies)
    if (prop) prop->Hide();
}

// Touches renderers only: a prop already knocked loose reappears where it lies, not at its spawn
// pose.
void UnfreezeManager::ShowAllPhysicalObjects() {
  for (const auto& prop : UnfreezeBodies)
    if (prop) prop->Show();
}

}  // namespace traffic
