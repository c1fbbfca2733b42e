// What the traffic records, the reference component of a vehicle template and the lane manager
// hold before any traffic has run.
#include "traffic/traffic_records.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/graphics/particle_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "traffic/ai_car_handler.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/vehicle_ref_data.h"

namespace traffic {
namespace {

using engine::GameObject;
using engine::Vec3;

// Pins down the values that the traffic records, the enumerations, the template's reference
// component and the lane manager start with. The first three tests build records by value and need
// no scene. The others use a fixture that owns a scene: they create objects and components there,
// then either hand them to a record's constructor or let a component find them as it wakes.
// Handles in the records are compared by address through Get(). Expected values are written out as
// literals, so changing a default in the traffic code means changing it here as well.
TEST(TrafficRecords, TheNetworkRecordsStartEmptyOnOrdinaryRoads) {
  const MapTrafficData map;
  EXPECT_EQ(map.RoadCount, 0);
  EXPECT_TRUE(map.RoadData.empty());

  const TrafficRoadData road;
  // -1 means no intersection. Zero cannot serve as the default, since 0 is itself a usable
  // intersection number.
  EXPECT_EQ(road.IntersectionID, -1);
  EXPECT_EQ(road.LaneCount, 0);
  EXPECT_FALSE(road.RoadClosed);
  EXPECT_FALSE(road.RoadObj);
  EXPECT_TRUE(road.Lanes.empty());

  const TrafficLaneData lane;
  EXPECT_FALSE(lane.Bezier);
  EXPECT_EQ(lane.JointLaneCount, 0);
  EXPECT_EQ(lane.RoadID, 0);
  EXPECT_FALSE(lane.WaitForClearIntersection);
  EXPECT_FALSE(lane.DontWaitForThisLane);
  EXPECT_EQ(lane.TotalActiveAIVehicles, 0);
  EXPECT_EQ(lane.TotalInactiveAIVehicles, 0);
  EXPECT_TRUE(lane.JointLanes.empty());
  EXPECT_TRUE(lane.ActiveAIVehicles.empty());

  // Two different numbers, so that swapping road and lane in the constructor would show.
  const JointLaneData joint(4, 2);
  EXPECT_EQ(joint.RoadID, 4);
  EXPECT_EQ(joint.LaneID, 2);
}

TEST(TrafficRecords, ANewLaneSlotKeepsItsArgumentsAndStartsWithNoTimersAndNoBlockage) {
  // All four arguments differ, so a mix-up between fields is caught. 0.25 and 0.5 are exact in
  // binary, which lets the floats be compared with plain equality.
  const AIVehicleLaneData slot(7, 0.25f, 0.5f, 4);
  EXPECT_EQ(slot.VehicleID, 7);
  EXPECT_EQ(slot.VehicleProgress, 0.25f);
  EXPECT_EQ(slot.VehicleSpeed, 0.5f);
  EXPECT_EQ(slot.CalculationMode, 4);
  EXPECT_EQ(slot.TimeUntilNextProgressCheck, 0);
  EXPECT_EQ(slot.TimeUntilNextDistanceCheck, 0);
  EXPECT_EQ(slot.TimeUntilHornCanBeUsedAgain, 0);
  // None has the value 3, so a slot that was merely zero-filled would report Player as its last
  // blockage.
  EXPECT_EQ(slot.LastBlockageReason, BlockageType::None);
}

// The numbers are spelled out so that inserting or reordering an enumerator fails here instead of
// silently changing the meaning of a value kept as an integer.
TEST(TrafficRecords, EnumerationsKeepTheirStoredValues) {
  EXPECT_EQ(int(TrafficLaneManager::ActionWhenHit::NothingIgnoreCollisions), 0);
  EXPECT_EQ(int(TrafficLaneManager::ActionWhenHit::StopBecomePhysical), 1);
  EXPECT_EQ(int(TrafficLaneManager::ActionWhenHit::SmartAIDynamicallyRejoin), 2);
  EXPECT_EQ(int(TrafficLaneManager::ActionWhenFar::MoveInactiveUnderground), 0);
  EXPECT_EQ(int(TrafficLaneManager::ActionWhenFar::DisableVehicleObject), 1);
  EXPECT_EQ(int(TrafficLaneManager::UpdateModes::PerFrame), 0);
  EXPECT_EQ(int(TrafficLaneManager::UpdateModes::PerPhysicsStep), 1);
  EXPECT_EQ(int(TrafficLaneManager::BlockageType::Player), 0);
  EXPECT_EQ(int(TrafficLaneManager::BlockageType::AI), 1);
  EXPECT_EQ(int(TrafficLaneManager::BlockageType::PlayerSiren), 2);
  EXPECT_EQ(int(TrafficLaneManager::BlockageType::None), 3);
  // Checked while compiling: giving either enumeration a smaller underlying type stops the build.
  static_assert(sizeof(BlockageType) == 4 && sizeof(ActionWhenHit) == 4);
}

// GoogleTest builds a new fixture for each test, so no objects carry over between tests. The scene
// is constructed before the constructor body runs and destroyed after the destructor body, so its
// own setup and teardown happen with stderr logging on.
class TrafficScene : public ::testing::Test {
 protected:
  TrafficScene() { engine::log::SetStderrEnabled(false); }
  ~TrafficScene() override { engine::log::SetStderrEnabled(true); }
  engine::Scene scene;
};

TEST_F(TrafficScene, AVehicleRecordIsOnItsRoadWithEverythingElseAtZero) {
  const VehicleTrafficData blank;
  // The one flag of the three that starts true; a zero-filled record would count as off the road.
  EXPECT_TRUE(blank.IsOnRoad);
  EXPECT_FALSE(blank.IsChangingLane);
  EXPECT_FALSE(blank.IsAllowedOffRoadMovement);
  EXPECT_EQ(blank.Speed, 0);
  EXPECT_EQ(blank.FleeWhenHitChance, 0);
  EXPECT_EQ(blank.TimeSinceLastValidRaycast, 0);
  EXPECT_EQ(blank.LastYPoint, 0);
  EXPECT_EQ(blank.RaycastYPoint, 0);
  EXPECT_EQ(blank.LastYBezierPos, 0);
  EXPECT_EQ(blank.RaycastUpVector, Vec3(0));
  EXPECT_EQ(blank.LastTargetPosition, Vec3(0));
  EXPECT_EQ(blank.LaneChangePositionOffset, Vec3(0));
  EXPECT_FALSE(blank.VehicleObj);
  EXPECT_TRUE(blank.Wheels.empty());

  GameObject& car = scene.CreateObject("Car");
  GameObject& wheel = scene.CreateObject("Wheel", &car);
  auto& horn = car.AddComponent<engine::AudioSource>();
  auto& body = car.AddComponent<engine::Rigidbody>();
  auto& handler = car.AddComponent<AICarHandler>();
  const VehicleTrafficData record(&car, {&wheel}, &horn, &body, &handler);
  EXPECT_EQ(record.VehicleObj.Get(), &car);
  // Stops the test here if the list is empty, because the next line indexes it.
  ASSERT_EQ(record.Wheels.size(), 1u);
  EXPECT_EQ(record.Wheels[0].Get(), &wheel);
  EXPECT_EQ(record.HornAudio.Get(), &horn);
  EXPECT_EQ(record.VehicleBody.Get(), &body);
  EXPECT_EQ(record.CarHandler.Get(), &handler);
  EXPECT_TRUE(record.IsOnRoad);
}

TEST_F(TrafficScene, APooledSparkStartsSilent) {
  GameObject& spark = scene.CreateObject("Spark");
  engine::ParticleSettings settings;
  // Both systems must be playing before the record is built; otherwise the silence checked at the
  // end would prove nothing.
  settings.playOnAwake = true;
  auto& particles = spark.AddComponent<engine::ParticleSystem>(settings);
  GameObject& child = scene.CreateObject("Embers", &spark);
  auto& embers = child.AddComponent<engine::ParticleSystem>(settings);
  ASSERT_TRUE(particles.IsPlaying());
  ASSERT_TRUE(embers.IsPlaying());

  // The record receives only the root object. It finds the particle system by itself and also
  // stops the one on the child.
  const SparkData pooled(&spark);
  EXPECT_EQ(pooled.Obj.Get(), &spark);
  EXPECT_EQ(pooled.Particle.Get(), &particles);
  EXPECT_FALSE(particles.IsPlaying());
  EXPECT_FALSE(embers.IsPlaying());
}

TEST_F(TrafficScene, AVehicleTemplateFindsItsOwnReferencesWhenItWakes) {
  // The reference component is added before the three components it looks for. Holding the wake-up
  // until EndLoad lets it find them whatever the order in which they were added.
  scene.BeginLoad();
  GameObject& car = scene.CreateObject("Traffic Car");
  GameObject& collider = scene.CreateObject("Collider", &car);
  // This child shares its name with a field, but Body must end up as the Rigidbody on the root.
  scene.CreateObject("Body", &car);
  auto& refs = car.AddComponent<VehicleRefData>();
  auto& horn = car.AddComponent<engine::AudioSource>();
  auto& body = car.AddComponent<engine::Rigidbody>();
  auto& handler = car.AddComponent<AICarHandler>();
  scene.EndLoad();
  EXPECT_EQ(refs.ColliderObj.Get(), &collider);
  EXPECT_EQ(refs.HornAudio.Get(), &horn);
  EXPECT_EQ(refs.Body.Get(), &body);
  EXPECT_EQ(refs.CarHandlerScript.Get(), &handler);
  // Neither of the two children is taken for a wheel.
  EXPECT_TRUE(refs.Wheels.empty());

  // A bare root leaves them empty.
  GameObject& bare = scene.CreateObject("Bare");
  auto& none = bare.AddComponent<VehicleRefData>();
  EXPECT_FALSE(none.ColliderObj);
  EXPECT_FALSE(none.Body);
  EXPECT_FALSE(none.CarHandlerScript);
}

TEST_F(TrafficScene, TheFirstManagerKeepsThePlaceUntilItIsGoneAndASecondIsRemoved) {
  engine::CaptureLog log;
  GameObject& first = scene.CreateObject("Traffic");
  auto& manager = first.AddComponent<TrafficLaneManager>();
  // A Ref, not a plain reference, because the object is destroyed during the test and the handle
  // must then read as empty.
  const engine::Ref<TrafficLaneManager> second(
      &scene.CreateObject("Second").AddComponent<TrafficLaneManager>());
  EXPECT_EQ(scene.Get<TrafficLaneManager>(), &manager);
  EXPECT_EQ(log.Count("second TrafficLaneManager removed: Second"), 1);
  // The refusal is logged at once, but the object only goes when a frame has run.
  scene.RunFrame(0.02f);
  EXPECT_FALSE(second) << "the second manager goes with its object";

  EXPECT_EQ(manager.TrafficActionWhenHit, ActionWhenHit::NothingIgnoreCollisions);
  EXPECT_EQ(manager.TrafficActionWhenFar, ActionWhenFar::MoveInactiveUnderground);
  EXPECT_EQ(manager.UpdateMovementOn, UpdateModes::PerFrame);
  EXPECT_EQ(manager.UpdateCalculationsOn, UpdateModes::PerFrame);
  EXPECT_EQ(manager.DistanceBetweenVehicles, 10.0f);
  EXPECT_EQ(manager.AveragePlayerMass, 1000.0f);
  EXPECT_TRUE(manager.StopForOffRoadCars);
  EXPECT_FALSE(manager.ShortRoadOptimization);
  EXPECT_FALSE(manager.OnlyRaycastWhenActivated);
  EXPECT_FALSE(manager.NeverRaycast);
  EXPECT_EQ(manager.TotalAIVehicles, 0);
  EXPECT_TRUE(manager.TrafficData.empty());
  EXPECT_TRUE(manager.CarTemplates.empty());
  EXPECT_TRUE(manager.GetCarData().empty());
  EXPECT_EQ(manager.RoadLayer, engine::LayerMask::None());
  EXPECT_EQ(manager.HitParticle, nullptr);
  // Checked as a sum: with no vehicles, none of the four modes may count one.
  EXPECT_EQ(manager.CalcMode0Count + manager.CalcMode1Count + manager.CalcMode2Count +
                manager.CalcMode3Count,
            0);

  // Takes effect without a frame, so the very next lookup must already find the place vacant.
  scene.DestroyImmediate(first);
  EXPECT_EQ(scene.Get<TrafficLaneManager>(), nullptr);
}

}  // namespace
}  // namespace traffic
