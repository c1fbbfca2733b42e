// The city's traffic in the real game, seen through the "traffic" command: a car knocked out of
// its lane near the player drives back and rejoins within a minute, and a wreck stays where it
// burnt while the player is near.
#include <cmath>
#include <string>

#include "scenario_fixture.h"
#include "traffic/traffic_lane_manager.h"

namespace scenario {
namespace {

class TrafficScenario : public Scenario {
 protected:
  // These stories follow one car, so the streets are left thin: far cars park underground
  // instead of coming back near the player, and no passing car joins in (a car caught up in a
  // second knock, or a car running into the wreck, is another story).
  void StartRide() {
    Frames(1);
    if (auto* manager = Runtime().GetScene().Get<traffic::TrafficLaneManager>())
      manager->TrafficActionWhenFar = traffic::ActionWhenFar::MoveInactiveUnderground;
    Call("Play", {0});
    Step(3);
  }
  json Traffic(json request = json::object()) {
    request["cmd"] = "traffic";
    return Send(request);
  }
  // The vehicle with that id in the answer, or null.
  static json ById(const json& answer, int id) {
    for (const json& v : answer["list"])
      if (v["id"] == id) return v;
    return nullptr;
  }
  static float Distance(const json& a, const json& b) {
    const auto p = a.get<std::vector<float>>(), q = b.get<std::vector<float>>();
    return std::hypot(p.at(0) - q.at(0), p.at(1) - q.at(1), p.at(2) - q.at(2));
  }
  // An intact car in its lane, the nearest to the camera's spawn area that is simulated in
  // detail (calculation mode 0 or 1).
  json NearCar() {
    const json all = Traffic();
    json best = nullptr;
    for (const json& v : all["list"])
      if (v["onLane"] && v["damage"] == "intact" && v["mode"].get<int>() <= 1 &&
          (best.is_null() || v["mode"].get<int>() < best["mode"].get<int>()))
        best = v;
    return best;
  }
  void CallOnCar(const json& car, const std::string& op, json args = json::array()) {
    Send({{"cmd", "call"}, {"component", "AICarHandler"}, {"path", car["path"]}, {"op", op},
          {"args", args}});
  }
};

TEST_F(TrafficScenario, TheCommandCountsTheVehiclesByCalculationMode) {
  StartRide();
  const json answer = Traffic();
  const int vehicles = answer["vehicles"];
  EXPECT_GT(vehicles, 0) << "a ride fills the city";
  int sum = 0;
  for (const json& n : answer["modes"]) sum += n.get<int>();
  EXPECT_EQ(sum, vehicles);
  ASSERT_EQ(answer["list"].size(), std::size_t(vehicles));
  const json& first = answer["list"][0];
  for (const char* key : {"path", "position", "speed", "road", "lane", "mode", "onLane", "damage"})
    EXPECT_TRUE(first.contains(key)) << key;
  EXPECT_GE(first["road"].get<int>(), 0);

  const json near = Traffic({{"near", first["position"]}, {"radius", 1}});
  EXPECT_EQ(near["vehicles"], vehicles) << "the counts stay whole";
  ASSERT_GE(near["list"].size(), 1u);
  EXPECT_EQ(near["list"][0]["id"], first["id"]);
}

TEST_F(TrafficScenario, AKnockedCarLeavesItsLaneAndRejoinsWithinAMinute) {
  StartRide();
  const json car = NearCar();
  ASSERT_FALSE(car.is_null()) << "a car near the player";
  const int id = car["id"];
  CallOnCar(car, "DebugBringOffRoad");
  Frames(1);
  json now = ById(Traffic(), id);
  EXPECT_FALSE(now["onLane"].get<bool>());
  double t = 0;
  while (!now["onLane"].get<bool>() && t < 60) {
    Step(1);
    t += 1;
    now = ById(Traffic(), id);
  }
  EXPECT_TRUE(now["onLane"].get<bool>()) << "still off its lane after a minute";
  EXPECT_LT(now["mode"].get<int>(), 3) << "back by itself, not by the far reset";
  EXPECT_EQ(now["damage"], "intact");
}

TEST_F(TrafficScenario, AWreckDoesNotMoveWhileThePlayerIsNear) {
  StartRide();
  const json car = NearCar();
  ASSERT_FALSE(car.is_null());
  const int id = car["id"];
  CallOnCar(car, "DamageVehicle", {1.6});
  Step(5);  // thrown by the blast, it lands
  const json landed = ById(Traffic(), id);
  ASSERT_EQ(landed["damage"], "wreck");
  EXPECT_FALSE(landed["onLane"].get<bool>());
  Step(20);
  const json later = ById(Traffic(), id);
  ASSERT_LT(later["mode"].get<int>(), 3) << "still near the player";
  EXPECT_EQ(later["damage"], "wreck");
  EXPECT_LT(Distance(later["position"], landed["position"]), 0.5f) << "it never drives on";
}

}  // namespace
}  // namespace scenario
