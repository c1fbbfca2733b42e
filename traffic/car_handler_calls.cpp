#include "traffic/car_handler_calls.h"

#include "engine/physics/rigidbody.h"
#include "traffic/ai_car_handler.h"
#include "traffic/traffic_records.h"

namespace traffic {

// The controller's vehicle simulation (Setup, TrafficAIUpdate, TrafficAIFixedUpdate,
// SetWheelCollidersActive, ResetVehicle, IsDestroyed) is still to come; until it does a traffic
// vehicle has no controller work of its own, and these calls are where it will be reached.

void SetupCarHandler(AICarHandler* handler, engine::Ref<engine::Rigidbody>, VehicleTrafficData&,
                     engine::ObjectRef, engine::ObjectRef) {
  if (!handler) return;
}

void CarHandlerTrafficUpdate(AICarHandler* handler) {
  if (!handler) return;
}

void CarHandlerTrafficFixedUpdate(AICarHandler* handler) {
  if (!handler) return;
}

void SetCarHandlerWheelCollidersActive(AICarHandler* handler, bool) {
  if (!handler) return;
}

void ResetCarHandlerVehicle(AICarHandler* handler) {
  if (!handler) return;
}

bool IsCarHandlerDestroyed(const AICarHandler* handler) {
  if (!handler) return false;
  return false;
}

}  // namespace traffic
