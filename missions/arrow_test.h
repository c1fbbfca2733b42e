// ArrowTest: the guidance arrow. Kept at the edge of the main camera's view, on the side of an
// off-screen target, and turned about its own z to point at it. The arrow is this object.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace missions {

class ArrowTest : public engine::Component {
  ENGINE_COMPONENT(ArrowTest)

  engine::ObjectRef goTarget;  // what the arrow points at; nothing to do without one

  // Once a frame: the target and the main camera exist or not (no placement without both);
  // a camera that moves in LateUpdate is followed one frame later.
  void Update() override;
};

}  // namespace missions
