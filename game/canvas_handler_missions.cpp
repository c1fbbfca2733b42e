// canvas_handler: mission offers, acceptance, results, free ride and the minimap switch.
//
// One mission at a time goes through: no offer -> offer showing (7 s) -> mission running
// (mission_continue, the map shown, no traffic) -> result showing -> Continue -> no offer.
// The mission itself (a copy of a template, with its MissionHandler) reports back through
// Mission_Completed_Fn or Mission_Failed_Fn; only the first report of a mission counts.
#include <limits>
#include <string>

#include "ads/admob_manager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "game/canvas_handler.h"
#include "packages/car_controller.h"
#include "packages/vehicle_camera.h"

namespace game {

namespace {

constexpr const char* kCash = "Doller";
constexpr int kMissionChoices = 10;       // offers draw 0..9
constexpr double kOfferSeconds = 7;       // an offer closes by itself after this
constexpr double kNextOfferSeconds = 20;  // after Continue or a postponed offer
constexpr double kAfterNoSeconds = 30;    // after an abort or an offer left to time out
constexpr int kRewardBase = 30;           // a win pays stars + 30
constexpr float kRadioVolume = 0.5f;
constexpr float kResultCameraLift = 10;  // metres, world up
// The offer text's largest size; the long text of mission 7 gets a smaller one. The label
// shrinks a text to fit its box from there.
constexpr int kOfferFontSize = 200;
constexpr int kLongOfferFontSize = 160;
constexpr int kLongOffer = 7;
constexpr std::size_t kMapCanvas = 1;  // child of MiniMap drawn during a mission

// Whether the copy carries the component that runs a mission: the class lives in a layer above
// this one, so it is known by its registered name.
bool HasMissionHandler(const engine::GameObject& mission) {
  for (const auto& component : mission.Components())
    if (!component->Destroying() && component->Class().Name() == "MissionHandler") return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------------ offers

void canvas_handler::RandomMission() {
  // Not over the pause screen, the quit question or an empty tank, and never into a mission
  // being played, its result or another offer (a second schedule of the name can fall due
  // there): offered again later.
  if (IsShowing(Pause_Panel) || IsShowing(Quit_Panel) || IsShowing(fuelEndPanel) ||
      mission_continue || IsShowing(M_complete_Panel) || IsShowing(M_failed_Panel) ||
      IsShowing(mission_Assign_panel)) {
    Again();
    return;
  }
  RandomNumber = GetServices().RandomOrFallback().Range(0, kMissionChoices);
  Mission_Assign_panel(RandomNumber);
  RadioSoundForAssignMission(RandomNumber);
  Invoke("CloseMAssignPanel", kOfferSeconds);
}

void canvas_handler::Again() {
  if (!freeRideMode) Invoke("RandomMission", kNextOfferSeconds);
}

void canvas_handler::Mission_Assign_panel(int i) {
  Show(mission_Assign_panel, true);
  if (i < 0 || i >= static_cast<int>(Mission_description_string.size())) {
    engine::log::Error("canvas_handler: no offer text for mission " + std::to_string(i));
    if (Mission_des_text) Mission_des_text->SetText("");
  } else if (Mission_des_text) {
    Mission_des_text->SetText(Mission_description_string[static_cast<std::size_t>(i)]);
  }
  if (Mission_des_text)
    Mission_des_text->fontSize = i == kLongOffer ? kLongOfferFontSize : kOfferFontSize;
  mission_no = i;
}

void canvas_handler::RadioSoundForAssignMission(int no) {
  // Fights call for help under heavy fire, transports ask for a ride; 3 and 4 come silently.
  if (no <= 2) {
    PlayClip(HeavyFire, kRadioVolume);
  } else if (no >= 5) {
    PlayClip(NeedTransport, kRadioVolume);
  }
}

void canvas_handler::CloseMAssignPanel() {
  Show(mission_Assign_panel, false);
  if (!freeRideMode) Invoke("RandomMission", kAfterNoSeconds);
}

// ------------------------------------------------------------------ accept and abort

void canvas_handler::GO() {
  Click();
  Mission_Environment_Active();
  if (!CurrentMission) {
    // The template could not be played: the offer ends as if declined, and the ride goes on.
    Show(mission_Assign_panel, false);
    Show(GamePlay, true);
    CancelInvoke("CloseMAssignPanel");
    if (!freeRideMode) Invoke("RandomMission", kAfterNoSeconds);
    return;
  }
  Show(GamePlay, true);
  if (IsShowing(mission_Assign_panel)) Show(mission_Assign_panel, false);
  mission_continue = true;
  CancelInvoke("CloseMAssignPanel");
  ShowMiniMap();
  if (DestroyTraffic) DeSpawnAllTrafic();  // missions are played without traffic
  if (auto* ads = AdManager()) ads->HideBannerAd();
}

void canvas_handler::Mission_Environment_Active() {
  const TemplateRef tmpl =
      mission_no >= 0 && mission_no < static_cast<int>(mission_environment.size())
          ? mission_environment[static_cast<std::size_t>(mission_no)]
          : nullptr;
  if (!tmpl) {
    engine::log::Error("canvas_handler: no mission template for mission " +
                       std::to_string(mission_no) + "; the mission does not start");
    return;
  }
  // A mission already in play is replaced, never left running beside the new one.
  if (CurrentMission) GetScene().DestroyImmediate(*CurrentMission);
  engine::GameObject& copy = GetScene().Instantiate(*tmpl);
  if (!HasMissionHandler(copy)) {
    engine::log::Error("canvas_handler: mission template '" + tmpl->name +
                       "' has no MissionHandler; the mission does not start");
    GetScene().DestroyImmediate(copy);
    return;
  }
  CurrentMission = ObjectRef(&copy);
  RadioRespondOfPlayer(mission_no);
}

void canvas_handler::RadioRespondOfPlayer(int no) {
  PlayClip(no > 4 ? transportIsInway : persuitOfsuspect, kRadioVolume);
}

void canvas_handler::Abort() {
  Click();
  Show(mission_Assign_panel, false);
  Show(GamePlay, true);
  if (!freeRideMode) Invoke("RandomMission", kAfterNoSeconds);
  CancelInvoke("CloseMAssignPanel");
}

// ------------------------------------------------------------------ results

void canvas_handler::Mission_Completed_Fn(int stars) {
  if (!mission_continue) return;  // one result per mission: a late or second report is ignored
  engine::log::Info("mission: completed with " + std::to_string(stars) + " stars");
  InsTextOff();  // a mission's last word would sit over the result
  Show(M_complete_Panel, true);
  Show(GamePlay, false);
  Stars_on_Complete_Mission(stars);
  mission_continue = false;
  const int reward = stars + kRewardBase;
  // Saturates: a stored fortune near the int limit must not wrap round to a debt.
  const int cash = Cash() > std::numeric_limits<int>::max() - reward
                       ? std::numeric_limits<int>::max()
                       : Cash() + reward;
  if (engine::SettingsStore* settings = GetServices().settings) settings->SetInt(kCash, cash);
  if (cash_on_MC) cash_on_MC->SetText("You won " + std::to_string(reward) + " $");
  if (TotalCashInGame) TotalCashInGame->SetText(std::to_string(cash) + " $");
  // The view rises over the scene of the win; the camera holds there until Continue.
  SetVehicleCameraEnabled(false);
  if (MainCamera) {
    engine::Transform& camera = MainCamera->GetTransform();
    camera.SetPosition(camera.Position() + engine::Vec3(0, kResultCameraLift, 0));
  }
  if (PlayerisBike) reset_all_inputs_Of_Bike();
  show_admob();
}

void canvas_handler::Stars_on_Complete_Mission(int i) {
  if (i < 1 || i > 3 || stars.size() < 3) return;
  for (std::size_t row = 0; row < 3; ++row) Show(stars[row], static_cast<int>(row) == i - 1);
}

void canvas_handler::Mission_Failed_Fn() {
  if (!mission_continue) return;
  engine::log::Info("mission: failed");
  InsTextOff();
  Show(M_failed_Panel, true);
  Show(GamePlay, false);
  mission_continue = false;
  if (PlayerisBike) reset_all_inputs_Of_Bike();
  show_admob();
}

void canvas_handler::Continue() {
  Click();
  if (CurrentMission) GetScene().Destroy(*CurrentMission);
  if (IsShowing(M_failed_Panel)) {
    Show(M_failed_Panel, false);
  } else if (IsShowing(M_complete_Panel)) {
    Show(M_complete_Panel, false);
  }
  SetVehicleCameraEnabled(true);
  Show(GamePlay, true);
  if (!PlayerisBike)
    if (auto* car = PlayerCarController()) car->StartEngine();
  if (!freeRideMode) Invoke("RandomMission", kNextOfferSeconds);
  HideMiniMap();
  if (!DestroyTraffic) RespawnTraffic();
  Invoke("PlayerUnlockNotification", 1);
}

// ------------------------------------------------------------------ free ride and map

void canvas_handler::SetFreeRideMode() {
  freeRideMode = !freeRideMode;
  Show(FreeModeTick, freeRideMode);
}

void canvas_handler::ShowMiniMap() {
  if (MiniMap && MiniMap->ChildCount() > kMapCanvas) MiniMap->Child(kMapCanvas).SetActive(true);
  Show(Stats, false);
}

void canvas_handler::HideMiniMap() {
  if (MiniMap && MiniMap->ChildCount() > kMapCanvas) MiniMap->Child(kMapCanvas).SetActive(false);
  Show(Stats, true);
}

}  // namespace game
