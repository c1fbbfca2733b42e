// canvas_handler: the garage, vehicle spawning and unlocking, the traffic around the player,
// entering and leaving the vehicle, the reset and camera buttons and the water respawn.
#include <cmath>
#include <limits>
#include <string>

#include "ads/admob_manager.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "game/canvas_handler.h"
#include "game/vehicle_enter_exit.h"
#include "packages/bike_controller.h"
#include "packages/car_controller.h"
#include "packages/vehicle_camera.h"
#include "traffic/traffic_lane_manager.h"

namespace game {

namespace {

constexpr int kTopLevel = 11;
constexpr const char* kVideosWatched = "VideosWatched";
constexpr const char* kPlayerUnlock = "PlayerUnlock";
// The character starts this far along world z from the vehicle, whatever the spawn point's turn.
constexpr engine::Vec3 kCharacterOffset{0, 0, 15};
constexpr int kTrafficVehicles = 100;  // the city holds this many around the player
constexpr float kSinkingDrag = 10;
constexpr float kCarDrag = 0.05f;
constexpr float kBikeDrag = 0;

// Cash threshold of unlock level k (1..11); the video goal of level k is 10 k.
int CashThreshold(int level) { return level <= 4 ? 50 * level : 200 + 100 * (level - 4); }

}  // namespace

// ------------------------------------------------------------------ garage and unlocking

void canvas_handler::Locking() {
  engine::SettingsStore* settings = GetServices().settings;
  const int cash = Cash();
  const int videos = settings ? settings->GetInt(kVideosWatched, 0) : 0;
  int level = 0;
  for (int k = 1; k <= kTopLevel; ++k)
    if (cash >= CashThreshold(k) || videos >= 10 * k) level = k;
  if (settings) settings->SetInt(kPlayerUnlock, level);
  PlayerUnlocked = level;
  for (std::size_t i = 0; i < Locks.size(); ++i) Show(Locks[i], static_cast<int>(i) > level);
}

void canvas_handler::Play(int vehicle) {
  Click();
  if (vehicle < 0 || vehicle >= static_cast<int>(Locks.size()) ||
      vehicle >= static_cast<int>(Player_to_creat.size())) {
    engine::log::Error("canvas_handler: there is no vehicle number " + std::to_string(vehicle));
    return;
  }

  if (IsShowing(Locks[vehicle])) {
    CurrentPlayerSelected = vehicle;
    if (VideosToWatch)
      VideosToWatch->SetText("Watch " + engine::ToDecimalString(10L * vehicle) +
                             " videos to unlock this vehicle");
    ShowVideoProgress(vehicle);
    if (PlayerImg && vehicle < static_cast<int>(PlayerPngs.size()))
      PlayerImg->sprite = PlayerPngs[vehicle];
    Show(AdPanel, true);
    return;
  }

  const engine::Template* vehicleTemplate = Player_to_creat[vehicle];
  if (!vehicleTemplate || !PlayerTemplate || !position_to_creat) {
    engine::log::Error("canvas_handler: vehicle " + std::to_string(vehicle) +
                       " has no template, character or spawn point");
    return;
  }

  engine::Scene& scene = GetScene();
  if (PlayerCar) {
    // The traffic anchor rides on the vehicle; it outlives the vehicle.
    if (TransformForTraffic && TransformForTraffic->IsDescendantOf(*PlayerCar))
      TransformForTraffic->SetParent(nullptr);
    scene.Destroy(*PlayerCar);
  }
  if (Player) scene.Destroy(*Player);
  Show(LoadingPanel, true);
  Show(VehicleSelectionPanel, false);

  const engine::Vec3 spawn = position_to_creat->GetTransform().Position();
  Player = ObjectRef(&scene.Instantiate(*PlayerTemplate, spawn + kCharacterOffset,
                                        engine::QuatIdentity()));
  PlayerCar = ObjectRef(&scene.Instantiate(*vehicleTemplate, spawn, engine::QuatIdentity()));
  const VehicleEnterExit* enterExit = PlayerEnterExit();
  PlayerisBike = enterExit && enterExit->ThisIsBike;
  Invoke("LoadingOff", 2.9);
  PlayerEnterIcon();

  if (auto* ads = AdManager()) ads->DestroyBannerAd();
  show_admob();
  // Shown later, on the fuel-empty screen.
  if (auto* ads = AdManager())
    ads->RequestBanner(engine::ads::AdSize::MediumRectangle(), engine::ads::AdPosition::Center,
                       true);
}

void canvas_handler::ShowVideoProgress(int vehicle) {
  const int videos = GetServices().settings ? GetServices().settings->GetInt(kVideosWatched, 0) : 0;
  if (VideosWatched)
    VideosWatched->SetText(engine::ToDecimalString(videos) + "/" +
                           engine::ToDecimalString(10L * vehicle));
  if (VideosFillImg && vehicle > 0)
    VideosFillImg->SetFill(static_cast<float>(videos) / static_cast<float>(vehicle * 10));
}

void canvas_handler::AdPanelClose() {
  Show(AdPanel, false);
  Locking();
}

void canvas_handler::WatchVideoAdForFreeCar() {
  if (engine::SettingsStore* settings = GetServices().settings) {
    settings->SetInt("AdForCar", 1);
    settings->SetInt("AdForFuel", 0);
  }
  if (auto* ads = AdManager()) ads->ShowRewardBasedVideo();
}

void canvas_handler::RewardForCar() {
  if (engine::SettingsStore* settings = GetServices().settings)
    settings->SetInt(kVideosWatched, settings->GetInt(kVideosWatched, 0) + 1);
  ShowVideoProgress(CurrentPlayerSelected);
  if (auto* ads = AdManager()) ads->RequestRewardedVideo("Car");
  Locking();
}

void canvas_handler::PlayerUnlockNotification() {
  engine::SettingsStore* settings = GetServices().settings;
  const int level = settings ? settings->GetInt(kPlayerUnlock, 0) : 0;
  // Cash only, one step per call, and strictly more than the threshold (the garage's test is
  // at-least): a notice never shows for a level the garage has not unlocked.
  if (level < 0 || level > kTopLevel - 1 || Cash() <= CashThreshold(level + 1)) return;
  Show(PlayerGotunlock_Panel, true);
  if (settings) settings->SetInt(kPlayerUnlock, level + 1);
  if (level < static_cast<int>(PlayerUnlockSprites.size())) Show(PlayerUnlockSprites[level], true);
  Invoke("OfUnlockingPanel", 2);
}

void canvas_handler::OfUnlockingPanel() {
  for (const ObjectRef& sprite : PlayerUnlockSprites) Show(sprite, false);
  Show(PlayerGotunlock_Panel, false);
}

// ------------------------------------------------------------------ traffic around the player

void canvas_handler::RespawnTraffic() {
  if (TransformForTraffic && PlayerCar) {
    TransformForTraffic->SetParent(PlayerCar.Get(), false);
    TransformForTraffic->GetTransform().SetLocalPosition(engine::Vec3Zero());
  }
  if (auto* traffic = GetScene().Get<traffic::TrafficLaneManager>()) {
    traffic->SetActiveMap(0);
    // The anchor is watched once however many rides and Continues fill the traffic: every
    // entry of the list costs each near car its look-ahead again.
    traffic->RemoveMonitoredTransform(TransformForTraffic);
    traffic->AddMonitoredTransform(TransformForTraffic);
    // Spawn attempts until the city holds 100 vehicles; a long run of attempts that add none
    // (a full network, no free lane) ends the loop, so the frame always ends.
    traffic->FillTraffic(kTrafficVehicles);
  }
  DestroyTraffic = true;
}

void canvas_handler::DeSpawnAllTrafic() {
  if (auto* traffic = GetScene().Get<traffic::TrafficLaneManager>())
    traffic->DespawnAllTraffic();
  if (TransformForTraffic) TransformForTraffic->SetParent(nullptr);
  DestroyTraffic = false;
}

// ------------------------------------------------------------------ entering and leaving

void canvas_handler::EnterExitPlayer() {
  // No distance test: the character gets in from wherever it stands.
  if (VehicleEnterExit* enterExit = PlayerEnterExit()) enterExit->PlayerGetIN_Out();
}

void canvas_handler::PlayerEnterIcon() {
  Show(PlayerIcon, false);
  Show(Bikeicon, PlayerisBike);
  Show(CarIcon, !PlayerisBike);
}

void canvas_handler::PlayerExitIcon() {
  Show(PlayerIcon, true);
  Show(CarIcon, false);
  Show(Bikeicon, false);
}

void canvas_handler::ResetCar() {
  Click();
  if (PlayerisBike) {
    Reset_Bike();
  } else if (auto* car = PlayerCarController()) {
    car->ResetCar();
  }
}

void canvas_handler::Reset_Bike() {
  if (auto* bike = PlayerBikeController()) bike->ResetBike();
}

void canvas_handler::ChangeCamera() {
  Click();
  if (auto* camera = MainVehicleCamera()) camera->NextCameraMode();
}

// ------------------------------------------------------------------ water respawn

void canvas_handler::DroppedIntoWater() {
  if (respawingOnce) return;  // the respawn under way covers this contact too
  respawingOnce = true;
  SetVehicleCameraEnabled(false);
  if (PlayerisBike) {
    reset_all_inputs_Of_Bike();
    Reset_Bike();
  } else if (auto* car = PlayerCarController()) {
    car->KillEngine();
  }
  SetVehicleDrag(kSinkingDrag);
  StartRoutine(Fade_In_Out());
}

engine::Routine canvas_handler::Fade_In_Out() {
  Show(blackScreen, true);
  co_await engine::WaitSeconds(1);
  ReSpawn();
  co_await engine::WaitSeconds(1.5);
  Show(blackScreen, false);
  if (!PlayerisBike)
    if (auto* car = PlayerCarController()) car->StartEngine();
  respawingOnce = false;
  if (mission_continue) {
    Mission_Failed_Sound();
    Invoke("Mission_Failed_Fn", 1);
  }
}

void canvas_handler::ReSpawn() {
  std::size_t points = Respawn_Objects.size();
  if (points > Dist.size()) {
    engine::log::Error("canvas_handler: more respawn points than " + std::to_string(Dist.size()) +
                       "; the first ones are used");
    points = Dist.size();
  }
  if (PlayerCar) {
    const engine::Vec3 from = PlayerCar->GetTransform().Position();
    int nearest = -1;
    // Strictly nearer replaces, so on equal distances the earliest point wins.
    for (temp = 0; temp < static_cast<int>(points); ++temp) {
      const ObjectRef& point = Respawn_Objects[temp];
      Dist[temp] = point ? engine::Distance(from, point->GetTransform().Position())
                         : std::numeric_limits<float>::infinity();
      if (point && (nearest < 0 || Dist[temp] < Dist[nearest])) nearest = temp;
    }
    if (nearest >= 0) {
      // Upright on its wheels and facing along the road: kept, the sinking tilt would put the
      // nose into the road, and the push out of it could turn the vehicle over.
      const engine::Transform& point = Respawn_Objects[nearest]->GetTransform();
      const engine::Vec3 along = point.Forward();
      const float heading = glm::degrees(std::atan2(along.x, along.z));
      PlayerCar->GetTransform().SetPosition(point.Position());
      PlayerCar->GetTransform().SetEulerAngles(engine::Vec3(0, heading, 0));
      // The fall's speed stays in the sea: the vehicle starts again at rest.
      if (auto* body = PlayerCar->GetComponent<engine::Rigidbody>()) {
        body->SetVelocity(engine::Vec3(0));
        body->SetAngularVelocity(engine::Vec3(0));
      }
    }
  }
  SetVehicleCameraEnabled(true);
  SetVehicleDrag(PlayerisBike ? kBikeDrag : kCarDrag);
}

// ------------------------------------------------------------------ helpers

VehicleEnterExit* canvas_handler::PlayerEnterExit() const {
  return PlayerCar ? PlayerCar->GetComponentInParent<VehicleEnterExit>() : nullptr;
}

packages::CarController* canvas_handler::PlayerCarController() const {
  return PlayerCar ? PlayerCar->GetComponent<packages::CarController>() : nullptr;
}

packages::BikeController* canvas_handler::PlayerBikeController() const {
  return PlayerCar ? PlayerCar->GetComponent<packages::BikeController>() : nullptr;
}

packages::VehicleCamera* canvas_handler::MainVehicleCamera() const {
  return MainCamera ? MainCamera->GetComponent<packages::VehicleCamera>() : nullptr;
}

void canvas_handler::SetVehicleCameraEnabled(bool enabled) {
  if (auto* camera = MainVehicleCamera()) camera->SetEnabled(enabled);
}

void canvas_handler::SetVehicleDrag(float drag) {
  if (auto* car = PlayerCarController()) car->bodyDrag = drag;
  if (auto* bike = PlayerBikeController()) bike->bodyDrag = drag;
}

}  // namespace game
