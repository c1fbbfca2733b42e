// UnfreezeManager: on the parent object of the city's loose props (one per scene); keeps the
// list of their UnfreezeOnCollision components and hides or shows them all at once.
//
// The list is filled once, by PopulateList, when the scene is assembled; props added later are
// not in it. Nothing here calls Hide/ShowAllPhysicalObjects: they are for scene logic.
#pragma once

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace traffic {

class UnfreezeOnCollision;

class UnfreezeManager final : public engine::Component {
  ENGINE_COMPONENT(UnfreezeManager)

  // In hierarchy order.
  std::vector<engine::Ref<UnfreezeOnCollision>> UnfreezeBodies;

  // Every UnfreezeOnCollision on this object and its showing descendants, in hierarchy order.
  void PopulateList();
  void HideAllPhysicalObjects();
  void ShowAllPhysicalObjects();

  // Claims the scene's place (scene.Get<UnfreezeManager>()). The object exists; the props
  // below may not be awake yet.
  void Awake() override;
};

}  // namespace traffic
