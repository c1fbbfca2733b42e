/*
 * Builds the records of a vehicle and of a spark effect from handles that are moved into their
 * fields.
 */
#include "traffic/traffic_records.h"

#include <utility>

#include "engine/audio/audio.h"
#include "engine/graphics/particle_system.h"
#include "engine/physics/rigidbody.h"
#include "traffic/ai_car_handler.h"

namespace traffic {

// Starts on the road, so the movement pass drives the vehicle by its slot, not as a physical car.
VehicleTrafficData::VehicleTrafficData(engine::ObjectRef InObj,
                                       std::vector<engine::ObjectRef> InWheels,
                                       engine::Ref<engine::AudioSource> InHornAudio,
                                       engine::Ref<engine::Rigidbody> InBody,
                                       engine::Ref<AICarHandler> InCarHandler)
    : VehicleObj(std::move(InObj)),
      VehicleBody(std::move(InBody)),
      Wheels(std::move(InWheels)),
      HornAudio(std::move(InHornAudio)),
      CarHandler(std::move(InCarHandler)),
      IsOnRoad(true) {}

SparkData::SparkData(engine::ObjectRef InObj) : Obj(std::move(InObj)) {
  // An empty handle is accepted and skips the lookup; an object without a particle system is
  // accepted too.
  if (!Obj) return;
  Particle = Obj->GetComponent<engine::ParticleSystem>();
  if (Particle) Particle->Stop(true);
}

}  // namespace traffic
