// canvas_handler: creation, first start, the back key, the main screens, sound, adverts, the
// instruction text, the rate-us prompt, the store links and the one-shot sounds.
#include <string>

#include "ads/admob_manager.h"
#include "ads/ias_manager.h"
#include "engine/audio/audio.h"
#include "engine/core/format.h"
#include "engine/input/input.h"
#include "engine/platform/app_services.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "game/canvas_handler.h"
#include "packages/minimap.h"
#include "packages/vehicle_camera.h"

namespace game {

namespace {
// Stored keys read here.
constexpr const char* kCash = "Doller";
constexpr const char* kAudioVolume = "AudioVolume";
constexpr const char* kGameWon = "Game Won";  // counts completed refills, not missions

}  // namespace

// ------------------------------------------------------------------ lifecycle

void canvas_handler::Awake() {
  if (!GetScene().Claim(*this)) return;
  GetScene().SetTimeScale(1);
  if (auto* camera = GetScene().FindFirst<packages::VehicleCamera>(true))
    MainCamera = ObjectRef(&camera->Object());
  if (engine::AppServices* app = GetServices().app) app->SetScreenNeverSleeps(true);
}

void canvas_handler::Start() {
  Home();
  Sound();
  Show(M_complete_Panel, false);
  Show(M_failed_Panel, false);
  mission_continue = false;
  if (HealthBar && HealthBar->ChildCount() > 3)
    HealthFillImg = HealthBar->Child(3).GetComponent<engine::ui::FillImage>();
  SoundEmitter = Object().GetComponent<engine::AudioSource>();
  LoadInterstitial();
  if (auto* ads = AdManager())
    ads->RequestBanner(engine::ads::AdSize::Banner(), engine::ads::AdPosition::Top, false);
}

void canvas_handler::Update() {
  const engine::Input* input = GetServices().input;
  if (input && input->GetKeyDown(engine::Key::Escape)) BackKey();
  if (PlayerCar) MileageCounter();
  if (Fill_fuel_start) FuelFillStep();
}

void canvas_handler::BackKey() {
  // The first case that applies. The quit question answers first wherever it shows (over the
  // pause screen too), and a ride pauses rather than asking to quit: the quit question is one
  // button away on the pause screen and the main menu.
  if (IsShowing(Quit_Panel)) {
    Quit();
  } else if (IsShowing(Pause_Panel)) {
    Pause_Resume();
  } else if (IsShowing(AdPanel)) {
    AdPanelClose();
  } else if (IsShowing(VehicleSelectionPanel)) {
    Home();
  } else if (IsShowing(fuelEndPanel) || IsShowing(loading_advert_panel) ||
             IsShowing(LoadingPanel)) {
    // Ignored: the loading screen, the empty tank and the advert wait run to their end.
  } else if (IsShowing(mission_Assign_panel)) {
    Abort();  // closes the offer as its decline button does
  } else if (IsShowing(GamePlay)) {
    Pause_Resume();
  } else {
    Quit();  // the main menu and the mission results
  }
}

ads::AdmobManager* canvas_handler::AdManager() const { return GetScene().Get<ads::AdmobManager>(); }

// ------------------------------------------------------------------ screens

void canvas_handler::Home() {
  GetScene().SetTimeScale(1);
  const std::string cash = engine::ToDecimalString(Cash());
  if (TotalCash) TotalCash->SetText("CASH: " + cash + " $");
  if (TotalCashInGame) TotalCashInGame->SetText(cash + " $");
  Show(MainMenuPanel, true);
  Show(VehicleSelectionPanel, false);
  Show(GamePlay, false);
  Show(Pause_Panel, false);
  Sound();
  CancelInvoke("Timer_Start");
  if (DestroyTraffic) DeSpawnAllTrafic();
  if (CurrentMission) GetScene().Destroy(*CurrentMission);
  // The mission went with its copy: a flag left standing would stop the next ride's fuel tick
  // and fail a mission nobody plays at its first water respawn.
  mission_continue = false;
  CancelInvoke("RandomMission");
  CancelInvoke("CloseMAssignPanel");
  freeRideMode = false;
  Show(FreeModeTick, false);
  HideMiniMap();
  if (auto* promo = GetScene().Get<ads::IAS_Manager>()) promo->ResetMainBanners();
}

void canvas_handler::GoToGarage() {
  Click();
  Locking();
  Show(MainMenuPanel, false);
  Show(VehicleSelectionPanel, true);
}

void canvas_handler::Pause_Resume() {
  Click();
  if (IsShowing(M_complete_Panel) || IsShowing(M_failed_Panel) || IsShowing(mission_Assign_panel))
    return;
  if (IsShowing(Pause_Panel)) {
    GetScene().SetTimeScale(1);
    Show(Pause_Panel, false);
    Show(GamePlay, true);
    SensitivityStatus();
    Sound();
  } else {
    GetScene().SetTimeScale(0);
    Show(Pause_Panel, true);
    Show(GamePlay, false);
    if (PlayerisBike) reset_all_inputs_Of_Bike();
    if (engine::AudioSystem* audio = GetServices().audio) audio->SetVolume(0);
  }
}

void canvas_handler::Quit() {
  // An overlay: the screen under it keeps its state.
  if (IsShowing(Quit_Panel)) {
    Show(Quit_Panel, false);
    // Asked over the pause screen, the game stays paused under it.
    GetScene().SetTimeScale(IsShowing(Pause_Panel) ? 0 : 1);
  } else {
    Show(Quit_Panel, true);
    GetScene().SetTimeScale(0);
    if (PlayerisBike) reset_all_inputs_Of_Bike();
  }
  Click();
}

void canvas_handler::Quit_Yes() {
  Click();
  if (engine::AppServices* app = GetServices().app) app->Quit();
}

void canvas_handler::Sound() {
  engine::AudioSystem* audio = GetServices().audio;
  if (!audio) return;
  const int stored = GetServices().settings ? GetServices().settings->GetInt(kAudioVolume, 1) : 1;
  audio->SetVolume(stored != 0 ? 1.0f : 0.0f);
}

void canvas_handler::LoadingOff() {
  if (MainCamera)
    if (auto* camera = MainCamera->GetComponent<packages::VehicleCamera>())
      camera->SetTarget(PlayerCar.Get());
  Show(GamePlay, true);
  Show(BikeControls, false);
  Show(FpsControlls, true);
  Show(FpsControlOptionsPause, true);
  Show(CarControlsOptionPause, false);
  Show(CarControlls, false);
  Show(LoadingPanel, false);
  StartTimer();
  RespawnTraffic();
  if (!freeRideMode) Invoke("RandomMission", 20);
  if (MiniMap && MiniMap->ChildCount() > 0)
    if (auto* map = MiniMap->Child(0).GetComponent<packages::MiniMapView>())
      map->SetTarget(Player.Get());
  SensitivityStatus();
}

// ------------------------------------------------------------------ instruction text

void canvas_handler::SetInstructionText(std::string message) {
  if (!InstructionTextObj) return;
  if (InstructionTextObj->ChildCount() > 0)
    if (auto* label = InstructionTextObj->Child(0).GetComponent<engine::ui::Text>())
      label->SetText(std::move(message));
  Show(InstructionTextObj, true);
  // An earlier pending "InsTextOff" stays: the first one to fire hides the text.
  Invoke("InsTextOff", 3);
}

void canvas_handler::InsTextOff() {
  CancelInvoke("InsTextOff");
  Show(InstructionTextObj, false);
}

// ------------------------------------------------------------------ adverts

void canvas_handler::show_admob() {
  auto* ads = AdManager();
  if (ads && ads->IsInterstitialReady()) StartRoutine(wait_advert());
}

engine::Routine canvas_handler::wait_advert() {
  Show(loading_advert_panel, true);
  co_await engine::WaitSeconds(2);
  if (auto* ads = AdManager()) ads->ShowInterstitial();
  co_await engine::WaitSeconds(1);
  Show(loading_advert_panel, false);
  co_await engine::WaitSeconds(3);
  LoadInterstitial();
}

void canvas_handler::LoadInterstitial() {
  if (auto* ads = AdManager()) ads->RequestInterstitial(false);
}

// ------------------------------------------------------------------ rate-us prompt and links

void canvas_handler::Rate_us_popup() {
  engine::SettingsStore* settings = GetServices().settings;
  if (!settings) return;
  const int refills = settings->GetInt(kGameWon, 0);
  if (refills == 4) {
    Show(Rate_us_popup_panel, true);
  } else if (refills <= 3) {
    settings->SetInt(kGameWon, refills + 1);
  }
}

void canvas_handler::close_Rate_us_popup() {
  if (engine::SettingsStore* settings = GetServices().settings) settings->SetInt(kGameWon, 0);
  Show(Rate_us_popup_panel, false);
}

void canvas_handler::RateUs() {
  Click();
  if (IsShowing(Rate_us_popup_panel)) Show(Rate_us_popup_panel, false);
  if (engine::SettingsStore* settings = GetServices().settings) settings->SetInt(kGameWon, 10);
  OpenStoreLink(storeLinks.gamePage);
}

void canvas_handler::MoreGames() {
  Click();
  OpenStoreLink(storeLinks.developerPage);
}

void canvas_handler::OpenStoreLink(const std::string& url) {
  // The app services refuse anything but http, https and market addresses.
  if (engine::AppServices* app = GetServices().app) app->OpenURL(url);
}

// ------------------------------------------------------------------ sounds

void canvas_handler::CameraShutterSound() { PlayClip(Shutter, 1.0f); }
void canvas_handler::Beep_sound() { PlayClip(beep, 1.0f); }
void canvas_handler::Mission_Complete_Sound() { PlayClip(MC_sound, 1.0f); }
void canvas_handler::Mission_Failed_Sound() { PlayClip(MF_sound, 1.0f); }
void canvas_handler::Click() { PlayClip(btn_click, 1.0f); }

void canvas_handler::PlayClip(const ClipRef& clip, float volume) {
  if (SoundEmitter && clip) SoundEmitter->PlayOneShot(clip, volume);
}

// ------------------------------------------------------------------ helpers

bool canvas_handler::IsShowing(const ObjectRef& object) { return object && object->Showing(); }

void canvas_handler::Show(const ObjectRef& object, bool show) {
  if (object) object->SetActive(show);
}

int canvas_handler::Cash() const {
  // Every read of the cash uses the default 1.
  return GetServices().settings ? GetServices().settings->GetInt(kCash, 1) : 1;
}

}  // namespace game
