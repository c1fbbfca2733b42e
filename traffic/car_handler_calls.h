// The lane manager's calls into a traffic vehicle's controller (AICarHandler), gathered in one
// place: set-up at spawn, the per-movement-step and per-physics-step work, the wheel colliders
// that follow the level of detail, the reset onto the lane, the destroyed state and a drive back given up. Each takes
// the handler a vehicle record holds, which may already be gone; a missing handler does nothing
// (and is not destroyed).
#pragma once

#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"

namespace engine {
class Rigidbody;
}

namespace traffic {

class AICarHandler;
struct VehicleTrafficData;

// Binds the controller to its vehicle: its body, its record (which keeps its address) and the
// unlit and lit hazard-light objects.
void SetupCarHandler(AICarHandler* handler, engine::Ref<engine::Rigidbody> body,
                     VehicleTrafficData& record, engine::ObjectRef hazardsOff,
                     engine::ObjectRef hazardsOn);
// The controller's share of a movement step (vehicles in calculation modes 0 to 2).
void CarHandlerTrafficUpdate(AICarHandler* handler);
// Physics driving of a vehicle knocked off its lane, once per physics step.
void CarHandlerTrafficFixedUpdate(AICarHandler* handler);
void SetCarHandlerWheelCollidersActive(AICarHandler* handler, bool active);
// Makes an off-lane vehicle intact and ready to be driven along its lane again.
void ResetCarHandlerVehicle(AICarHandler* handler);
bool IsCarHandlerDestroyed(const AICarHandler* handler);
// An off-lane vehicle that will not get back to its lane by driving.
bool HasCarHandlerGivenUp(const AICarHandler* handler);

}  // namespace traffic
