// A ride in the real game scene: the garage, a vehicle spawned and the loading screen over, and
// short ways to the player vehicle's parts. Driving has no physics yet: tests set the
// controllers' readouts (speed, gear, rpm) themselves.
#pragma once

#include "game/vehicle_enter_exit.h"
#include "game_fixture.h"
#include "packages/bike_controller.h"
#include "packages/car_controller.h"
#include "packages/vehicle_camera.h"

namespace game::testing {

class RideFixture : public GameFixture {
 protected:
  static constexpr int kCar = 0;
  static constexpr int kBike = 3;

  // Every vehicle unlocked, vehicle spawned, 2.9 s of loading over: the player is on foot.
  void StartRide(int vehicle) {
    if (!scene) {
      settings->SetInt("VideosWatched", 110);
      StartGame();
    }
    h->GoToGarage();
    h->Play(vehicle);
    Seconds(3);
  }
  // Enters and waits out the lock-out, so the next request is an exit.
  void GetIn() {
    h->EnterExitPlayer();
    Seconds(1.1);
  }

  VehicleEnterExit& EnterExit() { return *h->PlayerCar->GetComponent<VehicleEnterExit>(); }
  packages::CarController& Car() { return *h->PlayerCar->GetComponent<packages::CarController>(); }
  packages::BikeController& Bike() {
    return *h->PlayerCar->GetComponent<packages::BikeController>();
  }
  packages::VehicleCamera& Camera() {
    return *h->MainCamera->GetComponent<packages::VehicleCamera>();
  }
  engine::Vec3 PositionOf(const engine::ObjectRef& o) { return o->GetTransform().Position(); }
  float Fill(const std::string& path) {
    auto* fill = Object(path).GetComponent<engine::ui::FillImage>();
    return fill ? fill->Fill() : -1;
  }
  int SoundsHeard(const std::string& clip) const {
    int n = 0;
    for (const auto& s : audio.History()) n += s.clip == clip;
    return n;
  }
};

}  // namespace game::testing
