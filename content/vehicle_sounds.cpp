/*
 * Turns a vehicle's driving state into sound: each Update condenses the car or motorbike
 * controller into one DriveState, which then starts, stops and pitches the engine note and sets
 * off the horn on the emitters that AddVehicleSounds made and linked.
 */
#include "content/vehicle_sounds.h"

#include "content/sounds.h"
#include "engine/scene/game_object.h"
#include "engine/scene/time.h"
#include "packages/bike_controller.h"
#include "packages/car_controller.h"

namespace content {

ENGINE_REGISTER(VehicleSounds, c) {}

namespace {

struct DriveState {
  bool running = false;  // someone drives: the engine note plays
  bool horn = false;
  float speed = 0;  // km/h
  float topSpeed = 1;
};

// The car controller is tried first; with neither controller the defaults come back, so a playing
// note stops and no horn starts.
DriveState ReadDrive(const engine::GameObject& root) {
  if (const auto* car = root.GetComponent<packages::CarController>())
    return {car->engineRunning && car->canControl, car->HornHeld(), car->Speed(), car->topSpeed};
  if (const auto* bike = root.GetComponent<packages::BikeController>())
    return {bike->riderOn, bike->HornHeld(), bike->Speed(), bike->topSpeed};
  return {};
}

}  // namespace

void VehicleSounds::Update() {
  DriveState drive = ReadDrive(Object());
  // A paused game is silent.
  if (GetTime().timeScale == 0) drive.running = drive.horn = false;
  if (auto* note = motor.Get()) {
    // The pitch follows the speed's magnitude: reversing at -20 km/h sounds like 20 forwards.
    note->pitch = EnginePitch(drive.speed < 0 ? -drive.speed : drive.speed, drive.topSpeed);
    // Checking IsPlaying keeps a running loop from being started afresh every frame.
    if (drive.running && !note->IsPlaying()) note->Play();
    if (!drive.running && note->IsPlaying()) note->Stop();
  }
  // A held key starts the clip again only once it has ended; letting go does not cut it short
  // here.
  if (auto* beep = horn.Get(); beep && drive.horn && !beep->IsPlaying()) beep->Play();
}

VehicleSounds& AddVehicleSounds(engine::GameObject& root) {
  auto& note = root.AddComponent<engine::AudioSource>();
  note.clip = MakeClip("EngineLoop");
  note.loop = true;
  note.spatial = true;
  note.minDistance = 4;
  note.volume = 0.45f;
  auto& beep = root.AddComponent<engine::AudioSource>();
  beep.clip = MakeClip("Horn");
  beep.spatial = true;
  beep.minDistance = 6;
  auto& sounds = root.AddComponent<VehicleSounds>();
  sounds.motor = engine::Ref<engine::AudioSource>(&note);
  sounds.horn = engine::Ref<engine::AudioSource>(&beep);
  return sounds;
}

}  // namespace content
