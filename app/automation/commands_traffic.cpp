// The "traffic" automation command: the lane manager's vehicles as a test or a tool sees them.
#include <optional>
#include <vector>

#include "app/automation/commands.h"
#include "app/runner/runtime.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "traffic/ai_car_handler.h"
#include "traffic/traffic_lane_manager.h"

namespace app::automation {

namespace {

// Where a vehicle's slot is: its road and lane of the active map, progress and mode.
struct SlotPlace {
  int road = -1, lane = -1;
  float progress = 0, speedFactor = 0;
  int mode = -1;
};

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

}  // namespace

json Traffic(State& state, const Args& args) {
  auto* manager = state.runtime.GetScene().Get<traffic::TrafficLaneManager>();
  if (!manager) return {{"vehicles", 0}, {"modes", json::array({0, 0, 0, 0})}, {"list", json::array()}};
  const std::optional<engine::Vec3> near = args.OptVector("near");
  const std::optional<double> radius = args.OptNumber("radius");
  if (radius && !near) throw RequestError("argument 'radius' needs 'near'");

  std::deque<traffic::VehicleTrafficData>& cars = manager->GetCarData();
  const std::vector<SlotPlace> places = SlotPlaces(*manager, cars.size());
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
                    {"path", object->UniquePath()},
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
