// Effect templates the missions share: the explosion of a missile, a shot animal or a mission
// car, and the on-foot pistol's visible bullet and impact, made once and kept on the world's
// template shelf. Each copy removes itself.
#pragma once

#include <memory>

#include "engine/graphics/color.h"

namespace engine {
class GameObject;
struct Material;
struct Template;
}  // namespace engine

namespace content {

// The explosion: a fireball and a dark cloud, gone after a few seconds. Made on first use and
// kept by the TemplateShelf on `world`.
const engine::Template& ExplosionTemplate(engine::GameObject& world);
// Where a pistol shot lands: a puff of dust on the root and sparks on its child 0 (hidden where
// the shot hit flesh or feathers).
const engine::Template& BulletHitTemplate(engine::GameObject& world);
// The pistol's visible bullet: a short glowing streak with a body that carries it (no collider:
// the hit is decided by the shot's ray).
const engine::Template& BulletTemplate(engine::GameObject& world);

// A glowing, unlit, additive material (muzzle flashes, tracers, exhaust).
std::shared_ptr<const engine::Material> GlowMaterial(engine::Color color);

}  // namespace content
