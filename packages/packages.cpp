#include "packages/minimap.h"
#include "packages/vehicle_camera.h"

namespace packages {

ENGINE_REGISTER(VehicleCamera, c) {}
ENGINE_REGISTER(MiniMapView, c) {}

}  // namespace packages
