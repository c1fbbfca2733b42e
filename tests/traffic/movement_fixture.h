// A hand-made map for traffic that moves, and a vehicle put anywhere on it (intersection lanes
// too, where nothing spawns), with its progress and speed factor.
//
//   road 0, ordinary:        lane 0 (0,0,0) -> (0,0,200), on to road 1 lanes 0 and 1
//                            lane 1 (4,0,200) -> (4,0,0), on to road 2 or road 3
//   road 1, intersection 0:  lane 0 (0,0,200) -> (0,0,220), waits for a clear box, on to road 4
//                            lane 1 (0,0,200) -> (10,0,210), never waits, a dead end
//                            lane 2 (-10,0,210) -> (0,0,220), neither, on to road 4
//   roads 2, 3, 4, ordinary: dead ends from the ends of road 0 lane 1 and road 1 lanes 0 and 2
//   road 5, ordinary:        (-10,0,10) -> (-10,0,210), on to road 1 lane 2
//   road 6, ordinary:        a curve (1000,0,0) -> (1000,0,400) bowed out to x = 1200
//   road 7, ordinary:        (2000,0,0) -> (2000,0,100), over a sloped road surface
//   road 8, ordinary:        (3000,50,0) -> (3000,50,100), a raised lane with no road under it
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "tests/traffic/traffic_fixture.h"

namespace traffic::testing {

inline std::vector<RoadSpec> MovementCity() {
  return {
      {-1,
       {{{0, 0, 0}, {0, 0, 200}, {{1, 0}, {1, 1}}},
        {{4, 0, 200}, {4, 0, 0}, {{2, 0}, {3, 0}}}}},
      {0,
       {{{0, 0, 200}, {0, 0, 220}, {{4, 0}}, true, false},
        {{0, 0, 200}, {10, 0, 210}, {}, false, true},
        {{-10, 0, 210}, {0, 0, 220}, {{4, 0}}}}},
      {-1, {{{4, 0, 0}, {4, 0, -200}, {}}}},
      {-1, {{{4, 0, 0}, {204, 0, 0}, {}}}},
      {-1, {{{0, 0, 220}, {0, 0, 520}, {}}}},
      {-1, {{{-10, 0, 10}, {-10, 0, 210}, {{1, 2}}}}},
      {-1, {{{1000, 0, 0}, {1000, 0, 400}, {}, false, false, {{1400, 0, 200}}}}},
      {-1, {{{2000, 0, 0}, {2000, 0, 100}, {}}}},
      {-1, {{{3000, 50, 0}, {3000, 50, 100}, {}}}},
  };
}

inline constexpr Vec3 kFarAway{5000, 0, 5000};
inline constexpr float kStep = 0.02f;

class Movement : public TrafficScene {
 protected:
  explicit Movement(std::vector<RoadSpec> roads = MovementCity(), int spawnRoad = 4,
                    std::optional<int> graphicsTier = std::nullopt)
      : TrafficScene(std::move(roads), graphicsTier), spawnRoad_(spawnRoad) {
    manager->SetActiveMap(0);
    Monitor(kFarAway);
  }

  struct Place {
    int road = -1, lane = -1;
    AIVehicleLaneData* slot = nullptr;
  };
  Place Find(int id) {
    for (int r = 0; r < Map().RoadCount; ++r)
      for (int l = 0; l < Map().RoadData[std::size_t(r)].LaneCount; ++l)
        for (AIVehicleLaneData& slot : LaneOf(r, l).ActiveAIVehicles)
          if (slot.VehicleID == id) return {r, l, &slot};
    ADD_FAILURE() << "vehicle " << id << " has no slot";
    return {};
  }
  // A new vehicle (spawned far from the player) with its slot moved to `progress` of a lane,
  // intersections included; the records stay consistent.
  int Put(int road, int lane, float progress, float speed = 1.0f) {
    const int id = manager->TotalAIVehicles;
    for (int attempt = 0; attempt < 500 && manager->TotalAIVehicles == id; ++attempt)
      manager->SpawnRandomTrafficVehicle(spawnRoad_, 0);
    EXPECT_EQ(manager->TotalAIVehicles, id + 1);
    TrafficLaneData& from = LaneOf(spawnRoad_, 0);
    AIVehicleLaneData slot = from.ActiveAIVehicles.back();
    from.ActiveAIVehicles.pop_back();
    --from.TotalActiveAIVehicles;
    slot.VehicleProgress = progress;
    slot.VehicleSpeed = speed;
    TrafficLaneData& to = LaneOf(road, lane);
    to.ActiveAIVehicles.push_back(slot);
    ++to.TotalActiveAIVehicles;
    return id;
  }
  void Step(int steps = 1, float dt = kStep) {
    for (int i = 0; i < steps; ++i)
      for (TrafficRoadData& road : Map().RoadData) manager->UpdateAIMovement(road, dt);
  }
  void Clear() {
    manager->DespawnAllTraffic();
    while (manager->IsDespawning()) scene.RunFrame(kStep);
    manager->ResetAllClosedRoads();
    player->GetTransform().SetPosition(kFarAway);
  }
  float Length(int road, int lane) { return LaneOf(road, lane).Bezier->GetLength(10, false); }

  int spawnRoad_;  // a long ordinary lane 0 where Put spawns before moving the slot
};

// The same map at the graphics tier the game ships at on desktops (1): the full distance limits
// and ray budget, not the lowest tier's shrunken ones.
class ShippedTier : public Movement {
 protected:
  ShippedTier() : Movement(MovementCity(), 4, 1) {}
};

}  // namespace traffic::testing
