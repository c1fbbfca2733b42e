// The mission AI car in the real city on the physics: its child layout, and a minute of driving
// round a mission route that keeps within a few metres of it through several intersections;
// on the escort routes it slows in its slow zones and drives on, waits in a stop zone until it
// is given a top speed again, and rolls out after the finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/mission_car.h"
#include "engine/graphics/particle_system.h"
#include "mission_city.h"
#include "missions/car_ai_control.h"
#include "missions/waypoint_progress_tracker.h"
#include "packages/ai_car_controller.h"

namespace content {
namespace {

using engine::Vec3;

// Controller(), Driver(), Tracker() and CarAt() work through `car`, which stays null until a test
// calls Launch(), so Launch() comes first. A later Launch() points them at the new car.
class MissionCarTest : public ::testing::Test, public testing::MissionCity {
 protected:
  static constexpr float kFrame = 1.0f / 60;

  MissionCarTest() : MissionCity(1) {}

  // A mission copy at the route's start with the car, and the route's triggers when asked.
  engine::GameObject& Launch(int k, float topSpeed, bool triggers = false) {
    engine::GameObject& mission = scene.CreateObject("Mission");
    car = &BuildMissionCar(mission, {.route = engine::ObjectRef(routes[std::size_t(k)])});
    // The car is built before the triggers because triggers become children of the mission too,
    // and the car has to be its child 0.
    if (triggers) PlaceMissionTriggers(mission, *routes[std::size_t(k)]);
    const RoutePose start = PoseAlongRoute(Circuit(k), 0);
    mission.GetTransform().SetPosition(start.position);
    mission.GetTransform().SetRotation(start.rotation);
    Frames(1);  // started: without a mission handler the car waits
    // The top speed is given after the first frame, once the car has started and is waiting; this
    // write is what sends it off.
    Controller().topSpeed = topSpeed;
    return mission;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(kFrame);
  }
  packages::AiCarController& Controller() {
    return *car->GetComponent<packages::AiCarController>();
  }
  missions::CarAIControl& Driver() { return *car->GetComponent<missions::CarAIControl>(); }
  missions::WaypointProgressTracker& Tracker() {
    return *car->GetComponent<missions::WaypointProgressTracker>();
  }
  Vec3 CarAt() const { return car->GetTransform().Position(); }
  // How far the car is off its route: the gap to the nearest point of the smoothed route.
  float OffRoute(int k) {
    packages::WaypointCircuit& route = Circuit(k);
    const float near = route.NearestDistance(CarAt());
    // NearestDistance() gives a distance along the route, not a gap, so it only centres a search:
    // the route is sampled every 0.25 m from 6 m before to 6 m after, and the smallest
    // straight-line gap wins. For a distance of 100 that is 94 to 106, or 49 points. Near the
    // start the samples go below zero, so the route has to accept such distances.
    float gap = 1e9f;
    for (float d = near - 6; d <= near + 6; d += 0.25f)
      gap = std::min(gap, glm::distance(route.GetRoutePosition(d), CarAt()));
    return gap;
  }

  engine::GameObject* car = nullptr;
};

TEST_F(MissionCarTest, TheCarIsChildZeroOnTheDefaultLayerWithItsParts) {
  engine::GameObject& mission = scene.CreateObject("Mission");
  engine::GameObject& chase = BuildMissionCar(mission, {.enemy = true, .look = 1});
  EXPECT_EQ(&mission.Child(0), &chase);
  EXPECT_EQ(chase.Tag(), "Enemy");
  EXPECT_EQ(BuildMissionCar(scene.CreateObject("Escort")).Tag(), "Untagged");
  const char* names[] = {"Body", "WheelColliders", "Wheels", "HazardLights", "DamageEffect",
                         "AICar Waypoint Target"};
  // The order matters as much as the names, since children are found by index: 4 is the damage
  // effect and 5 the waypoint target in the checks below. This has to be an ASSERT, because the
  // loop after it reads six children.
  ASSERT_EQ(chase.ChildCount(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(chase.Child(i).Name(), names[i]);
  EXPECT_FALSE(chase.Child(4).ActiveSelf()) << "the damage effect waits for a hit";
  EXPECT_NE(chase.Child(4).GetComponentInChildren<engine::ParticleSystem>(true), nullptr);
  scene.Walk([&](engine::GameObject& o) {
    if (o.IsDescendantOf(mission)) {
      EXPECT_EQ(o.Layer(), 0) << o.Path();
    }
  });
  auto& ai = *chase.GetComponent<missions::CarAIControl>();
  auto& tracker = *chase.GetComponent<missions::WaypointProgressTracker>();
  EXPECT_TRUE(ai.m_Driving);
  EXPECT_EQ(ai.m_Target.Get(), &chase.Child(5));
  EXPECT_EQ(tracker.target.Get(), &chase.Child(5));
  EXPECT_NE(chase.GetComponent<packages::AiCarController>(), nullptr);
  // The references to the target must survive its move. The car drops from six children to five
  // while m_Target still finds the object, now under the mission, and the car itself stays child
  // 0.
  Frames(1);  // started: the target leaves the car for the mission root
  EXPECT_EQ(chase.ChildCount(), 5u);
  EXPECT_EQ(ai.m_Target->Parent(), &mission);
  EXPECT_EQ(&mission.Child(0), &chase);

  // A second car in a mission that already has children cannot be child 0; the builder reports
  // this in the log.
  BuildMissionCar(mission);
  EXPECT_TRUE(
      log.Contains("content: mission 'Mission' already has children; its AI car is not child 0"));
}

TEST_F(MissionCarTest, AMinuteRoundARouteKeepsToItThroughSeveralIntersections) {
  struct Case {
    int route;
    float topSpeed;
  };
  // The speed bounds below scale with the case: at 80 the car has to pass 48 and stay under 85, at
  // 120 it has to pass 72 and stay under 125.
  for (const Case& c : std::vector<Case>{{0, 80}, {3, 120}}) {
    SCOPED_TRACE("route " + std::to_string(c.route));
    engine::GameObject& mission = Launch(c.route, c.topSpeed);
    float worst = 0, fastest = 0;
    for (int second = 0; second < 60; ++second) {
      // The gap to the route is taken after each frame, so a brief swing wide still counts, while
      // speed and uprightness are sampled once a second.
      for (int f = 0; f < 60; ++f) {
        Frames(1);
        worst = std::max(worst, OffRoute(c.route));
      }
      fastest = std::max(fastest, Controller().CurrentSpeed());
      ASSERT_GT(car->GetTransform().Up().y, 0.9f) << "upright after " << second << " s";
    }
    EXPECT_LT(worst, 2.5f);
    EXPECT_GT(fastest, 0.6f * c.topSpeed);
    EXPECT_LT(fastest, c.topSpeed + 5);
    const float travelled = Tracker().progressDistance;
    int junctions = 0;
    for (float j : JunctionsAlong(Circuit(c.route), *plan)) junctions += j < travelled;
    const float laps = std::floor(travelled / Circuit(c.route).Length());
    junctions += int(laps) * int(JunctionsAlong(Circuit(c.route), *plan).size());
    EXPECT_GE(junctions, 6) << travelled << " m";
    // The finished mission goes at once so the next case drives without it. `car` refers to a
    // destroyed object from here until the next Launch().
    scene.DestroyImmediate(mission);
  }
}

TEST_F(MissionCarTest, TheEscortCarSlowsInItsSlowZonesAndDrivesOnToTheFinish) {
  Launch(1, 80, true);
  const MissionRouteLayout& layout = Layout(1);
  ASSERT_FALSE(layout.slowZones.empty());
  // Each zone starts at 1e9, so a zone the car never passes through keeps that value and fails the
  // upper speed bound after the drive.
  std::vector<float> slowest(layout.slowZones.size(), 1e9f);
  float standing = 0;
  // The drive ends when the driver is disabled, or after 9000 frames, which is 150 seconds;
  // running out of time leaves the driver enabled and fails the check below.
  for (int frame = 0; frame < 150 * 60 && Driver().Enabled(); ++frame) {
    Frames(1);
    const float at = Tracker().progressDistance;
    // Layout distances mark the middle of a zone, so a car is inside while its progress is within
    // half the zone's length either way.
    for (std::size_t z = 0; z < layout.slowZones.size(); ++z)
      if (std::abs(at - layout.slowZones[z]) < kSlowZoneSize.z * 0.5f)
        slowest[z] = std::min(slowest[z], Controller().CurrentSpeed());
    // Seconds of unbroken standstill: any frame at speed 1 or more sets it back to zero. The car
    // also begins from rest, so it has the same two seconds to get going.
    standing = Controller().CurrentSpeed() < 1 ? standing + kFrame : 0;
    ASSERT_LT(standing, 2.0f) << "stuck at " << at << " m";
  }
  EXPECT_FALSE(Driver().Enabled()) << "the finish ends the driving";
  EXPECT_FALSE(Driver().m_Driving);
  EXPECT_NEAR(Tracker().progressDistance, layout.finish, 15);
  for (float s : slowest) {
    EXPECT_LT(s, 75.0f) << "braked in the zone";
    EXPECT_GT(s, 10.0f) << "and drove out of it";
  }
  EXPECT_EQ(Controller().topSpeed, 80.0f) << "left the last zone";
  // One second without the driver has to leave the car slower but still moving: from 50, anything
  // between 15 and 50 passes.
  const float rolling = Controller().CurrentSpeed();
  Frames(60);
  EXPECT_LT(Controller().CurrentSpeed(), rolling) << "rolling out";
  EXPECT_GT(Controller().CurrentSpeed(), 0.3f * rolling);
}

TEST_F(MissionCarTest, TheBlockedRoutesCarWaitsInEachStopZoneUntilItIsGivenATopSpeed) {
  Launch(2, 80, true);
  const MissionRouteLayout& layout = Layout(2);
  ASSERT_EQ(layout.stopZones.size(), 2u);
  for (std::size_t z = 0; z < 2; ++z) {
    SCOPED_TRACE("zone " + std::to_string(z));
    // Waits up to 7200 frames, two minutes, for the zone to set the top speed to 0. The frame
    // count rises only while the car is still free to drive, and the ASSERT tells arriving from
    // running out of time.
    int frames = 0;
    while (Controller().topSpeed > 0 && frames++ < 120 * 60) Frames(1);
    ASSERT_EQ(Controller().topSpeed, 0.0f) << "never reached the zone";
    // Eight seconds give the car time to brake to a stand before its place is measured. That place
    // comes from the car's own position, not from the tracker's progress.
    Frames(8 * 60);
    EXPECT_LT(Controller().CurrentSpeed(), 0.5f);
    const float at = Circuit(2).NearestDistance(CarAt());
    EXPECT_GT(at, layout.stopZones[z] - kStopZoneSize.z * 0.5f);
    EXPECT_LT(at, layout.blockerSpots[z] - 4) << "short of the blocker";
    // Nothing else in the test frees the car. Without this write the second pass would find the
    // top speed already 0, skip its wait and measure the car in the first zone against the second.
    Controller().topSpeed = 80;  // the kill that clears the way
    Frames(3 * 60);
    EXPECT_GT(Controller().CurrentSpeed(), 20.0f);
  }
  for (int frame = 0; frame < 120 * 60 && Driver().Enabled(); ++frame) Frames(1);
  EXPECT_FALSE(Driver().Enabled()) << "reached the finish";
}

}  // namespace
}  // namespace content
