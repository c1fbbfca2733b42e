#include "content/effects.h"

#include "content/template_shelf.h"
#include "engine/graphics/particle_presets.h"
#include "engine/scene/game_object.h"
#include "missions/self_destroy.h"

namespace content {

namespace {
constexpr float kExplosionLifetime = 4;  // seconds: the cloud has faded by then
constexpr const char* kExplosionName = "Explosion";
}  // namespace

const engine::Template& ExplosionTemplate(engine::GameObject& world) {
  TemplateShelf& shelf = ShelfOn(world);
  for (const auto& t : shelf.templates)
    if (t->name == kExplosionName) return *t;
  return *shelf.Add({kExplosionName, [](engine::GameObject& root) {
                       engine::particles::AddExplosion(root);
                       root.AddComponent<missions::SelfDestroy>().TimeToDestroy =
                           kExplosionLifetime;
                     }});
}

}  // namespace content
