// A mission in the real game scene: a ride started, a hand-made mission template copied the way
// the controller keeps it (CurrentMission, mission_continue), with the scene's mission HUD (the
// countdown label at child 0, the kill counter at children 4 and 5).
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "../game/ride_fixture.h"
#include "engine/physics/collider.h"
#include "missions/mission_handler.h"
#include "packages/ai_car_controller.h"

namespace missions::testing {

struct MissionSetup {
  int kind = 0;
  int countDown = 60;
  int totalEnemy = 8;
  // Builds child 0 of a car kind (5-9) in place of a bare kit controller.
  std::function<void(engine::GameObject& root)> buildCar = nullptr;
};

class MissionFixture : public game::testing::RideFixture {
 protected:
  static constexpr float kPlaceHalfSize = 5;  // metres: the root's trigger box

  // Where the mission copy stands: 200 m along x from the player at launch.
  engine::Vec3 Place() const { return place_; }

  // Starts a ride on foot and the mission; the copy's first start has run on return.
  MissionHandler& Launch(MissionSetup setup) {
    if (!scene) {
      StartRide(kCar);
    }
    mission_ = {"TestMission", [setup](engine::GameObject& root) {
                  engine::Scene& s = root.GetScene();
                  if (setup.kind > 4 && setup.buildCar) {
                    setup.buildCar(root);
                  } else {
                    engine::GameObject& first = s.CreateObject("First", &root);
                    if (setup.kind <= 4)
                      s.CreateObject("Startpoint", &first).GetTransform().SetLocalPosition(
                          {0, 0, 50});
                    else
                      first.AddComponent<packages::AiCarController>();
                  }
                  s.CreateObject("Enemies", &root);
                  s.CreateObject("BlockerA", &root);
                  s.CreateObject("BlockerB", &root);
                  auto& box = root.AddComponent<engine::BoxCollider>();
                  box.SetSize(engine::Vec3(2 * kPlaceHalfSize));
                  box.SetTrigger(true);
                  auto& handler = root.AddComponent<MissionHandler>();
                  handler.ThisMissionNo = setup.kind;
                  handler.CountDown = setup.countDown;
                  handler.TotalEnemy = setup.totalEnemy;
                }};
    place_ = PositionOf(h->Player) + engine::Vec3(200, 0, 0);
    engine::GameObject& copy = scene->Instantiate(mission_, place_, engine::QuatIdentity());
    h->CurrentMission = engine::ObjectRef(&copy);
    h->mission_continue = true;
    log.Clear();
    Frame();
    return *copy.GetComponent<MissionHandler>();
  }

  engine::GameObject& Mission() { return *h->CurrentMission; }
  MissionHandler& Handler() { return *Mission().GetComponent<MissionHandler>(); }
  engine::GameObject& MissionChild(std::size_t i) { return Mission().Child(i); }
  packages::AiCarController& AiCar() {
    return *MissionChild(0).GetComponent<packages::AiCarController>();
  }

  engine::GameObject& Hud() { return *h->Timer_Distance_text_obj; }
  std::string HudText(std::size_t child) {
    return Hud().Child(child).GetComponent<engine::ui::Text>()->GetText();
  }
  std::string CountdownText() { return HudText(0); }
  std::string CounterText() { return HudText(5); }
  std::string DistanceText() { return h->DistanceInMissionText->GetText(); }
  bool CounterShowing() { return Hud().Child(4).Showing() && Hud().Child(5).Showing(); }
  std::string Instruction() {
    return h->InstructionTextObj->Child(0).GetComponent<engine::ui::Text>()->GetText();
  }

  bool Completed(int stars) {
    return log.Contains("mission: completed with " + std::to_string(stars) + " stars");
  }
  bool AnyCompleted() { return Completed(1) || Completed(2) || Completed(3); }
  bool Failed() { return log.Contains("mission: failed"); }

  // The player's car driven to `position`; arriving at the mission place is reported the way
  // the physics step reports it, with the car's shell as the entering collider (these scenes
  // run without a physics world).
  void DriveTo(engine::Vec3 position) {
    h->PlayerCar->GetTransform().SetPosition(position);
    Frame();
    const engine::Vec3 offset = position - Place();
    if (std::abs(offset.x) <= kPlaceHalfSize && std::abs(offset.y) <= kPlaceHalfSize &&
        std::abs(offset.z) <= kPlaceHalfSize)
      Handler().OnTriggerEnter(*h->PlayerCar->GetComponent<engine::BoxCollider>());
    Frames(2);
  }

  // An object standing still, for readouts at exact distances.
  engine::GameObject& Marker(engine::Vec3 position) {
    engine::GameObject& marker = scene->CreateObject("Marker");
    marker.GetTransform().SetPosition(position);
    return marker;
  }

  engine::Template mission_;
  engine::Vec3 place_{};
};

}  // namespace missions::testing
