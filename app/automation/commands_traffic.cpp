// The "traffic" automation command: the lane manager's vehicles as a test or a tool sees them.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/automation/commands.h"
#include "app/runner/runtime.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/scene/scene.h"
#include "traffic/ai_car_handler.h"
#include "traffic/traffic_lane_manager.h"

namespace app::automation {

namespace {

// Where a vehicle's slot is: its road and lane of the active map, progress and mode.
struct SlotPlace {
  // The -1 values mean "in no slot" and go out unchanged in the reply for a vehicle that no lane
  // holds.
  int road = -1, lane = -1;
  float progress = 0, speedFactor = 0;
  int mode = -1;
};

// Turns the road, lane, slot nesting inside out: one pass over the slots fills a vector indexed by
// VehicleID, so Traffic need not search the lanes for each car. With no active map every entry
// keeps its defaults. If two slots carry the same ID, the later one wins.
std::vector<SlotPlace> SlotPlaces(traffic::TrafficLaneManager& manager, std::size_t vehicles) {
  std::vector<SlotPlace> places(vehicles);
  const traffic::MapTrafficData* map = manager.ActiveMapData();
  if (!map) return places;
  for (std::size_t r = 0; r < map->RoadData.size(); ++r) {
    const traffic::TrafficRoadData& road = map->RoadData[r];
    for (std::size_t l = 0; l < road.Lanes.size(); ++l)
      for (const traffic::AIVehicleLaneData& slot : road.Lanes[l].ActiveAIVehicles)
        if (slot.VehicleID >= 0 && std::size_t(slot.VehicleID) < vehicles)
          places[std::size_t(slot.VehicleID)] = {int(r), int(l), slot.VehicleProgress,
                                                 slot.VehicleSpeed, slot.CalculationMode};
  }
  return places;
}

// The paths GameObject::UniquePath writes, for many objects at once. UniquePath counts an
// object's siblings of its name, so asking it for each of thousands of cars under one parent
// walks that parent's children once per car; here each parent's children are counted once and
// its own path is written once.
class UniquePaths {
 public:
  std::string Of(const engine::GameObject& object) {
    const engine::GameObject* parent = object.Parent();
    auto counted = prefixes_.find(parent);
    if (counted == prefixes_.end()) {
      CountChildren(object.GetScene(), parent);
      counted = prefixes_.emplace(parent, parent ? parent->UniquePath() + "/" : std::string()).first;
    }
    return counted->second + parts_.at(&object);
  }

 private:
  // Each child's part: "Name[n]" where more siblings than it bear its name, n counting the
  // earlier ones not being destroyed, as UniquePath has it.
  void CountChildren(const engine::Scene& scene, const engine::GameObject* parent) {
    const auto& children = parent ? parent->Children() : scene.Roots();
    std::unordered_map<std::string_view, std::size_t> named, before;
    for (const auto& child : children)
      if (!child->Destroying()) ++named[child->Name()];
    for (const auto& child : children) {
      const std::string_view name = child->Name();
      const std::size_t same = named[name] + (child->Destroying() ? 1 : 0);
      std::size_t& earlier = before[name];
      std::string part = engine::object_path::Escaped(name);
      if (same > 1) part += "[" + std::to_string(earlier) + "]";
      parts_[child.get()] = std::move(part);
      if (!child->Destroying()) ++earlier;
    }
  }

  std::unordered_map<const engine::GameObject*, std::string> prefixes_;  // by parent, with "/"
  std::unordered_map<const engine::GameObject*, std::string> parts_;
};

}  // namespace

json Traffic(State& state, const Args& args) {
  auto* manager = state.runtime.GetScene().Get<traffic::TrafficLaneManager>();
  if (!manager) return {{"vehicles", 0}, {"modes", json::array({0, 0, 0, 0})}, {"list", json::array()}};
  const std::optional<engine::Vec3> near = args.OptVector("near");
  const std::optional<double> radius = args.OptNumber("radius");
  if (radius && !near) throw RequestError("argument 'radius' needs 'near'");

  std::deque<traffic::VehicleTrafficData>& cars = manager->GetCarData();
  const std::vector<SlotPlace> places = SlotPlaces(*manager, cars.size());
  UniquePaths paths;
  json list = json::array();
  int offLane = 0, wrecks = 0, vehicles = 0;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const traffic::VehicleTrafficData& car = cars[i];
    const engine::GameObject* object = car.VehicleObj.Get();
    if (!object) continue;  // destroyed by a despawn still running
    ++vehicles;
    const traffic::AICarHandler* handler = car.CarHandler.Get();
    if (!car.IsOnRoad) ++offLane;
    if (handler && handler->IsDestroyed) ++wrecks;
    const engine::Vec3 at = object->GetTransform().Position();
    if (near && radius && glm::distance(at, *near) > *radius) continue;
    const SlotPlace& place = places[i];
    const engine::Rigidbody* body = car.VehicleBody.Get();
    // In its lane a vehicle is its slot, whatever its kinematic body reports.
    const float speed = car.IsOnRoad ? place.speedFactor * traffic::TrafficLaneManager::kFullSpeed
                                     : body ? glm::length(body->Velocity()) : 0.0f;
    list.push_back({{"id", i},
                    {"path", paths.Of(*object)},
                    {"position", VecJson(at)},
                    {"speed", FloatJson(speed)},
                    {"road", place.road},
                    {"lane", place.lane},
                    {"progress", FloatJson(place.progress)},
                    {"mode", place.mode},
                    {"onLane", car.IsOnRoad},
                    {"changingLane", car.IsChangingLane},
                    {"laneChangeOffset",
                     FloatJson(car.IsChangingLane ? glm::length(car.LaneChangePositionOffset) : 0.0f)},
                    {"health", handler ? FloatJson(handler->VehicleHealth) : json(nullptr)},
                    {"damage", handler ? std::string(handler->DamageStage()) : "intact"},
                    {"route", handler ? int(handler->PathData.GeneratedPath.size()) : 0}});
  }
  return {{"vehicles", vehicles},
          {"modes", json::array({manager->CalcMode0Count, manager->CalcMode1Count,
                                 manager->CalcMode2Count, manager->CalcMode3Count})},
          {"offLane", offLane},
          {"fill", FloatJson(manager->FillProgress())},
          {"wrecks", wrecks},
          {"list", std::move(list)}};
}

}  // namespace app::automation
