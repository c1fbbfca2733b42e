/*
 * Hands out the effect templates: each template function gives Shelved a name and a build
 * function, and Shelved searches the world's shelf for that name before adding anything. The build
 * functions put the visuals on the root together with a SelfDestroy timer, so code that spawns a
 * copy has no cleanup to do. The bullet takes its look from GlowMaterial.
 */
#include "content/effects.h"

#include <functional>
#include <memory>

#include "content/particle_looks.h"
#include "content/template_shelf.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "missions/self_destroy.h"

namespace content {

namespace {
constexpr float kExplosionLifetime = 4;  // seconds: the cloud has faded by then
constexpr float kBulletHitLifetime = 1.5f;
constexpr float kBulletLifetime = 0.8f;  // about 100 m at its speed: the shot's reach
constexpr const char* kExplosionName = "Explosion";
constexpr const char* kBulletHitName = "BulletHitEffect";
constexpr const char* kBulletName = "Bullet";

// The shelf's template of that name, made with `build` the first time.
const engine::Template& Shelved(engine::GameObject& world, const char* name,
                                std::function<void(engine::GameObject&)> build) {
  TemplateShelf& shelf = ShelfOn(world);
  // The name is the whole key: two effects under one name would share whichever was shelved first,
  // and the second build function would go unused.
  for (const auto& t : shelf.templates)
    if (t->name == name) return *t;
  return *shelf.Add({name, std::move(build)});
}
}  // namespace

// Each call allocates a new material, so a caller that wants to share one keeps the pointer, as
// BulletTemplate does.
std::shared_ptr<const engine::Material> GlowMaterial(engine::Color color) {
  auto m = std::make_shared<engine::Material>();
  m->color = color;
  m->unlit = true;
  m->blend = engine::BlendMode::Additive;
  return m;
}

const engine::Template& ExplosionTemplate(engine::GameObject& world) {
  return Shelved(world, kExplosionName, [](engine::GameObject& root) {
    particles::AddExplosion(root);
    root.AddComponent<missions::SelfDestroy>().TimeToDestroy = kExplosionLifetime;
  });
}

const engine::Template& BulletHitTemplate(engine::GameObject& world) {
  return Shelved(world, kBulletHitName, [](engine::GameObject& root) {
    particles::AddBulletHit(root);
    root.AddComponent<missions::SelfDestroy>().TimeToDestroy = kBulletHitLifetime;
  });
}

const engine::Template& BulletTemplate(engine::GameObject& world) {
  // Made on the first call and then shared by the bullets of all worlds. Being statics, they need
  // no capture in the build function.
  static const auto mesh = std::make_shared<const engine::Mesh>(
      engine::MeshBuilder::Box({0.03f, 0.03f, 0.6f}, engine::White()));
  static const auto material = GlowMaterial(engine::Hex(0xffe08a));
  return Shelved(world, kBulletName, [](engine::GameObject& root) {
    root.AddComponent<engine::MeshRenderer>(mesh, material);
    auto& body = root.AddComponent<engine::Rigidbody>();
    // Without gravity the streak keeps a straight line instead of sagging.
    body.SetUseGravity(false);
    body.SetMass(0.01f);
    root.AddComponent<missions::SelfDestroy>().TimeToDestroy = kBulletLifetime;
  });
}

}  // namespace content
