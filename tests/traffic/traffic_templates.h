// Templates for traffic tests: a traffic car carrying VehicleRefData, and a spark effect.
#pragma once

#include "engine/audio/audio.h"
#include "engine/graphics/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "traffic/ai_car_handler.h"
#include "traffic/vehicle_ref_data.h"

namespace traffic::testing {

using engine::GameObject;
using engine::Vec3;

constexpr float kTemplateMass = 1200.0f;

// The root of a traffic car: body, horn, controller, references; a collider, two wheels and the
// two hazard-light objects as children.
inline const engine::Template& CarTemplate() {
  static const engine::Template car{"Sedan", [](GameObject& root) {
    engine::Scene& scene = root.GetScene();
    GameObject& collider = scene.CreateObject("Collider", &root);
    collider.AddComponent<engine::BoxCollider>().SetSize(Vec3(1.8f, 1.4f, 4.2f));
    GameObject& wheelL = scene.CreateObject("WheelL", &root);
    GameObject& wheelR = scene.CreateObject("WheelR", &root);
    GameObject& off = scene.CreateObject("HazardsOff", &root);
    GameObject& on = scene.CreateObject("HazardsOn", &root);
    root.AddComponent<engine::Rigidbody>().SetMass(kTemplateMass);
    root.AddComponent<engine::AudioSource>();
    root.AddComponent<AICarHandler>();
    auto& refs = root.AddComponent<VehicleRefData>();
    refs.Wheels = {&wheelL, &wheelR};
    refs.HazardLightsOff = &off;
    refs.HazardLightsOn = &on;
  }};
  return car;
}

inline const engine::Template& SparkTemplate() {
  static const engine::Template spark{"Spark", [](GameObject& root) {
    engine::ParticleSettings settings;
    settings.playOnAwake = true;
    root.AddComponent<engine::ParticleSystem>(settings);
  }};
  return spark;
}

}  // namespace traffic::testing
