#include "missions/mission_map_marker.h"

#include <cmath>

#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "game/canvas_handler.h"
#include "missions/mission_handler.h"
#include "packages/minimap.h"

namespace missions {

namespace {
constexpr float kRimMargin = 10;  // UI units kept between a rim marker and the map's edge
}

ENGINE_REGISTER(MissionMapMarker, c) {
  c.Op("AtRim", &MissionMapMarker::AtRim);
}

void MissionMapMarker::LateUpdate() {
  game::canvas_handler* h = GetScene().Get<game::canvas_handler>();
  engine::GameObject& self = Object();
  if (!h || !map || !map->target || !h->CurrentMission || self.ChildCount() == 0) return;
  const MissionHandler* mission = h->CurrentMission->GetComponent<MissionHandler>();
  const engine::GameObject* objective = mission ? mission->Objective() : nullptr;
  auto* marker = self.Child(0).GetComponent<engine::ui::UiRect>();
  // The minimap group's rectangle: the view and this layer stretch over it.
  const engine::GameObject* group = self.Parent();
  auto* frame = group ? group->GetComponent<engine::ui::UiRect>() : nullptr;
  if (!objective || !marker || !frame || frame->size.x <= 0 || map->metresAcross <= 0) return;

  const engine::Vec3 from = map->target->GetTransform().Position();
  const engine::Vec3 to = objective->GetTransform().Position();
  engine::Vec2 metres(to.x - from.x, to.z - from.z);  // east, north
  if (map->headingUp) {
    // Ahead is up: turn the offset back by the tracked object's heading.
    const float yaw = glm::radians(map->target->GetTransform().EulerAngles().y);
    metres = {metres.x * std::cos(yaw) - metres.y * std::sin(yaw),
              metres.x * std::sin(yaw) + metres.y * std::cos(yaw)};
  }
  const float unitsPerMetre = frame->size.x / map->metresAcross;
  offset_ = metres * unitsPerMetre;
  const float rim = frame->size.x * 0.5f - kRimMargin;
  const float reach = std::max(std::abs(offset_.x), std::abs(offset_.y));
  atRim_ = reach > rim && reach > 0;
  if (atRim_) offset_ *= rim / reach;  // onto the square's edge, in the objective's direction
  marker->anchoredPosition = offset_;
}

}  // namespace missions
