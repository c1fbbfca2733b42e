// MissionHandler: countdown, readouts, kills and arrival of the running mission.
#include "missions/mission_handler.h"

#include <cmath>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "game/canvas_handler.h"
#include "game/vehicle_enter_exit.h"
#include "packages/ai_car_controller.h"

namespace missions {

namespace {

// These three index the children of the controller's HUD panel, held in Timer_text, while the two
// blocker indices below count children of the mission's own root.
constexpr std::size_t kCountdownLabel = 0;  // HUD children
constexpr std::size_t kCounterBack = 4;
constexpr std::size_t kCounterLabel = 5;
constexpr std::size_t kFirstBlocker = 2;  // mission children hidden at the milestones
constexpr std::size_t kSecondBlocker = 3;
constexpr float kExitDistance = 10;     // metres from the start point: leave the vehicle
constexpr float kEscortDistance = 100;  // metres from the escorted car: lost
constexpr float kCarWaits = 0;          // AI car top speeds, in the controller's unit
constexpr float kCarDrives = 80;
constexpr double kBirdFirst = 1, kBirdEvery = 5;
constexpr double kCompleteDelay = 2;

// A null parent is accepted so that lookups can be chained: the start point is child 0 of child 0,
// and either level being absent simply gives null.
engine::GameObject* ChildOrNull(const engine::GameObject* parent, std::size_t index) {
  return parent && index < parent->ChildCount() ? &parent->Child(index) : nullptr;
}

engine::ui::Text* LabelOf(const engine::GameObject* parent, std::size_t index) {
  engine::GameObject* child = ChildOrNull(parent, index);
  return child ? child->GetComponent<engine::ui::Text>() : nullptr;
}

void Show(const engine::ObjectRef& object, bool show) {
  if (object) object->SetActive(show);
}

// Kind 7 is left out because its kills are counted but do not decide the mission, so Start tests
// for it separately.
bool IsKillKind(int kind) { return kind < 5 || kind == 10; }

}  // namespace

// The strings given to Invoke, InvokeRepeating and CancelInvoke below, such as "Timer_Start" and
// "CreateBird", match names registered here, so a rename has to change both places.
ENGINE_REGISTER(MissionHandler, c) {
  using M = MissionHandler;
  c.Op("StartTimer", &M::StartTimer);
  c.Op("Timer_Start", &M::Timer_Start);
  c.Op("ResetCalculations", &M::ResetCalculations);
  c.Op("DistanceCalculatorFromMission", &M::DistanceCalculatorFromMission);
  c.Op("DistanceCalculatorFromAiCar", &M::DistanceCalculatorFromAiCar);
  c.Op("EnemyKilledFunc", &M::EnemyKilledFunc);
  c.Op("BirdKilledFunc", &M::BirdKilledFunc);
  c.Op("CreateBird", &M::CreateBird);
  c.Op("MissionComplete", &M::MissionComplete);
  // The controller's health bar grades a win through this name.
  c.Op("CountDown", &M::SecondsLeft);
}

// Both limits are inclusive: 21 seconds left gives 3 stars, 20 and 16 give 2, 15 gives 1. The
// result is never below 1, even at zero.
int MissionHandler::StarsFor(int countDown) {
  if (countDown >= 21) return 3;
  if (countDown >= 16) return 2;
  return 1;
}

// Looked up afresh on each call rather than kept, and it can be null, so callers check it before
// use.
game::canvas_handler* MissionHandler::Controller() const {
  return GetScene().Get<game::canvas_handler>();
}

bool MissionHandler::MissionRunning() const {
  const game::canvas_handler* h = Controller();
  return h && h->mission_continue;
}

// ------------------------------------------------------------------ lifecycle

void MissionHandler::Start() {
  game::canvas_handler* h = Controller();
  // Leaving here keeps both distance flags at their default false and the countdown unscheduled,
  // so Update has nothing to do.
  if (!h) {
    engine::log::Error("MissionHandler: no scene controller; the mission does not run");
    return;
  }
  // Timer_text has to be set before StartTimer, ShowCounter and LabelOf run, since they all work
  // through it and quietly do nothing while it is empty.
  Timer_text = h->Timer_Distance_text_obj;
  Show(Timer_text, true);
  distance = h->DistanceInMissionText;
  Player = h->Player;

  StartTimer();
  StartDistanceCalculation = true;
  Show(h->HealthBar, true);

  engine::GameObject& self = Object();
  if (IsKillKind(ThisMissionNo) || ThisMissionNo == 7) {
    ShowCounter(true);
    EnemyCounterText = LabelOf(Timer_text.Get(), kCounterLabel);
    // Zeroed before the first ShowCount, so the label opens at "0/" followed by TotalEnemy.
    enemyKilledCounter = 0;
    ShowCount();
  }
  if (ThisMissionNo <= 4) {
    Startpoint = ChildOrNull(ChildOrNull(&self, 0), 0);
    if (!Startpoint) engine::log::Error("MissionHandler: the mission has no start point");
  } else if (ThisMissionNo <= 9) {
    // The counter sits on the controller's panel, not on this mission, so kinds without a kill
    // count switch it off explicitly. Kind 7 had it switched on above.
    if (ThisMissionNo != 7) ShowCounter(false);
    AICar = ChildOrNull(&self, 0);
    // The car of kind 7 stands still until the player arrives or a kill milestone is reached; both
    // set its top speed to kCarDrives. This needs AICar to be assigned first.
    if (ThisMissionNo == 7) SetAiCarTopSpeed(kCarWaits);
    if (ThisMissionNo == 8 || ThisMissionNo == 9) ShowWeapons(true);
  }
  SetInstruction("Look MiniMap to find locations");
}

void MissionHandler::Update() {
  // The two phases exclude each other, with the mission place taking precedence. Once both flags
  // are off, the readout keeps its last number.
  if (StartDistanceCalculation)
    DistanceCalculatorFromMission();
  else if (StartDistanceCalculationFromAiCar)
    DistanceCalculatorFromAiCar();
}

void MissionHandler::OnTriggerEnter(engine::Collider& other) {
  const engine::GameObject& entering = other.Object();
  if (!entering.CompareTag("Player") && !entering.CompareTag("PlayerCollider")) return;
  if (ThisMissionNo == 10) {
    // The trigger stays on: every entry adds another bird schedule.
    InvokeRepeating("CreateBird", kBirdFirst, kBirdEvery);
    SetInstruction("Please exit the vehicle");
    StartDistanceCalculation = false;
    return;
  }
  // Only the AI-car kinds have something waiting at the mission place.
  if (!HasCarKind() || !AICar) return;
  // Swapping the flags moves both the readout and Objective from the mission place to the AI car,
  // so the map marker follows without being told.
  StartDistanceCalculation = false;
  StartDistanceCalculationFromAiCar = true;
  SetAiCarTopSpeed(kCarDrives);
  // With the box off, driving through the place again cannot repeat the arrival. Kinds 0-4 have
  // already returned above and keep theirs on.
  if (auto* box = Object().GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
}

void MissionHandler::OnDisable() { Teardown(); }
void MissionHandler::OnDestroy() { Teardown(); }

// Both OnDisable and OnDestroy lead here, so it can run twice for one copy. ResetCalculations
// allows that: it clears flags, hides objects and cancels the tick, none of which depends on a
// first run.
void MissionHandler::Teardown() {
  ResetCalculations();
  if (game::canvas_handler* h = Controller()) h->ResetHealthBar(false);
}

// ------------------------------------------------------------------ countdown

void MissionHandler::StartTimer() {
  Show(Timer_text, true);
  // The first tick comes after one second, so the full count stands for a whole second before it
  // drops.
  InvokeRepeating("Timer_Start", 1, 1);
}

void MissionHandler::Timer_Start() {
  game::canvas_handler* h = Controller();
  // Zero is tested before the decrement, so the tick that brings 1 down to 0 still displays zero,
  // and the failure follows on the next tick. A mission starting at 60 therefore fails on the 61st
  // tick.
  if (CountDown <= 0) {
    ResetCalculations();
    Show(Timer_text, false);
    if (h) {
      h->Mission_Failed_Sound();
      h->Mission_Failed_Fn();
    }
  } else if (MissionRunning()) {
    CountDown -= 1;
  } else {
    // The mission ended some other way, so the countdown stops itself and leaves CountDown at the
    // value it had.
    ResetCalculations();
    Show(Timer_text, false);
  }
  // With 125 seconds left, 125 / 60 floors to 2 minutes, and 125 - 120 leaves 5 seconds.
  const int minutes = static_cast<int>(std::floor(CountDown / 60.0));
  const int seconds = static_cast<int>(std::floor(CountDown - minutes * 60.0));
  if (auto* label = LabelOf(Timer_text.Get(), kCountdownLabel))
    label->SetText(engine::FormatMinutesSeconds(minutes, seconds));
}

// Ends the measuring and the tick but leaves CountDown and enemyKilledCounter as they are.
// Timer_Start calls it from inside its own tick, and the cancel is what stops the repetition.
void MissionHandler::ResetCalculations() {
  StartDistanceCalculation = false;
  StartDistanceCalculationFromAiCar = false;
  if (Timer_text && Timer_text->ActiveSelf()) Timer_text->SetActive(false);
  CancelInvoke("Timer_Start");
  ShowWeapons(false);
}

// ------------------------------------------------------------------ readouts

void MissionHandler::ShowDistance() {
  if (distance) distance->SetText(engine::FormatNumber(dist, "00"));
}

void MissionHandler::DistanceCalculatorFromMission() {
  if (!Player) return;
  // Kinds 0-4 are measured to their start point, the others to the mission root. A missing start
  // point leaves the readout untouched. The distance is three-dimensional, so height counts as
  // well.
  const engine::GameObject* reference = ThisMissionNo <= 4 ? Startpoint.Get() : &Object();
  if (!reference) return;
  dist = glm::distance(reference->GetTransform().Position(), Player->GetTransform().Position());
  ShowDistance();
  if (ThisMissionNo <= 4 && dist < kExitDistance) {
    SetInstruction("Please exit the vehicle");
    // Stopping here gives the instruction once instead of every frame, and the readout freezes at
    // the value that first fell below 10 m.
    StartDistanceCalculation = false;
  }
}

void MissionHandler::DistanceCalculatorFromAiCar() {
  if (!Player || !AICar) return;
  dist = glm::distance(AICar->GetTransform().Position(), Player->GetTransform().Position());
  ShowDistance();
  // Only the escort kinds can be lost by distance; 5, 8 and 9 just show it. Exactly 100 m is still
  // within reach, and the running flag keeps a finished mission from being failed here.
  if ((ThisMissionNo == 6 || ThisMissionNo == 7) && dist > kEscortDistance &&
      MissionRunning()) {
    if (game::canvas_handler* h = Controller()) {
      h->Mission_Failed_Fn();
      h->Mission_Failed_Sound();
    }
  }
}

// ------------------------------------------------------------------ kills

void MissionHandler::EnemyKilledFunc() {
  enemyKilledCounter += 1;
  ShowCount();
  // The milestones clear the way for the AI car. A mission without one still loses its
  // blockers (cover in a fight), but hears nothing about going back to a car it never had; the
  // count and the completion test go on either way.
  const bool hasCar = static_cast<bool>(AICar);
  // The count rises by one per call, so testing for equality makes each milestone happen once.
  // With TotalEnemy at 3 or 6, the milestone and the completion below happen in the same call.
  if (enemyKilledCounter == 6) {
    HideChild(kSecondBlocker);
    SetAiCarTopSpeed(kCarDrives);
    if (hasCar) SetInstruction("Hurry up. Go back to car.");
  } else if (enemyKilledCounter == 3) {
    HideChild(kFirstBlocker);
    SetAiCarTopSpeed(kCarDrives);
    if (hasCar) SetInstruction("Good job! Path is clear. Now go back to car.");
  }
  // Equality: kills past the total (stray ones after the win) complete nothing.
  if (enemyKilledCounter == TotalEnemy && ThisMissionNo != 7 &&
      MissionRunning()) {
    if (game::canvas_handler* h = Controller()) h->Mission_Complete_Sound();
    Invoke("MissionComplete", kCompleteDelay);
  }
}

// Birds share enemyKilledCounter and TotalEnemy with the enemies, but have no milestones.
void MissionHandler::BirdKilledFunc() {
  enemyKilledCounter += 1;
  ShowCount();
  if (enemyKilledCounter == TotalEnemy) {
    if (game::canvas_handler* h = Controller()) h->Mission_Complete_Sound();
    Invoke("MissionComplete", kCompleteDelay);
    // Ends the schedule begun in OnTriggerEnter, so no new bird appears during the delay before
    // MissionComplete.
    CancelInvoke("CreateBird");
  }
}

void MissionHandler::CreateBird() {
  game::canvas_handler* h = Controller();
  if (!h || !h->BirdTemplate) {
    engine::log::Error("MissionHandler: no bird template");
    return;
  }
  GetScene().Instantiate(*h->BirdTemplate);  // the bird places itself
}

// Runs kCompleteDelay after the deciding kill, which can cost a star: a kill with 22 seconds left
// is graded at about 20 and earns 2 stars instead of 3.
void MissionHandler::MissionComplete() {
  game::canvas_handler* h = Controller();
  if (!h) return;
  h->Mission_Complete_Sound();
  // Read now, two seconds after the deciding kill: the countdown went on meanwhile.
  h->Mission_Completed_Fn(StarsFor(CountDown));
}

// ------------------------------------------------------------------ helpers

const engine::GameObject* MissionHandler::Objective() const {
  // The AI car wins only while its phase is on, so before arrival and after ResetCalculations
  // kinds 5-9 point to the root. The result is never null, because the root is the fallback.
  if (StartDistanceCalculationFromAiCar && AICar) return AICar.Get();
  if (ThisMissionNo <= 4 && Startpoint) return Startpoint.Get();
  return &Object();
}

bool MissionHandler::HasCarKind() const { return ThisMissionNo >= 5 && ThisMissionNo <= 9; }

void MissionHandler::ShowCounter(bool show) {
  for (std::size_t index : {kCounterLabel, kCounterBack})
    if (engine::GameObject* child = ChildOrNull(Timer_text.Get(), index)) child->SetActive(show);
}

void MissionHandler::ShowCount() {
  if (EnemyCounterText)
    EnemyCounterText->SetText(std::to_string(enemyKilledCounter) + "/" +
                              std::to_string(TotalEnemy));
}

void MissionHandler::SetAiCarTopSpeed(float speed) {
  // Without a car this does nothing, which lets EnemyKilledFunc call it for every kind.
  if (!AICar) return;
  if (auto* car = AICar->GetComponent<packages::AiCarController>()) car->topSpeed = speed;
}

void MissionHandler::HideChild(std::size_t index) {
  if (engine::GameObject* child = ChildOrNull(&Object(), index)) child->SetActive(false);
}

// The car and bike buttons are switched together whichever vehicle is in use; the machine gun is
// reached through the controller's PlayerCar and skipped if that has no VehicleEnterExit.
void MissionHandler::ShowWeapons(bool show) {
  game::canvas_handler* h = Controller();
  if (!h) return;
  Show(h->missileShotBtnCar, show);
  Show(h->missileShotBtnBike, show);
  if (h->PlayerCar)
    if (auto* enterExit = h->PlayerCar->GetComponent<game::VehicleEnterExit>())
      Show(enterExit->MachineGun, show);
}

void MissionHandler::SetInstruction(const std::string& text) {
  if (game::canvas_handler* h = Controller()) h->SetInstructionText(text);
}

}  // namespace missions
