// canvas_handler: the garage, vehicle spawning and unlocking, entering and leaving the vehicle,
// the reset and camera buttons and the water respawn.
//
// Only the garage lock refresh is here so far; spawning, unlocking and enter/exit arrive with
// the vehicles and their physics.
#include "engine/settings/settings_store.h"
#include "game/canvas_handler.h"

namespace game {

namespace {
// Cash threshold of unlock level k (1..11); the video goal of level k is 10 k.
int CashThreshold(int level) { return level <= 4 ? 50 * level : 200 + 100 * (level - 4); }
}  // namespace

void canvas_handler::Locking() {
  engine::SettingsStore* settings = GetServices().settings;
  const int cash = settings ? settings->GetInt("Doller", 1) : 1;
  const int videos = settings ? settings->GetInt("VideosWatched", 0) : 0;
  int level = 0;
  for (int k = 1; k <= 11; ++k)
    if (cash >= CashThreshold(k) || videos >= 10 * k) level = k;
  if (settings) settings->SetInt("PlayerUnlock", level);
  PlayerUnlocked = level;
  for (std::size_t i = 0; i < Locks.size(); ++i) Show(Locks[i], static_cast<int>(i) > level);
}

void canvas_handler::AdPanelClose() {
  Show(AdPanel, false);
  Locking();
}

void canvas_handler::Play(int) {}
void canvas_handler::WatchVideoAdForFreeCar() {}
void canvas_handler::RewardForCar() {}
void canvas_handler::PlayerUnlockNotification() {}
void canvas_handler::OfUnlockingPanel() {}
void canvas_handler::RespawnTraffic() {}
void canvas_handler::DeSpawnAllTrafic() {}
void canvas_handler::EnterExitPlayer() {}
void canvas_handler::PlayerEnterIcon() {}
void canvas_handler::PlayerExitIcon() {}
void canvas_handler::ResetCar() {}
void canvas_handler::Reset_Bike() {}
void canvas_handler::ChangeCamera() {}
void canvas_handler::DroppedIntoWater() {}

}  // namespace game
