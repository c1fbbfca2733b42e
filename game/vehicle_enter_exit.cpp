/*
 * Moves the on-foot character between walking and driving, and switches controls, icons and camera
 * to match. The R key and the named operation both arrive at PlayerGetIN_Out, which leaves at once
 * or starts the Act routine to enter. Act calls GetIn and then holds the exit lock-out, so
 * isPlayerIn, opened and temp together decide what the next request does. The shared UI objects,
 * the character and the car-or-bike choice come from the scene's canvas_handler; without one,
 * GetIn and GetOut do nothing. Contact with water is passed on to that same handler.
 */
#include "game/vehicle_enter_exit.h"

#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "packages/bike_controller.h"
#include "packages/car_controller.h"
#include "packages/vehicle_camera.h"

namespace game {

ENGINE_REGISTER(VehicleEnterExit, c) {
  using V = VehicleEnterExit;
  // Callers reach these by string, as SendMessage below does with StartEngine, so renaming one
  // here breaks them without a compile error.
  c.Op("PlayerGetIN_Out", &V::PlayerGetIN_Out);
  c.Op("GetIn", &V::GetIn);
  c.Op("GetOut", &V::GetOut);
}

namespace {

void Show(const engine::ObjectRef& object, bool show) {
  if (object) object->SetActive(show);
}

// Every component of the object that answers to the name gets the call, as a message would
// reach it; a component without it is left alone.
void SendMessage(engine::GameObject& object, std::string_view op) {
  for (const auto& component : object.Components())
    if (!component->Destroying() && component->Class().FindOp(op)) component->CallOp(op);
}

}  // namespace

void VehicleEnterExit::Awake() {
  settings = &GetScene().Shared<packages::CarPackageSettings>();
  carController = Object().GetComponent<packages::CarController>();
  if (canvas_handler* h = GetScene().Get<canvas_handler>()) carCamera = h->MainCamera;
  // A spot set beforehand is kept. The fallback is a child of the vehicle, 1.5 units along its
  // negative x axis, so it moves and turns with it.
  if (!getOutPosition) {
    engine::GameObject& spot = GetScene().CreateObject("Get Out Position", &Object());
    spot.GetTransform().SetLocalPosition({-1.5f, 0, 0});
    getOutPosition = engine::ObjectRef(&spot);
  }
}

void VehicleEnterExit::Start() {
  if (canvas_handler* h = GetScene().Get<canvas_handler>()) player = h->Player;
}

void VehicleEnterExit::Update() {
  const engine::Input* input = GetServices().input;
  if (input && input->GetKeyDown(engine::Key::R)) PlayerGetIN_Out();
  const canvas_handler* h = GetScene().Get<canvas_handler>();
  // Repeated each frame while the character is outside, so a car that has just spawned, or had
  // control switched on elsewhere, does not answer the driving input.
  if (!isPlayerIn && h && !h->PlayerisBike && carController) carController->canControl = false;
}

void VehicleEnterExit::OnTriggerEnter(engine::Collider& other) {
  if (!other.Object().CompareTag("Water")) return;
  // Only the vehicle in play: an old one is still in the scene until the end of the frame.
  canvas_handler* h = GetScene().Get<canvas_handler>();
  if (h && h->PlayerCar == &Object()) h->DroppedIntoWater();
}

void VehicleEnterExit::PlayerGetIN_Out() {
  if (isPlayerIn) {
    // With waitTime at 1, a request 0.4 s after an entry is dropped, not queued; one at 1.2 s gets
    // out.
    if (opened && !temp) {
      GetOut();
      opened = false;
      temp = false;
    }
    return;
  }
  canvas_handler* h = GetScene().Get<canvas_handler>();
  StartRoutine(Act(h ? h->Player : engine::ObjectRef()));
}

// The character is taken by value, so the coroutine keeps its own reference across the wait.
engine::Routine VehicleEnterExit::Act(engine::ObjectRef fpsplayer) {
  player = fpsplayer;
  if (opened || temp) co_return;
  GetIn();
  opened = true;
  temp = true;
  co_await engine::WaitSeconds(waitTime);
  temp = false;
}

void VehicleEnterExit::GetIn() {
  canvas_handler* h = GetScene().Get<canvas_handler>();
  if (!h) return;
  isPlayerIn = true;
  Show(h->FpsControlls, false);
  Show(h->FpsControlOptionsPause, false);

  Show(carCamera, true);
  packages::VehicleCamera* camera =
      carCamera ? carCamera->GetComponent<packages::VehicleCamera>() : nullptr;
  if (camera) {
    // Past the last mode, so the switch lands on the first: every entry starts in the chase view.
    camera->cameraSwitchCount = 10;
    camera->NextCameraMode();
  }
  h->PlayerExitIcon();
  if (camera) camera->SetTarget(&Object());

  if (player) {
    // Parented at the vehicle's origin and switched off, the character is carried along until
    // GetOut detaches it.
    player->SetParent(&Object(), false);
    player->GetTransform().SetLocalPosition(engine::Vec3Zero());
    player->GetTransform().SetLocalRotation(engine::QuatIdentity());
    player->SetActive(false);
  }

  if (h->PlayerisBike) {
    Show(h->BikeControls, true);
    // A toggle, not a set: it has to run once per entry and once per exit, or the rider state ends
    // up reversed.
    if (auto* bike = Object().GetComponent<packages::BikeController>()) bike->ToggleRider();
    Show(h->CarControlsOptionPause, false);
  } else {
    Show(h->CarControlls, true);
    Show(h->CarControlsOptionPause, true);
    if (carController) {
      carController->canControl = true;
      if (!carController->engineRunning) SendMessage(Object(), "StartEngine");
    }
  }
}

void VehicleEnterExit::GetOut() {
  canvas_handler* h = GetScene().Get<canvas_handler>();
  if (!h) return;
  isPlayerIn = false;
  Show(h->FpsControlls, true);
  Show(h->FpsControlOptionsPause, true);

  if (player) {
    engine::Transform& t = player->GetTransform();
    // Detached before it is placed, and switched on only further down, so the character appears
    // already standing at the exit spot.
    player->SetParent(nullptr);
    if (getOutPosition) {
      t.SetPosition(getOutPosition->GetTransform().Position());
      t.SetRotation(getOutPosition->GetTransform().Rotation());
    }
    // Stand upright whatever the vehicle's tilt: only the heading carries over.
    t.SetEulerAngles({0, t.EulerAngles().y, 0});
  }
  Show(carCamera, false);
  Show(player, true);
  h->PlayerEnterIcon();

  if (h->PlayerisBike) {
    Show(h->BikeControls, false);
    if (auto* bike = Object().GetComponent<packages::BikeController>()) bike->ToggleRider();
  } else {
    Show(h->CarControlls, false);
    Show(h->CarControlsOptionPause, false);
    if (carController) {
      carController->canControl = false;
      // Without settings the engine is stopped; only keepEnginesAlive leaves it running, in which
      // case the next GetIn skips StartEngine.
      if (!settings || !settings->keepEnginesAlive) carController->KillEngine();
    }
  }
}

}  // namespace game
