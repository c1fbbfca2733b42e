// Every operation of canvas_handler callable by name: buttons, calls scheduled by name and the
// automation channel resolve them here.
#include "game/canvas_handler.h"

namespace game {

// The string is the lookup key, and the compiler checks only the method pointer. Invoke,
// InvokeRepeating and CancelInvoke pass the same spelling, so a renamed string must change there
// too.
ENGINE_REGISTER(canvas_handler, c) {
  using H = canvas_handler;
  // Core.
  c.Op("Home", &H::Home);
  c.Op("GoToGarage", &H::GoToGarage);
  c.Op("Pause_Resume", &H::Pause_Resume);
  c.Op("Quit", &H::Quit);
  c.Op("Quit_Yes", &H::Quit_Yes);
  c.Op("Sound", &H::Sound);
  c.Op("LoadingOff", &H::LoadingOff);
  c.Op("SetInstructionText", &H::SetInstructionText);
  c.Op("InsTextOff", &H::InsTextOff);
  c.Op("show_admob", &H::show_admob);
  c.Op("LoadInterstitial", &H::LoadInterstitial);
  c.Op("Rate_us_popup", &H::Rate_us_popup);
  c.Op("close_Rate_us_popup", &H::close_Rate_us_popup);
  c.Op("RateUs", &H::RateUs);
  c.Op("MoreGames", &H::MoreGames);
  c.Op("CameraShutterSound", &H::CameraShutterSound);
  c.Op("Beep_sound", &H::Beep_sound);
  c.Op("Mission_Complete_Sound", &H::Mission_Complete_Sound);
  c.Op("Mission_Failed_Sound", &H::Mission_Failed_Sound);
  // Vehicles.
  c.Op("Play", &H::Play);
  // Recomputes the level from cash or videos: level 5 needs 300 cash or 50 videos.
  c.Op("Locking", &H::Locking);
  c.Op("AdPanelClose", &H::AdPanelClose);
  c.Op("WatchVideoAdForFreeCar", &H::WatchVideoAdForFreeCar);
  c.Op("RewardForCar", &H::RewardForCar);
  c.Op("PlayerUnlockNotification", &H::PlayerUnlockNotification);
  c.Op("OfUnlockingPanel", &H::OfUnlockingPanel);
  // Sets DestroyTraffic, which GO tests before despawning; Continue calls this only while the flag
  // is clear.
  c.Op("RespawnTraffic", &H::RespawnTraffic);
  c.Op("DeSpawnAllTrafic", &H::DeSpawnAllTrafic);
  c.Op("EnterExitPlayer", &H::EnterExitPlayer);
  c.Op("PlayerEnterIcon", &H::PlayerEnterIcon);
  c.Op("PlayerExitIcon", &H::PlayerExitIcon);
  c.Op("ResetCar", &H::ResetCar);
  c.Op("Reset_Bike", &H::Reset_Bike);
  c.Op("ChangeCamera", &H::ChangeCamera);
  c.Op("DroppedIntoWater", &H::DroppedIntoWater);
  // Fuel and mileage.
  c.Op("MileageCounter", &H::MileageCounter);
  c.Op("StartTimer", &H::StartTimer);
  // Repeats each second until the tick that finds count at 0 with no extra tank cancels it by this
  // name.
  c.Op("Timer_Start", &H::Timer_Start);
  c.Op("LaterOff", &H::LaterOff);
  c.Op("fillfuelComplete", &H::fillfuelComplete);
  c.Op("OnClickFuelFill", &H::OnClickFuelFill);
  c.Op("WatchVideoAdForFreeFuel", &H::WatchVideoAdForFreeFuel);
  // Also raises VideosWatched, so fuel videos count towards unlocking vehicles.
  c.Op("RewardedFuel", &H::RewardedFuel);
  // Missions.
  c.Op("RandomMission", &H::RandomMission);
  c.Op("Again", &H::Again);
  c.Op("Mission_Assign_panel", &H::Mission_Assign_panel);
  c.Op("RadioSoundForAssignMission", &H::RadioSoundForAssignMission);
  // GO and Abort cancel this by name; left pending, it would schedule another RandomMission on top
  // of theirs.
  c.Op("CloseMAssignPanel", &H::CloseMAssignPanel);
  c.Op("GO", &H::GO);
  c.Op("Mission_Environment_Active", &H::Mission_Environment_Active);
  c.Op("RadioRespondOfPlayer", &H::RadioRespondOfPlayer);
  c.Op("Abort", &H::Abort);
  // Takes the star count: 3 stars pay 33. It clears mission_continue, so a second call pays
  // nothing.
  c.Op("Mission_Completed_Fn", &H::Mission_Completed_Fn);
  c.Op("Stars_on_Complete_Mission", &H::Stars_on_Complete_Mission);
  // The water respawn schedules this one second after its fade; if the mission has ended by then,
  // it returns at once.
  c.Op("Mission_Failed_Fn", &H::Mission_Failed_Fn);
  c.Op("Continue", &H::Continue);
  c.Op("SetFreeRideMode", &H::SetFreeRideMode);
  c.Op("ShowMiniMap", &H::ShowMiniMap);
  c.Op("HideMiniMap", &H::HideMiniMap);
  // Controls.
  c.Op("Accelration", &H::Accelration);
  c.Op("Brake", &H::Brake);
  c.Op("Nitro", &H::Nitro);
  c.Op("Steering", &H::Steering);
  c.Op("HandBrake", &H::HandBrake);
  // The empty tank, both mission results and the water respawn also call this directly, only when
  // PlayerisBike is set.
  c.Op("reset_all_inputs_Of_Bike", &H::reset_all_inputs_Of_Bike);
  c.Op("SensitivityStatus", &H::SensitivityStatus);
  c.Op("ShootBullet", &H::ShootBullet);
  c.Op("ShotMissile", &H::ShotMissile);
  c.Op("HealthDamageFnc", &H::HealthDamageFnc);
  c.Op("ResetHealthBar", &H::ResetHealthBar);
}

}  // namespace game
