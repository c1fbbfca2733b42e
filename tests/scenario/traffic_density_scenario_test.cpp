// Streets that look alive: the player's car taken along the city's lanes at traffic speed for
// three minutes of game time meets on average at least 20 of the hundred traffic cars within
// 150 m, counted with the "traffic" command's near/radius filter; the traffic's records stay
// consistent all the while.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/city/city_plan.h"
#include "content/world.h"
#include "scenario_fixture.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_validation.h"

namespace scenario {
namespace {

namespace city = content::city;

constexpr float kDriveSpeed = 15;        // m/s, the traffic's own full speed
constexpr double kDriveSeconds = 180;
constexpr double kPlaceEvery = 0.25;     // s of game time between two places of the car
constexpr double kCountEvery = 1;        // s between two counts
constexpr float kSeenRadius = 150;       // m
constexpr double kLeastMeanNearby = 20;

// A drive along the plan's lanes from the spawn: straight on through two junctions, then a
// turn, right and left in turn, so the route crosses the city rather than circling a block.
class Route {
 public:
  explicit Route(const city::CityPlan& plan) : plan_(plan), lane_(plan.spawn.lane) {
    const city::Lane& first = plan_.LaneAt(lane_);
    t_ = Along(first, plan_.spawn.position);
  }
  // Moves `metres` on and answers where the car is and its heading in degrees.
  std::pair<engine::Vec3, float> Advance(float metres) {
    while (true) {
      const city::Lane& lane = plan_.LaneAt(lane_);
      const float length = glm::distance(lane.start, lane.end);  // curves: near enough
      const float left = (1 - t_) * length;
      if (metres < left || length <= 0) {
        t_ += length > 0 ? metres / length : 1;
        break;
      }
      metres -= left;
      t_ = 0;
      if (lane.next.empty()) {
        // A dead end: back the other way along the same road.
        lane_.lane = (lane_.lane + 2) % city::kLanesPerRoad;
      } else {
        lane_ = Exit(lane);
      }
    }
    const city::Lane& lane = plan_.LaneAt(lane_);
    const engine::Vec3 d = lane.DirectionAt(t_);
    return {lane.PointAt(t_), glm::degrees(std::atan2(d.x, d.z))};
  }

 private:
  city::LaneLink Exit(const city::Lane& lane) {
    // Leaving a turning path there is one way on; at a road's end the turning paths choose.
    if (lane.next.size() == 1) return lane.next[0];
    const int junction = junctions_++;
    const city::Turn wanted = junction % 3 != 2          ? city::Turn::Straight
                              : (junction / 3) % 2 == 0 ? city::Turn::Right
                                                        : city::Turn::Left;
    for (const city::LaneLink& next : lane.next)
      if (plan_.LaneAt(next).turn == wanted) return next;
    return lane.next[std::size_t(junction) % lane.next.size()];
  }
  static float Along(const city::Lane& lane, engine::Vec3 p) {
    const engine::Vec3 axis = lane.end - lane.start;
    const float t = glm::dot(p - lane.start, axis) / glm::dot(axis, axis);
    return std::fmin(std::fmax(t, 0.0f), 1.0f);
  }
  const city::CityPlan& plan_;
  city::LaneLink lane_;
  float t_ = 0;
  int junctions_ = 0;
};

class TrafficDensityScenario : public Scenario {
 protected:
  std::string PlayerCar() {
    const json paths = Send({{"cmd", "find"}, {"tag", "Player"}})["paths"];
    EXPECT_EQ(paths.size(), 1u);
    return paths.empty() ? "" : paths[0].get<std::string>();
  }
  std::string TrafficProblems() {
    auto* manager = Runtime().GetScene().Get<traffic::TrafficLaneManager>();
    if (!manager) return "no traffic manager";
    std::string problems;
    for (const std::string& line : traffic::ValidateTraffic(*manager)) problems += line + "\n";
    return problems;
  }
};

TEST_F(TrafficDensityScenario, ADriveThroughTheCityMeetsTwentyCarsWithin150MetresOnAverage) {
  Frames(1);
  Call("Play", {0});
  Step(3);
  Call("EnterExitPlayer");
  Step(1.1);
  const std::string car = PlayerCar();
  const city::CityPlan* plan = content::CityPlanOf(Runtime().GetScene());
  ASSERT_NE(plan, nullptr);
  ASSERT_EQ(Send({{"cmd", "traffic"}})["vehicles"], 100);
  Route route(*plan);

  double sum = 0, sinceCount = 0;
  int counts = 0, fewest = 100;
  engine::Vec2 least(1e9f), most(-1e9f);  // where the car went
  for (double t = 0; t < kDriveSeconds; t += kPlaceEvery) {
    const auto [at, heading] = route.Advance(kDriveSpeed * float(kPlaceEvery));
    Send({{"cmd", "place"}, {"path", car}, {"position", {at.x, at.y, at.z}},
          {"rotation", {0, heading < 0 ? heading + 360 : heading, 0}}});
    Step(kPlaceEvery);
    sinceCount += kPlaceEvery;
    if (sinceCount + 1e-9 < kCountEvery) continue;
    sinceCount = 0;
    const json position = Get(car)["position"];
    const auto p = position.get<std::vector<float>>();
    // Put there a quarter of a second ago; a traffic car may have shoved it since.
    EXPECT_LT(std::hypot(p.at(0) - at.x, p.at(2) - at.z), 10.0f) << "the car goes where it is put";
    least = glm::min(least, engine::Vec2(p.at(0), p.at(2)));
    most = glm::max(most, engine::Vec2(p.at(0), p.at(2)));
    const json near =
        Send({{"cmd", "traffic"}, {"near", position}, {"radius", kSeenRadius}});
    const int n = int(near["list"].size());
    sum += n;
    ++counts;
    fewest = std::min(fewest, n);
    if (counts % 30 == 0) {
      EXPECT_EQ(TrafficProblems(), "") << "after " << t << " s";
    }
  }
  ASSERT_GT(counts, 0);
  EXPECT_GT(glm::length(most - least), 500.0f) << "the route crosses the city";
  const double mean = sum / counts;
  RecordProperty("mean_vehicles_within_150m", std::to_string(mean));
  RecordProperty("fewest_vehicles_within_150m", std::to_string(fewest));
  EXPECT_GE(mean, kLeastMeanNearby) << "fewest " << fewest;
  EXPECT_EQ(Send({{"cmd", "traffic"}})["vehicles"], 100) << "none lost on the way";
  EXPECT_EQ(TrafficProblems(), "");
}

}  // namespace
}  // namespace scenario
