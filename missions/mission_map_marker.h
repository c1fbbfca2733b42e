// MissionMapMarker: the minimap's mission layer (the map canvas the controller switches on while
// a mission runs). It keeps its child 0, a marker, where the mission's objective lies on the
// minimap (the start point, the mission place, then the AI car), held at the map's rim while the
// objective is farther away than the map shows, which is where "Look MiniMap to find locations"
// sends the player.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace packages {
class MiniMapView;
}

namespace missions {

class MissionMapMarker : public engine::Component {
  ENGINE_COMPONENT(MissionMapMarker)

  // The minimap whose view the marker follows (its target, scale and orientation).
  engine::Ref<packages::MiniMapView> map;

  // The layer is showing: a mission runs. The map and the mission copy may be gone.
  void LateUpdate() override;

  // Where the marker stands, in UI units from the map's centre (y up), for tests.
  engine::Vec2 MarkerOffset() const { return offset_; }
  bool AtRim() const { return atRim_; }

 private:
  engine::Vec2 offset_{0, 0};
  bool atRim_ = false;
};

}  // namespace missions
