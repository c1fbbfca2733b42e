/*
 * Looks up the root's own components once, at creation, so that the spawn can read them from here.
 */
#include "traffic/vehicle_ref_data.h"

#include "engine/audio/audio.h"
#include "engine/physics/rigidbody.h"
#include "traffic/ai_car_handler.h"

namespace traffic {

ENGINE_REGISTER(VehicleRefData, c) {}

void VehicleRefData::Awake() {
  engine::GameObject& root = Object();
  // A root without children gets an empty reference; Child(0) is not called.
  ColliderObj = root.ChildCount() > 0 ? engine::ObjectRef(&root.Child(0)) : engine::ObjectRef();
  CarHandlerScript = root.GetComponent<AICarHandler>();
  Body = root.GetComponent<engine::Rigidbody>();
  HornAudio = root.GetComponent<engine::AudioSource>();
}

}  // namespace traffic
