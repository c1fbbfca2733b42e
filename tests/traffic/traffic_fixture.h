// A small traffic scene for the lane manager's tests: a physics world, a seeded random source,
// a hand-made map of three ordinary roads and three intersection roads, a car template with
// VehicleRefData and a spark template, and a "Player" object to monitor. Without a graphics
// tier the scene has no app services and the manager works at the lowest tier (0); with one it
// reads that tier from the app, as in the game (desktops ship at tier 1).
//
//   road 0, ordinary:         lane 0 (0,0,0) -> (0,0,300), continues on road 1 lane 0
//                             lane 1 (4,0,300) -> (4,0,0), a dead end
//   road 1, intersection 0:   lane 0 (0,0,300) -> (0,0,320), waits for a clear box, on to road 2
//                             lane 1 (0,0,300) -> (10,0,310), never waits, a dead end
//   road 2, ordinary:         lane 0 (0,0,320) -> (0,0,620), a dead end
//   road 3, intersection 0:   lane 0 (100,0,0) -> (100,0,20)
//   road 4, intersection 1:   lane 0 (200,0,0) -> (200,0,20)
//   road 5, ordinary:         lane 0 (-300,0,0) -> (-300,0,40), short: room for a few cars
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/graphics/particle_system.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/app_services.h"
#include "engine/scene/scene.h"
#include "traffic/ai_car_handler.h"
#include "traffic/lane_bezier_handler.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_map_check.h"
#include "traffic/traffic_validation.h"
#include "tests/traffic/traffic_templates.h"
#include "traffic/vehicle_ref_data.h"

namespace traffic::testing {

using engine::GameObject;
using engine::Vec3;

struct LaneSketch {
  Vec3 start, end;
  std::vector<JointLaneData> next;
  bool wait = false, dontWait = false;
  std::vector<Vec3> controls = {};  // none: a straight lane
};
struct RoadSpec {
  int intersection;
  std::vector<LaneSketch> lanes;
};

inline std::vector<RoadSpec> SmallCity() {
  return {
      {-1, {{{0, 0, 0}, {0, 0, 300}, {{1, 0}}}, {{4, 0, 300}, {4, 0, 0}, {}}}},
      {0,
       {{{0, 0, 300}, {0, 0, 320}, {{2, 0}}, true, false},
        {{0, 0, 300}, {10, 0, 310}, {}, false, true}}},
      {-1, {{{0, 0, 320}, {0, 0, 620}, {}}}},
      {0, {{{100, 0, 0}, {100, 0, 20}, {}}}},
      {1, {{{200, 0, 0}, {200, 0, 20}, {}}}},
      {-1, {{{-300, 0, 0}, {-300, 0, 40}, {}}}},
  };
}

class TrafficScene : public ::testing::Test {
 protected:
  explicit TrafficScene(std::vector<RoadSpec> roads = SmallCity(),
                        std::optional<int> graphicsTier = std::nullopt)
      : app(graphicsTier ? std::optional<engine::HeadlessAppServices>(
                               std::in_place, "/tmp/citydrive-test", *graphicsTier)
                         : std::nullopt),
        scene(engine::Services{.input = &input,
                               .app = app ? &*app : nullptr,
                               .random = &random,
                               .physics = &physics}) {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, physics);
    scene.BeginLoad();
    GameObject& root = scene.CreateObject("TrafficLanes");
    manager = &root.AddComponent<TrafficLaneManager>();
    manager->HitParticle = &SparkTemplate();
    manager->CarTemplates.push_back({&CarTemplate(), 0.5f});
    MapTrafficData map;
    for (std::size_t r = 0; r < roads.size(); ++r) {
      TrafficRoadData road;
      road.IntersectionID = roads[r].intersection;
      for (const LaneSketch& sketch : roads[r].lanes) {
        GameObject& start = scene.CreateObject("Lane", &root);
        start.GetTransform().SetPosition(sketch.start);
        GameObject& end = scene.CreateObject("End", &start);
        end.GetTransform().SetPosition(sketch.end);
        auto& curve = start.AddComponent<LaneBezierHandler>();
        curve.IsStartPoint = true;
        curve.EndPoint = &end;
        for (const Vec3& at : sketch.controls) {
          GameObject& control = scene.CreateObject("Bezier", &start);
          control.GetTransform().SetPosition(at);
          curve.BezierPoints.push_back(&control);
        }
        curve.UpdateCachedPoints();
        curve.GetLength(10, true);
        curve.BakeCachedDirections();
        TrafficLaneData lane;
        lane.Bezier = &curve;
        lane.RoadID = int(r);
        lane.WaitForClearIntersection = sketch.wait;
        lane.DontWaitForThisLane = sketch.dontWait;
        lane.JointLanes = sketch.next;
        lane.JointLaneCount = int(sketch.next.size());
        road.Lanes.push_back(std::move(lane));
      }
      road.LaneCount = int(road.Lanes.size());
      map.RoadData.push_back(std::move(road));
    }
    map.RoadCount = int(map.RoadData.size());
    EXPECT_TRUE(CheckTrafficMap(map).empty());
    manager->TrafficData.push_back(std::move(map));
    player = &scene.CreateObject("Player");
    scene.EndLoad();
  }
  ~TrafficScene() override { engine::log::SetStderrEnabled(true); }

  MapTrafficData& Map() { return *manager->ActiveMapData(); }
  TrafficLaneData& LaneOf(int road, int lane) {
    return manager->TrafficData[0].RoadData[std::size_t(road)].Lanes[std::size_t(lane)];
  }
  void Monitor(Vec3 at) {
    player->GetTransform().SetPosition(at);
    manager->AddMonitoredTransform(player);
  }
  // What ValidateTraffic finds, a line each; empty while the records hold every invariant the
  // manager keeps.
  std::string TrafficProblems() {
    std::string problems;
    for (const std::string& line : ValidateTraffic(*manager)) problems += line + "\n";
    return problems;
  }
  void ExpectRecordsConsistent() { EXPECT_EQ(TrafficProblems(), ""); }

  engine::Random random{7};
  engine::Input input;
  engine::PhysicsWorld physics;  // outlives the scene's bodies
  std::optional<engine::HeadlessAppServices> app;  // none: the lowest graphics tier
  engine::CaptureLog log;
  engine::Scene scene;
  TrafficLaneManager* manager = nullptr;
  GameObject* player = nullptr;
};

}  // namespace traffic::testing
