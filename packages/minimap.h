// The minimap and compass package: a map view that tracks one object.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace packages {

class MiniMapView : public engine::Component {
  ENGINE_COMPONENT(MiniMapView)
  engine::ObjectRef target;

  void SetTarget(engine::GameObject* tracked) { target = engine::ObjectRef(tracked); }
};

}  // namespace packages
