// canvas_handler: the one scene controller of the game. It sits on the UI root, owns the
// screens and overlays, holds the state of the current ride and drives the ad manager, the
// cross-promotion manager and the traffic manager.
//
// The class is one data model implemented in several files by concern:
//   canvas_handler_core.cpp      creation, first start, back key, screens, sound, adverts,
//                                instruction text, rate-us prompt, store links, one-shots
//   canvas_handler_vehicles.cpp  garage, spawning, unlocking, enter/exit, water respawn
//   canvas_handler_fuel.cpp      fuel ticks, refills, speed and mileage
//   canvas_handler_missions.cpp  mission offers and results, free ride, minimap
//   canvas_handler_controls.cpp  touch controls, weapons, health bar
#pragma once

#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "engine/audio/audio.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/routine.h"
#include "engine/ui/widgets.h"

namespace engine {
struct Template;
}
namespace packages {
class BikeController;
class CarController;
class VehicleCamera;
}  // namespace packages

namespace game {

using engine::ClipRef;
using engine::ObjectRef;
using engine::Ref;
using TemplateRef = const engine::Template*;

class VehicleEnterExit;

// Store addresses opened by RateUs and MoreGames.
struct StoreLinks {
  std::string gamePage;
  std::string developerPage;
};

class canvas_handler : public engine::Component, public ads::RewardTarget {
  ENGINE_COMPONENT(canvas_handler)

  // The scene's one controller is reached as scene.Get<canvas_handler>(), claimed at creation.
  // A mission is running: true from acceptance until it is won or lost. The scene's own, with
  // its controller: a scene built after another starts with no mission running.
  bool mission_continue = false;

  // ------------------------------------------------------------------ fields, in order
  ObjectRef PlayerCar;
  ObjectRef Player;
  TemplateRef PlayerTemplate = nullptr;
  ObjectRef FpsControlls;
  ObjectRef BikeControls;
  ObjectRef CarControlls;
  ObjectRef HealthBar;            // child 3 carries the fill image
  ObjectRef InstructionTextObj;   // child 0 carries the text label
  ObjectRef MiniMap;              // child 0: minimap component; child 1: drawing canvas
  ObjectRef Stats;
  ObjectRef missileShotBtnCar;
  ObjectRef missileShotBtnBike;
  ObjectRef CarControlsOptionPause;
  ObjectRef FpsControlOptionsPause;
  ObjectRef CarIcon;
  ObjectRef Bikeicon;
  ObjectRef PlayerIcon;
  TemplateRef BirdTemplate = nullptr;
  Ref<engine::ui::Slider> SensitivitySlider;
  std::vector<TemplateRef> Player_to_creat;
  ObjectRef position_to_creat;
  ObjectRef PositionForBird;
  ObjectRef Rate_us_popup_panel;
  ObjectRef fuelEndPanel;         // child 1 is its continue control
  ObjectRef mission_Assign_panel;
  ObjectRef M_complete_Panel;
  ObjectRef M_failed_Panel;
  ObjectRef Timer_Distance_text_obj;
  ObjectRef FreeModeTick;
  ObjectRef PlayerGotunlock_Panel;
  std::vector<TemplateRef> mission_environment;
  std::vector<std::string> Mission_description_string;
  std::vector<ObjectRef> stars;   // 3 entries: one, two, three stars
  std::vector<std::string> PlayerPngs;  // sprite names, by vehicle number
  int mission_no = 0;
  ObjectRef GamePlay;
  ObjectRef MainMenuPanel;
  ObjectRef VehicleSelectionPanel;
  ObjectRef Pause_Panel;
  ObjectRef blackScreen;
  ObjectRef Quit_Panel;
  ObjectRef loading_advert_panel;
  ObjectRef LoadingPanel;
  ObjectRef TransformForTraffic;
  ObjectRef AdPanel;
  ObjectRef VideoIconFor2xFuel;
  std::vector<ObjectRef> Locks;
  ClipRef btn_click;
  ClipRef beep;
  ClipRef MC_sound;
  ClipRef MF_sound;
  ClipRef Shutter;
  ClipRef HeavyFire;
  ClipRef NeedTransport;
  ClipRef transportIsInway;
  ClipRef persuitOfsuspect;
  ClipRef PistolShot;
  Ref<engine::ui::Text> speed_text;
  Ref<engine::ui::Text> Mission_des_text;
  Ref<engine::ui::Text> cash_on_MC;
  Ref<engine::ui::Text> DistanceInMissionText;
  Ref<engine::ui::Text> TotalCash;
  Ref<engine::ui::Text> TotalCashInGame;
  Ref<engine::ui::Text> VideosWatched;
  Ref<engine::ui::Text> VideosToWatch;
  Ref<engine::ui::Text> distanceCalculatorText;
  float TotalDistanceTravelled = 0;
  ObjectRef MainCamera;
  int count = 0;
  bool Fill_fuel_start = false;
  bool DestroyTraffic = false;
  bool freeRideMode = false;
  Ref<engine::ui::FillImage> fill_Image;
  Ref<engine::ui::FillImage> fill_img_on_panel;
  Ref<engine::ui::FillImage> SpeedFillImg;
  Ref<engine::ui::FillImage> NitroFillImg;
  Ref<engine::ui::FillImage> VideosFillImg;
  Ref<engine::ui::Image> PlayerImg;
  Ref<engine::ui::FillImage> extraFuelFillImg;
  Ref<engine::ui::FillImage> HealthFillImg;
  std::vector<ObjectRef> Respawn_Objects;  // at most 6
  std::vector<float> Dist = std::vector<float>(6, 0.0f);
  int temp = 0;
  int CurrentPlayerSelected = 0;
  std::vector<ObjectRef> WaypointCircuit;  // 5 routes; entry k serves mission k + 5
  std::vector<ObjectRef> PlayerUnlockSprites;  // 11; entry k - 1 belongs to unlock level k
  ObjectRef Missile;
  ObjectRef CurrentMission;
  TemplateRef MissileTemplate = nullptr;
  float speed = 0;
  bool PlayerisBike = false;
  bool ExtraFueling = false;
  Ref<engine::AudioSource> SoundEmitter;
  int PlayerUnlocked = 0;
  bool respawingOnce = false;
  int RandomNumber = 0;

  // Configuration of this build, set by the scene assembly.
  StoreLinks storeLinks;

  // ------------------------------------------------------------------ lifecycle
  // Scene objects exist; the ad manager and other singletons may not be awake yet.
  void Awake() override;
  // Every component of the scene is awake: the ad manager has claimed its place.
  void Start() override;
  void Update() override;

  // ------------------------------------------------------------------ core
  void Home();
  void GoToGarage();
  void Pause_Resume();
  void Quit();
  void Quit_Yes();
  void Sound();
  void LoadingOff();
  void SetInstructionText(std::string message);
  void InsTextOff();
  void show_admob();
  engine::Routine wait_advert();
  void LoadInterstitial();
  void Rate_us_popup();
  void close_Rate_us_popup();
  void RateUs();
  void MoreGames();
  void CameraShutterSound();
  void Beep_sound();
  void Mission_Complete_Sound();
  void Mission_Failed_Sound();

  // ------------------------------------------------------------------ vehicles
  void Play(int vehicle);
  void Locking();
  void AdPanelClose();
  void WatchVideoAdForFreeCar();
  void RewardForCar() override;
  void PlayerUnlockNotification();
  void OfUnlockingPanel();
  void RespawnTraffic();
  void DeSpawnAllTrafic();
  void EnterExitPlayer();
  void PlayerEnterIcon();
  void PlayerExitIcon();
  void ResetCar();
  void Reset_Bike();
  void ChangeCamera();
  void DroppedIntoWater();

  // ------------------------------------------------------------------ fuel and mileage
  void MileageCounter();
  void StartTimer();
  void Timer_Start();
  void LaterOff();
  void FuelFillStep();  // one step of the refill animation
  void fillfuelComplete();
  void OnClickFuelFill();
  void WatchVideoAdForFreeFuel();
  void RewardedFuel() override;

  // ------------------------------------------------------------------ missions
  void RandomMission();
  void Again();
  void Mission_Assign_panel(int i);
  void RadioSoundForAssignMission(int no);
  void CloseMAssignPanel();
  void GO();
  void Mission_Environment_Active();
  void RadioRespondOfPlayer(int no);
  void Abort();
  void Mission_Completed_Fn(int stars);
  void Stars_on_Complete_Mission(int i);
  void Mission_Failed_Fn();
  void Continue();
  void SetFreeRideMode();
  void ShowMiniMap();
  void HideMiniMap();

  // ------------------------------------------------------------------ controls
  void Accelration(float amount);
  void Brake(float amount);
  void Nitro(bool nos);
  void Steering(float amount);
  void HandBrake(bool active);
  void reset_all_inputs_Of_Bike();
  void SensitivityStatus();
  void ShootBullet();
  void ShotMissile();
  void HealthDamageFnc(float damage, bool missionCompleteStatus);
  void ResetHealthBar(bool active);

 private:
  // The back key (Escape, the phone's back key): one case of the screens showing.
  void BackKey();
  // Steps of the water respawn, run by DroppedIntoWater only.
  engine::Routine Fade_In_Out();
  void ReSpawn();
  // The lock panel's progress label and gauge for a vehicle number.
  void ShowVideoProgress(int vehicle);
  // The components of the current player vehicle and camera, or null.
  VehicleEnterExit* PlayerEnterExit() const;
  packages::CarController* PlayerCarController() const;
  packages::BikeController* PlayerBikeController() const;
  packages::VehicleCamera* MainVehicleCamera() const;
  // The scene's ad manager, or null.
  ads::AdmobManager* AdManager() const;
  void SetVehicleCameraEnabled(bool enabled);
  void SetVehicleDrag(float drag);
  void Click();
  void PlayClip(const ClipRef& clip, float volume);
  static bool IsShowing(const ObjectRef& object);
  static void Show(const ObjectRef& object, bool show);
  int Cash() const;
  void OpenStoreLink(const std::string& url);
};

}  // namespace game
