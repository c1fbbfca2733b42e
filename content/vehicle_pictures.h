// The garage pictures of the player's vehicles, taken from the models they drive: a vehicle's
// template is built on a stage apart from the game, with a soft shadow on the floor under it,
// and seen three-quarters from the front with its nose to the right, the way the garage shows
// it. The desktop front end draws the pictures (engine/render/picture.h) before the first frame.
#pragma once

#include <string>
#include <vector>

#include "engine/graphics/picture_view.h"
#include "engine/scene/scene.h"

namespace content {

constexpr int kVehiclePictureWidth = 512;
constexpr int kVehiclePictureHeight = 320;

// The sprite the garage shows vehicle number `vehicle` by ("vehicle_3").
std::string VehicleSpriteName(int vehicle);

struct VehiclePictureShot {
  std::vector<const engine::GameObject*> objects;  // the vehicle and its shadow
  engine::PictureView view;                        // frames them, lit by a key light
};

class VehiclePictureStage {
 public:
  VehiclePictureStage();
  // Builds the template on the stage in place of what was there, and the view of it. Nothing
  // built here wakes: the stage stays loading, so no controller, body or sound comes alive.
  VehiclePictureShot Show(const engine::Template& vehicle);

 private:
  engine::Scene scene_;
  engine::GameObject* vehicle_ = nullptr;
  engine::GameObject* shadow_ = nullptr;
};

}  // namespace content
