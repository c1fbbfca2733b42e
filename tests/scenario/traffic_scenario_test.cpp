// The city's traffic in the real game, seen through the "traffic" command: a car knocked out of
// its lane near the player is back in it within a minute (driven back, or, stuck, put back out of
// the camera's view), and a wreck stays where it burnt while the player is near, whatever runs
// into it.
#include <cmath>
#include <string>

#include "scenario_fixture.h"
#include "traffic/traffic_lane_manager.h"

namespace scenario {
namespace {

class TrafficScenario : public Scenario {
 protected:
  void StartRide() {
    Frames(1);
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
  // Knocks the car out of its lane and answers it a frame later. A car that has only just come
  // near the player ignores knocks for a tenth of a second, as it does after every hit, so a
  // knock it ignored is given again once that has passed.
  json KnockOffLane(const json& car) {
    const int id = car["id"];
    CallOnCar(car, "DebugBringOffRoad");
    Frames(1);
    json now = ById(Traffic(), id);
    if (now["onLane"].get<bool>()) {
      Frames(6);
      CallOnCar(car, "DebugBringOffRoad");
      Frames(1);
      now = ById(Traffic(), id);
    }
    return now;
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

TEST_F(TrafficScenario, HoldingTheHornBehindACarMakesItChangeToTheNeighbourLane) {
  StartRide();
  Call("EnterExitPlayer");
  Step(1.1);
  const json players = Send({{"cmd", "find"}, {"tag", "Player"}})["paths"];
  ASSERT_EQ(players.size(), 1u);
  const std::string playerCar = players[0];
  traffic::TrafficLaneManager* manager = Runtime().GetScene().Get<traffic::TrafficLaneManager>();
  ASSERT_NE(manager, nullptr);

  // A car in the kerb lane of a road (lanes 1 and 3 have an inner lane beside them running the
  // same way) with that inner lane free beside and behind it.
  const auto freeBeside = [&](const json& all, const json& car) {
    for (const json& other : all["list"])
      if (other["road"] == car["road"] && other["lane"] == car["lane"].get<int>() - 1 &&
          Distance(other["position"], car["position"]) < 30)
        return false;
    return true;
  };
  bool changed = false;
  for (int attempt = 0; attempt < 20 && !changed; ++attempt) {
    const json all = Traffic();
    json car = nullptr;
    for (const json& v : all["list"]) {
      const int lane = v["lane"];
      if (v["onLane"] && (lane == 1 || lane == 3) && v["speed"].get<float>() > 5 &&
          v["progress"].get<float>() > 0.3f && v["progress"].get<float>() < 0.7f &&
          !v["changingLane"].get<bool>() && freeBeside(all, v)) {
        car = v;
        break;
      }
    }
    if (car.is_null()) {
      Step(2);
      continue;
    }
    // The player's car drives up behind it: 8 m back in its lane, facing its way.
    const traffic::TrafficLaneData& lane = manager->ActiveMapData()
                                               ->RoadData[car["road"].get<std::size_t>()]
                                               .Lanes[car["lane"].get<std::size_t>()];
    const float back = car["progress"].get<float>() - 8 / lane.Bezier->GetLength(10, false);
    const engine::Vec3 at = lane.Bezier->GetPosition(back, true);
    const engine::Vec3 way = lane.Bezier->GetDirection(back) * engine::Vec3Forward();
    const float yaw = glm::degrees(std::atan2(way.x, way.z));
    Send({{"cmd", "place"}, {"path", playerCar}, {"position", {at.x, at.y + 0.5f, at.z}},
          {"rotation", {0, yaw < 0 ? yaw + 360 : yaw, 0}}});
    Send({{"cmd", "key"}, {"key", "H"}, {"action", "down"}});
    Frames(3);
    Send({{"cmd", "key"}, {"key", "H"}, {"action", "up"}});
    const json now = ById(Traffic(), car["id"]);
    if (now["lane"] == car["lane"].get<int>() - 1) {
      changed = true;
      EXPECT_TRUE(now["changingLane"].get<bool>()) << "it blends across";
      EXPECT_GT(now["laneChangeOffset"].get<float>(), 2) << "still about a lane's width to go";
      Step(2);
      const json later = ById(Traffic(), car["id"]);
      EXPECT_FALSE(later["changingLane"].get<bool>()) << "done within two seconds";
      EXPECT_EQ(later["road"], car["road"]);
    }
    Step(1);
  }
  EXPECT_TRUE(changed) << "no car gave way to the horn";
}

// The stories of one car in the game's busy streets, on several runs of the game's randomness:
// other cars pass, queue behind it, run into it.
class TrafficStoryScenario : public TrafficScenario,
                             public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  void Configure(app::RuntimeOptions& options) override { options.seed = GetParam(); }
};

// Seeds 1 to 15 and the later ones whose stories once went wrong (3, 14, 31, 33, 36 and 39: a
// truck turning round in the street, a car rolling on into the junction, a wreck sliding off
// the player's car).
INSTANTIATE_TEST_SUITE_P(Seeds, TrafficStoryScenario,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u,
                                           14u, 15u, 31u, 33u, 36u, 39u));

TEST_P(TrafficStoryScenario, AKnockedCarLeavesItsLaneAndRejoinsWithinAMinute) {
  StartRide();
  const json car = NearCar();
  ASSERT_FALSE(car.is_null()) << "a car near the player";
  const int id = car["id"];
  json now = KnockOffLane(car);
  EXPECT_FALSE(now["onLane"].get<bool>());
  double t = 0;
  while (!now["onLane"].get<bool>() && t < 60) {
    Step(1);
    t += 1;
    now = ById(Traffic(), id);
  }
  EXPECT_TRUE(now["onLane"].get<bool>()) << "still off its lane after a minute";
  EXPECT_LT(now["mode"].get<int>(), 3) << "back near the player, not by the far reset";
  EXPECT_EQ(now["damage"], "intact");
}

TEST_P(TrafficStoryScenario, AWreckDoesNotMoveWhileThePlayerIsNear) {
  StartRide();
  const json car = NearCar();
  ASSERT_FALSE(car.is_null());
  const int id = car["id"];
  CallOnCar(car, "DamageVehicle", {1.6});
  Step(5);  // thrown by the blast, it lands
  json landed = ById(Traffic(), id);
  // Thrown onto another car, it may slide off it first.
  for (int i = 0; i < 10 && landed["speed"].get<float>() > 0.1f; ++i) {
    Step(1);
    landed = ById(Traffic(), id);
  }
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
