// The "traffic" command names each vehicle by the path "find" answers for it and every command
// reads back: the plain name alone of its name, "Name[n]" among namesakes, escaped, under the
// parents it has.
#include <string>

#include "engine/scene/scene.h"
#include "session_fixture.h"
#include "traffic/traffic_lane_manager.h"

namespace app::testing {
namespace {

class SessionTrafficTest : public SessionTest {
 protected:
  engine::Scene& Scene() { return runtime->GetScene(); }
  engine::GameObject& Car(const std::string& name, engine::GameObject* parent = nullptr) {
    engine::GameObject& car = Scene().CreateObject(name, parent);
    manager->GetCarData().emplace_back().VehicleObj = &car;
    return car;
  }
  traffic::TrafficLaneManager* manager = nullptr;
};

TEST_F(SessionTrafficTest, EachVehicleIsNamedByThePathThatFindsItAlone) {
  manager = &Scene().CreateObject("Traffic").AddComponent<traffic::TrafficLaneManager>();
  runtime->Frame();
  ASSERT_EQ(Scene().Get<traffic::TrafficLaneManager>(), manager);
  engine::GameObject& depot = Scene().CreateObject("Depot");
  Car("Taxi");
  Car("Taxi");
  Car("Bus");
  Car("Taxi");
  Car("Van/Lorry [old]");
  Car("Taxi", &depot);
  Car("Taxi", &Scene().CreateObject("Yard", &depot));
  Car("Taxi", &depot);

  const json answer = Ask(R"({"cmd":"traffic"})");
  ASSERT_EQ(answer["list"].size(), manager->GetCarData().size()) << answer.dump();
  const std::vector<std::string> want = {
      "Taxi[0]", "Taxi[1]", "Bus", "Taxi[2]", "Van\\/Lorry \\[old]",
      "Depot/Taxi[0]", "Depot/Yard/Taxi", "Depot/Taxi[1]"};
  for (const json& v : answer["list"]) {
    const engine::GameObject* car = manager->GetCarData()[v["id"].get<std::size_t>()].VehicleObj.Get();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(v["path"], car->UniquePath());
    EXPECT_EQ(v["path"], want[v["id"].get<std::size_t>()]);
    EXPECT_EQ(Scene().Find(v["path"].get<std::string>()), car);
  }
}

}  // namespace
}  // namespace app::testing
