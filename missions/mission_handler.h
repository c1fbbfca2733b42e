// MissionHandler: the component on the root of every mission template. It runs the mission's
// countdown, the distance readout on the HUD, the kill counter and the player's arrival at the
// mission place, and reports the result through the scene controller's operations. Panels, cash
// and sounds belong to the controller.
//
// Template layout, by child index: child 0 is, for kinds 0-4, a holder whose child 0 is the
// start point, and for kinds 5-9 the AI car; children 2 and 3 are hidden at the 3rd and the 6th
// kill. The root carries a box trigger marking the mission place; its position is the mission
// place for kinds 5-10.
//
// HUD panel (the controller's Timer_Distance_text_obj), by child index: child 0 holds the
// countdown label; children 4 and 5 are the kill counter, child 5 holding its label.
#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace engine {
class Collider;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {
class canvas_handler;
}

namespace missions {

class MissionHandler : public engine::Component {
  ENGINE_COMPONENT(MissionHandler)

  // Stars for a win with `countDown` whole seconds left.
  static int StarsFor(int countDown);

  // ------------------------------------------------------------------ fields, in order
  // Mission kind: 0-4 clear enemies on foot, 5 stop the car by ramming, 6 escort, 7 escort
  // through enemies, 8 and 9 chase and destroy, 10 shoot birds.
  int ThisMissionNo = 0;
  int CountDown = 0;   // seconds left
  int TotalEnemy = 0;  // kills needed (enemies or birds)
  int enemyKilledCounter = 0;
  engine::ObjectRef Timer_text;
  engine::Ref<engine::ui::Text> distance;
  engine::Ref<engine::ui::Text> EnemyCounterText;
  float dist = 0;  // last measured distance, metres
  engine::ObjectRef Player;
  bool StartDistanceCalculation = false;
  bool StartDistanceCalculationFromAiCar = false;
  engine::ObjectRef AICar;
  engine::ObjectRef Startpoint;

  // ------------------------------------------------------------------ lifecycle
  // The controller that created this copy has published its instance and its HUD exists; the
  // mission's own children are awake.
  void Start() override;
  // The readout of the current phase: to the mission place, then to the AI car.
  void Update() override;
  // The root's trigger: the player arriving at the mission place.
  void OnTriggerEnter(engine::Collider& other) override;
  // The copy is hidden or going away: stop the countdown and give the HUD back.
  void OnDisable() override;
  void OnDestroy() override;

  // ------------------------------------------------------------------ operations
  void StartTimer();
  void Timer_Start();  // one countdown tick, every second
  void ResetCalculations();
  void DistanceCalculatorFromMission();
  void DistanceCalculatorFromAiCar();
  void EnemyKilledFunc();
  void BirdKilledFunc();
  void CreateBird();
  void MissionComplete();
  // The seconds left, for the controller's health bar which grades through this query.
  int SecondsLeft() const { return CountDown; }
  // Where the player is sent now: the start point of an on-foot mission, the AI car once the
  // player has reached it, else the mission place.
  const engine::GameObject* Objective() const;

 private:
  game::canvas_handler* Controller() const;
  // The scene's mission-running flag; none without a controller.
  bool MissionRunning() const;
  bool HasCarKind() const;
  void ShowCounter(bool show);
  void ShowCount();
  void SetAiCarTopSpeed(float speed);
  void HideChild(std::size_t index);
  void ShowWeapons(bool show);
  void SetInstruction(const std::string& text);
  void ShowDistance();
  void Teardown();
};

}  // namespace missions
