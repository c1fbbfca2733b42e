#include "traffic/car_handler_calls.h"

#include <utility>

#include "engine/physics/rigidbody.h"
#include "traffic/ai_car_handler.h"
#include "traffic/traffic_records.h"

namespace traffic {

// The lane manager reaches each traffic vehicle's controller only through these calls; a vehicle
// without a controller simply has no controller work.

void SetupCarHandler(AICarHandler* handler, engine::Ref<engine::Rigidbody> body,
                     VehicleTrafficData& record, engine::ObjectRef hazardsOff,
                     engine::ObjectRef hazardsOn) {
  if (handler) handler->Setup(std::move(body), &record, hazardsOff, hazardsOn);
}

void CarHandlerTrafficUpdate(AICarHandler* handler) {
  if (handler) handler->TrafficAIUpdate();
}

void CarHandlerTrafficFixedUpdate(AICarHandler* handler) {
  if (handler) handler->TrafficAIFixedUpdate();
}

void SetCarHandlerWheelCollidersActive(AICarHandler* handler, bool active) {
  if (handler) handler->SetWheelCollidersActive(active);
}

void ResetCarHandlerVehicle(AICarHandler* handler) {
  if (handler) handler->ResetVehicle();
}

bool IsCarHandlerDestroyed(const AICarHandler* handler) {
  return handler && handler->IsDestroyed;
}

bool HasCarHandlerGivenUp(const AICarHandler* handler) {
  return handler && handler->HasGivenUpDriveBack();
}

}  // namespace traffic
