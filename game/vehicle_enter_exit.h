// VehicleEnterExit: the enter/exit component on the root of every player vehicle, next to the
// vehicle's own controller (car or motorbike). It puts the on-foot character into the vehicle
// and out again, switches the touch controls and the camera, and blocks an exit for `waitTime`
// seconds after an entry so that one double tap does not enter and leave at once.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/routine.h"

namespace packages {
class CarController;
struct CarPackageSettings;
}  // namespace packages

namespace game {

class VehicleEnterExit : public engine::Component {
  ENGINE_COMPONENT(VehicleEnterExit)

  // ------------------------------------------------------------------ fields, in order
  // The scene's car package settings; only keepEnginesAlive is read.
  packages::CarPackageSettings* settings = nullptr;
  engine::Ref<packages::CarController> carController;  // cars only
  engine::ObjectRef carCamera;
  engine::ObjectRef MachineGun;
  engine::ObjectRef player;
  engine::ObjectRef getOutPosition;
  engine::ObjectRef LeftSpot;
  engine::ObjectRef RightSpot;
  bool isPlayerIn = false;
  bool opened = false;  // an entry has happened and has not been undone
  float waitTime = 1.0f;  // seconds after an entry during which exits are ignored
  bool temp = false;      // the lock-out is running
  bool ThisIsBike = false;

  // ------------------------------------------------------------------ lifecycle
  // The vehicle's own components exist; the scene controller and its camera are awake.
  void Awake() override;
  // Every component of the new vehicle is awake; the controller has spawned the character.
  void Start() override;
  void Update() override;
  // The vehicle's body entered a trigger; a volume tagged "Water" starts the respawn.
  void OnTriggerEnter(engine::Collider& other) override;

  // ------------------------------------------------------------------ operations
  // Gets in when outside, gets out when inside and the lock-out is over.
  void PlayerGetIN_Out();
  engine::Routine Act(engine::ObjectRef fpsplayer);
  void GetIn();
  void GetOut();
};

}  // namespace game
