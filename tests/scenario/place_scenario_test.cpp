// Setting up a situation without the drive there: the player's car put on another road through
// the automation channel stays where it was put, at rest and on its wheels, and the character
// stands where it is put; the traffic cars, many of one name, each answer a path of their own
// that reaches that car alone.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

class PlaceScenario : public Scenario {
 protected:
  void StartRide() {
    Frames(1);
    Call("Play", {0});
    Step(3);
  }
  std::string OnlyPathWithTag(const std::string& tag) {
    const json paths = Send({{"cmd", "find"}, {"tag", tag}})["paths"];
    EXPECT_EQ(paths.size(), 1u) << tag;
    return paths.empty() ? "" : paths[0].get<std::string>();
  }
  std::vector<float> Position(const std::string& path) {
    return Get(path)["position"].get<std::vector<float>>();
  }
};

// Degrees away from 0, whichever way round [0, 360) reads it.
float Off(float degrees) { return std::fabs(std::remainder(degrees, 360.0f)); }

TEST_F(PlaceScenario, ThePlayersCarPutOnTheCoastalRoadStaysThereAtRestAndUpright) {
  StartRide();
  Call("EnterExitPlayer");
  Step(1.1);
  const std::string car = OnlyPathWithTag("Player");
  // Under way, so the speed it had must not come along.
  Runtime().GetInput().SetAxis("Vertical", 1);
  Step(2);
  Runtime().GetInput().SetAxis("Vertical", 0);
  ASSERT_GT(Get(car).value("speed", 0.0f), 3);
  // Far from where it stands, on the lane by the shore, turned across its own heading.
  const std::vector<float> target = Position("World/RespawnPoint 1");
  ASSERT_GT(std::hypot(target[0] - Position(car)[0], target[2] - Position(car)[2]), 100);
  const json placed = Send({{"cmd", "place"}, {"path", car}, {"position", target}, {"rotation", {0, 90, 0}}});
  EXPECT_EQ(placed["position"].get<std::vector<float>>(), target);
  EXPECT_EQ(placed["rotation"], json({0, 90, 0}));

  Step(1);
  const json after = Get(car);
  const auto at = after["position"].get<std::vector<float>>();
  const auto rotation = after["rotation"].get<std::vector<float>>();
  EXPECT_NEAR(at[0], target[0], 0.1f);
  EXPECT_NEAR(at[1], target[1], 0.1f) << "on its wheels on the road, not sunk nor thrown up";
  EXPECT_NEAR(at[2], target[2], 0.1f);
  EXPECT_LT(after.value("speed", -1.0f), 0.05f) << "at rest";
  EXPECT_GE(after.value("speed", -1.0f), 0.0f);
  EXPECT_LT(Off(rotation[0]), 2) << "upright: no pitch";
  EXPECT_LT(Off(rotation[2]), 2) << "upright: no roll";
  EXPECT_LT(Off(rotation[1] - 90), 1) << "facing where it was turned";
}

TEST_F(PlaceScenario, TheCharacterPutOnAnotherRoadStandsThereAndWalksOnFromThere) {
  StartRide();
  const std::string character = OnlyPathWithTag("PlayerCollider");
  const std::vector<float> target = Position("World/RespawnPoint 1");
  Send({{"cmd", "place"}, {"path", character}, {"position", target}, {"rotation", {0, 0, 0}}});
  Frames(1);
  EXPECT_LT(Get(character).value("speed", -1.0f), 0.01f) << "it was put there, it did not run there";
  Step(1);
  std::vector<float> at = Position(character);
  EXPECT_NEAR(at[0], target[0], 0.01f);
  EXPECT_NEAR(at[1], target[1], 0.05f) << "standing on the road";
  EXPECT_NEAR(at[2], target[2], 0.01f);
  Runtime().GetInput().SetAxis("Vertical", 1);
  Step(1);
  Runtime().GetInput().SetAxis("Vertical", 0);
  at = Position(character);
  EXPECT_GT(at[2] - target[2], 3) << "walking forward from the new place";
  EXPECT_NEAR(at[1], target[1], 0.2f);
}

TEST_F(PlaceScenario, EachTrafficCarOfANameHasAPathThatReachesItAlone) {
  StartRide();
  std::string name;
  json paths;
  for (const char* kind : {"Traffic Taxi", "Traffic Sedan Blue", "Traffic Sedan Silver"}) {
    paths = Send({{"cmd", "find"}, {"name", kind}})["paths"];
    name = kind;
    if (paths.size() >= 3) break;
  }
  ASSERT_GE(paths.size(), 3u) << "a ride fills the city with traffic of every kind";
  const std::set<std::string> distinct(paths.begin(), paths.end());
  EXPECT_EQ(distinct.size(), paths.size());
  EXPECT_EQ(paths[0], name + "[0]") << "a root among namesakes, in hierarchy order";

  // Putting the second one somewhere moves that one and no other.
  std::vector<std::vector<float>> before;
  for (const json& p : paths) before.push_back(Position(p));
  const std::vector<float> aside{before[1][0], before[1][1] + 50, before[1][2]};
  Send({{"cmd", "place"}, {"path", paths[1]}, {"position", aside}});
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(Position(paths[i]), i == 1 ? aside : before[i]) << paths[i].get<std::string>();
}

}  // namespace
}  // namespace scenario
