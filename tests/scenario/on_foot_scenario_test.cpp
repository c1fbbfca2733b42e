// On foot, through the automation channel's pointer: the thumb on the walk stick walks the
// character with footsteps, letting go stops it, a drag on the free right half turns it, and a
// finger pressed where a button is leaves the view alone.
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/scene/scene.h"
#include "packages/first_person_controller.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

constexpr const char* kStick = "Canvas/GamePlay/FpsControlls/Joystick";

class OnFootScenario : public Scenario {
 protected:
  void StartRide() {
    Frames(1);
    Tap("Canvas/MainMenuPanel/GoToGarage");
    Tap("Canvas/VehicleSelectionPanel/Vehicles/Play 0");
    Step(3);
    ASSERT_TRUE(Showing("Canvas/GamePlay/FpsControlls"));
    const json paths = Send({{"cmd", "find"}, {"tag", "PlayerCollider"}})["paths"];
    ASSERT_EQ(paths.size(), 1u);
    character = paths[0].get<std::string>();
    Send({{"cmd", "sounds"}});  // forget the clicks so far
  }
  json Pointer(json request) {
    request["cmd"] = "pointer";
    return Send(std::move(request));
  }
  std::vector<float> Position() { return Get(character)["position"].get<std::vector<float>>(); }
  float Yaw() { return Get(character)["rotation"][1].get<float>(); }
  std::vector<std::string> Footsteps() {
    std::vector<std::string> clips;
    const json answer = Send({{"cmd", "sounds"}});
    for (const json& s : answer["sounds"]) {
      const std::string clip = s["clip"];
      if (clip.rfind("Footstep", 0) == 0) clips.push_back(clip);
    }
    return clips;
  }

  std::string character;
};

TEST_F(OnFootScenario, TheStickWalksTheCharacterWithFootstepsAndLettingGoStopsIt) {
  StartRide();
  const std::vector<float> start = Position();
  Pointer({{"action", "down"}, {"path", kStick}});
  Pointer({{"action", "move"}, {"dy", -100}});  // pushed fully up: forwards
  Step(2);
  const std::vector<float> walked = Position();
  // Spawned facing world +z: 2 s at the walking speed of 5 m/s.
  EXPECT_NEAR(walked[2] - start[2], 10, 0.3f);
  EXPECT_NEAR(walked[0] - start[0], 0, 0.05f);
  const std::vector<std::string> steps = Footsteps();
  ASSERT_EQ(steps.size(), 3u) << "one step per 2.8 m stride";
  EXPECT_EQ(steps, (std::vector<std::string>{"FootstepLeft", "FootstepRight", "FootstepLeft"}));

  Pointer({{"action", "up"}});
  Step(1);
  const std::vector<float> stopped = Position();
  EXPECT_NEAR(stopped[2], walked[2], 0.01f);
  EXPECT_TRUE(Footsteps().empty());
}

TEST_F(OnFootScenario, DraggingTheRightHalfTurnsTheCharacterButAButtonThereKeepsItsFinger) {
  StartRide();
  const float before = Yaw();
  Pointer({{"action", "down"}, {"x", 1000}, {"y", 300}, {"finger", 2}});
  Frames(1);
  Pointer({{"action", "move"}, {"dx", 50}, {"finger", 2}});
  Frames(1);
  Pointer({{"action", "up"}, {"finger", 2}});
  Frames(2);
  // 50 px at 0.1 "Mouse X" a pixel, at the degrees a unit the sensitivity slider set.
  const float look = Runtime().GetScene().Shared<packages::LookSensitivity>().horizontal;
  ASSERT_GT(look, 0);
  EXPECT_NEAR(std::fmod(Yaw() - before + 360.0f, 360.0f), 5 * look, 0.01f);

  const float turned = Yaw();
  Pointer({{"action", "down"}, {"path", "Canvas/GamePlay/FpsControlls/ShootBullet"}, {"finger", 3}});
  Frames(1);
  Pointer({{"action", "move"}, {"dx", 50}, {"finger", 3}});
  Frames(1);
  Pointer({{"action", "up"}, {"finger", 3}});
  Frames(2);
  EXPECT_NEAR(Yaw(), turned, 0.01f);
}

TEST_F(OnFootScenario, PointerRequestsThatCannotBeCarriedOutAreRefused) {
  StartRide();
  // A client of its own, to see the refusals (Send expects every answer to be ok).
  app::AutomationSession client(Runtime());
  const auto refused = [&](json request) {
    request["cmd"] = "pointer";
    const json answer = client.Handle(request);
    EXPECT_FALSE(answer.value("ok", true)) << request.dump();
    return answer;
  };
  EXPECT_EQ(refused({{"action", "move"}, {"dx", 5}})["error"], "pointer 0 is not down");
  EXPECT_EQ(refused({{"action", "down"}})["error"], "pointer down takes 'x' and 'y' or 'path'");
  EXPECT_EQ(refused({{"action", "down"}, {"x", 5}})["error"], "pointer takes both of 'x' and 'y'");
  EXPECT_EQ(refused({{"action", "wiggle"}})["error"],
            "unknown pointer action 'wiggle' (down, move or up)");
  client.Handle({{"cmd", "pointer"}, {"action", "down"}, {"x", 5}, {"y", 5}});
  EXPECT_EQ(refused({{"action", "down"}, {"x", 5}, {"y", 5}})["error"], "pointer 0 is already down");
}

}  // namespace
}  // namespace scenario

namespace scenario {
namespace {

// Records the triggers entered by whatever walks into its box.
class EntryLog final : public engine::Component {
  ENGINE_COMPONENT(EntryLog)

 public:
  void OnTriggerEnter(engine::Collider& other) override { entered.push_back(&other.Object()); }
  std::vector<engine::GameObject*> entered;
};
ENGINE_REGISTER(EntryLog, ) {}

// A place the character walks into (water, a mission's place) hears of it though the character
// moves itself rather than by physics.
TEST_F(OnFootScenario, APlaceTheCharacterWalksIntoNoticesIt) {
  StartRide();
  engine::Scene& scene = Runtime().GetScene();
  engine::GameObject* walker = scene.Find(character);
  ASSERT_NE(walker, nullptr);
  engine::GameObject& place = scene.CreateObject("Place");
  place.GetTransform().SetPosition(walker->GetTransform().Position() + engine::Vec3(0, 1, 6));
  auto& box = place.AddComponent<engine::BoxCollider>();
  box.SetSize(engine::Vec3(4, 2, 2));
  box.SetTrigger(true);
  auto& log = place.AddComponent<EntryLog>();
  Frames(2);
  ASSERT_TRUE(log.entered.empty());

  Pointer({{"action", "down"}, {"path", kStick}});
  Pointer({{"action", "move"}, {"dy", -100}});
  Step(2);
  Pointer({{"action", "up"}});
  ASSERT_FALSE(log.entered.empty()) << "walking 10 m through the place went unnoticed";
  EXPECT_EQ(log.entered.front(), walker);
}

}  // namespace
}  // namespace scenario
