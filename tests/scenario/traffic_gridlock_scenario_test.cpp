// No gridlock: with the player's car parked in its spawn bay, off the lanes, ten minutes of game
// time pass on each of three cities without any traffic car standing still for more than a
// minute, other than in a queue the player holds up. A car stands when its place (road, lane,
// progress) has not changed since the last look, once a second.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "content/game_config.h"
#include "content/game_scene.h"
#include "scenario_fixture.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_validation.h"

namespace scenario {
namespace {

constexpr double kMinutes = 10;
constexpr int kLongestWait = 60;  // seconds

class TrafficGridlockScenario : public Scenario,
                                public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  void Configure(app::RuntimeOptions& options) override {
    const std::uint32_t citySeed = GetParam();
    options.assemble = [citySeed](engine::Scene& scene) {
      content::GameConfig config = content::LoadGameConfig(content::DataFolder() / "game.json");
      config.citySeed = citySeed;
      content::AssembleGameScene(scene, config);
    };
  }
};

struct Place {
  int road, lane;
  float progress;
  bool operator==(const Place&) const = default;
};

TEST_P(TrafficGridlockScenario, NoCarWaitsMoreThanAMinuteInTenMinutes) {
  Frames(1);
  Call("Play", {0});
  Step(3);
  Call("EnterExitPlayer");
  Step(1.1);
  traffic::TrafficLaneManager* manager = Runtime().GetScene().Get<traffic::TrafficLaneManager>();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(Send({{"cmd", "traffic"}})["vehicles"], 100);

  std::map<int, Place> last;
  std::map<int, int> standing;  // seconds, by vehicle id
  int longest = 0, longestId = -1;
  Place longestAt{};
  for (int second = 0; second < kMinutes * 60; ++second) {
    Step(1);
    const traffic::MapTrafficData* map = manager->ActiveMapData();
    ASSERT_NE(map, nullptr);
    for (std::size_t r = 0; r < map->RoadData.size(); ++r) {
      const traffic::TrafficRoadData& road = map->RoadData[r];
      for (std::size_t l = 0; l < road.Lanes.size(); ++l)
        for (const traffic::AIVehicleLaneData& slot : road.Lanes[l].ActiveAIVehicles) {
          const Place here{int(r), int(l), slot.VehicleProgress};
          const int id = slot.VehicleID;
          const bool onLane = manager->GetCarData()[std::size_t(id)].IsOnRoad;
          const bool heldByPlayer = slot.LastBlockageReason == traffic::BlockageType::Player;
          const auto seen = last.find(id);
          int& s = standing[id];
          s = onLane && !heldByPlayer && seen != last.end() && seen->second == here ? s + 1 : 0;
          last[id] = here;
          if (s > longest) std::tie(longest, longestId, longestAt) = std::tuple(s, id, here);
        }
    }
    if (second % 120 == 0) {
      std::string problems;
      for (const std::string& line : traffic::ValidateTraffic(*manager)) problems += line + "\n";
      EXPECT_EQ(problems, "") << "after " << second << " s";
    }
  }
  RecordProperty("longest_stand_seconds", longest);
  EXPECT_LE(longest, kLongestWait) << "vehicle " << longestId << " on road " << longestAt.road
                                   << " lane " << longestAt.lane << " at "
                                   << longestAt.progress;
  EXPECT_EQ(Send({{"cmd", "traffic"}})["vehicles"], 100) << "none lost";
}

INSTANTIATE_TEST_SUITE_P(Cities, TrafficGridlockScenario, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace scenario
