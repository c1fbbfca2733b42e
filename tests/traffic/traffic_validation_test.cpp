// The validate pass over the traffic records: silent while the manager runs its traffic (spawns,
// movement past the player, a despawn over several frames, a second fill), and one line naming
// the place for each way the records can go wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tests/traffic/traffic_fixture.h"
#include "traffic/traffic_validation.h"

namespace traffic::testing {
namespace {

using Validation = TrafficScene;

// The records are checked after every frame and not just at the end, so a passing inconsistency is
// caught too. ASSERT stops at the first bad frame and its message gives the number.
TEST_F(Validation, RunningTrafficStaysConsistentFrameByFrameThroughADespawnAndARefill) {
  manager->SetActiveMap(0);
  // The player drives up road 0 and on past its end: vehicles change modes and lanes near it.
  Monitor({-2, 0, 60});
  ASSERT_GT(manager->FillTraffic(40), 10);
  EXPECT_EQ(TrafficProblems(), "");
  for (int frame = 0; frame < 900; ++frame) {
    // Half a metre per frame at 60 frames a second is 30 m/s. Over 900 frames the player goes from
    // z = 60 to z = 509.5.
    player->GetTransform().SetPosition({-2, 0, 60 + frame * 0.5f});
    scene.RunFrame(1.0f / 60);
    ASSERT_EQ(TrafficProblems(), "") << "frame " << frame;
  }
  manager->DespawnAllTraffic();
  // The half-cleared states count as well: the records must agree between the batches of a
  // despawn, while some vehicles are gone and others remain.
  for (int frame = 0; manager->IsDespawning(); ++frame) {
    ASSERT_EQ(TrafficProblems(), "") << "despawn frame " << frame;
    scene.RunFrame(1.0f / 60);
  }
  EXPECT_EQ(TrafficProblems(), "");
  ASSERT_GT(manager->FillTraffic(40), 10);
  scene.RunFrame(1.0f / 60);
  EXPECT_EQ(TrafficProblems(), "");
}

// A way to break the records of a filled network, and a piece of the line that must name it.
struct Breakage {
  const char* what;
  // The second argument is the lane with the most vehicles, picked by the test after the fill.
  // Breakages that need a particular road or map reach it through the manager.
  std::function<void(TrafficLaneManager&, TrafficLaneData& busiest)> apply;
  // Only a part of the line is matched, because one breakage may upset several checks and the full
  // report can hold other lines.
  const char* reported;
};

// GoogleTest finds this overload by argument lookup and uses it to print the parameter. Without it
// a failure would show the raw bytes of the struct.
void PrintTo(const Breakage& breakage, std::ostream* out) { *out << breakage.what; }

class BrokenRecords : public TrafficScene, public ::testing::WithParamInterface<Breakage> {};

// The map is copied before any vehicle spawns, so the second map starts with empty lanes. The copy
// also comes before the lane pointers are taken, because growing the vector moves the maps.
TEST_P(BrokenRecords, AreReportedNamingThePlace) {
  // A second map, never made active, beside the one that is.
  manager->TrafficData.push_back(manager->TrafficData[0]);
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  ASSERT_GT(manager->FillTraffic(30), 10);
  TrafficLaneData* busiest = nullptr;
  for (TrafficRoadData& road : Map().RoadData)
    for (TrafficLaneData& lane : road.Lanes)
      if (!busiest || lane.ActiveAIVehicles.size() > busiest->ActiveAIVehicles.size())
        busiest = &lane;
  // Some breakages touch slots 0 and 1 of this lane, so it needs at least two vehicles.
  ASSERT_GE(busiest->ActiveAIVehicles.size(), 2u);
  // The report has to be empty before the damage, or a problem already there could pass for the
  // expected one.
  ASSERT_EQ(TrafficProblems(), "");

  GetParam().apply(*manager, *busiest);
  const std::string report = TrafficProblems();
  EXPECT_NE(report.find(GetParam().reported), std::string::npos)
      << GetParam().what << ", reported:\n"
      << report;
}

const Breakage kBreakages[] = {
    {"a slot copied into a second lane",
     [](TrafficLaneManager& m, TrafficLaneData& lane) {
       // The new progress and the raised count keep the receiving lane consistent in itself, so
       // what remains wrong is one vehicle with two slots.
       TrafficLaneData& other = m.TrafficData[0].RoadData[5].Lanes[0];
       other.ActiveAIVehicles.push_back(lane.ActiveAIVehicles[0]);
       other.ActiveAIVehicles.back().VehicleProgress = 0.123f;
       ++other.TotalActiveAIVehicles;
     },
     "has 2 slots"},
    {"a slot dropped with its count",
     [](TrafficLaneManager&, TrafficLaneData& lane) {
       // The count goes down together with the list, so the lane still agrees with itself and only
       // the vehicle's own record shows the loss.
       lane.ActiveAIVehicles.pop_back();
       --lane.TotalActiveAIVehicles;
     },
     "has no slot in the active map"},
    {"a slot naming a vehicle that was never spawned",
     [](TrafficLaneManager&, TrafficLaneData& lane) { lane.ActiveAIVehicles[0].VehicleID = 999; },
     "a slot names vehicle 999"},
    {"a lane count one off its list",
     [](TrafficLaneManager&, TrafficLaneData& lane) { ++lane.TotalActiveAIVehicles; },
     "vehicles but holds"},
    {"an inactive count that is not 0",
     [](TrafficLaneManager&, TrafficLaneData& lane) { lane.TotalInactiveAIVehicles = 1; },
     "inactive vehicles"},
    {"a progress past the lane end",
     [](TrafficLaneManager&, TrafficLaneData& lane) { lane.ActiveAIVehicles[0].VehicleProgress = 1.5f; },
     "at progress 1.5, outside 0 .. 1"},
    {"a progress that is not a number",
     [](TrafficLaneManager&, TrafficLaneData& lane) {
       // NaN compares false with both bounds, so a test written as progress < 0 || progress > 1
       // would let it through.
       lane.ActiveAIVehicles[0].VehicleProgress = std::numeric_limits<float>::quiet_NaN();
     },
     "outside 0 .. 1"},
    {"a speed factor that is not finite",
     [](TrafficLaneManager&, TrafficLaneData& lane) {
       lane.ActiveAIVehicles[0].VehicleSpeed = std::numeric_limits<float>::infinity();
     },
     "has speed factor inf"},
    {"two vehicles at one place",
     [](TrafficLaneManager&, TrafficLaneData& lane) {
       lane.ActiveAIVehicles[1].VehicleProgress = lane.ActiveAIVehicles[0].VehicleProgress;
     },
     "share progress"},
    {"a calculation mode out of range",
     [](TrafficLaneManager&, TrafficLaneData& lane) { lane.ActiveAIVehicles[0].CalculationMode = 7; },
     "in calculation mode 7"},
    {"a manager count off its records",
     [](TrafficLaneManager& m, TrafficLaneData&) { ++m.TotalAIVehicles; },
     "the manager counts"},
    {"a vehicle object destroyed behind the manager's back",
     [](TrafficLaneManager& m, TrafficLaneData&) {
       // The object goes at once while the manager's record of it stays. Index 3 exists because
       // the fill added more than ten vehicles.
       m.GetScene().DestroyImmediate(*m.GetCarData()[3].VehicleObj);
     },
     "vehicle 3's object is gone"},
    {"a controller pointing at another vehicle's record",
     [](TrafficLaneManager& m, TrafficLaneData&) {
       m.GetCarData()[2].CarHandler->SetSelfVehicleData(&m.GetCarData()[1]);
     },
     "vehicle 2's controller holds another record"},
    {"a vehicle left in a map that is not active",
     [](TrafficLaneManager& m, TrafficLaneData& lane) {
       // Map 1 is the copy pushed at the start of the test. Its count is raised with its list, so
       // the complaint is about the map being inactive and not about a wrong count.
       TrafficLaneData& other = m.TrafficData[1].RoadData[0].Lanes[0];
       other.ActiveAIVehicles.push_back(lane.ActiveAIVehicles[0]);
       ++other.TotalActiveAIVehicles;
     },
     "map 1 is not active but its road 0 lane 0 holds vehicles"},
    {"a link to a road the map does not have",
     [](TrafficLaneManager& m, TrafficLaneData&) {
       m.TrafficData[0].RoadData[0].Lanes[0].JointLanes[0].RoadID = 99;
     },
     "(road 99 lane 0) does not exist"},
    {"a lane that names another road as its own",
     [](TrafficLaneManager& m, TrafficLaneData&) { m.TrafficData[0].RoadData[2].Lanes[0].RoadID = 0; },
     "says it belongs to road 0"},
};

INSTANTIATE_TEST_SUITE_P(Each, BrokenRecords, ::testing::ValuesIn(kBreakages));

}  // namespace
}  // namespace traffic::testing
