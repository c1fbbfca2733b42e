// Effect templates the missions share: the explosion of a missile, a shot animal or a mission
// car, made once and kept on the world's template shelf. Each copy removes itself.
#pragma once

namespace engine {
class GameObject;
struct Template;
}  // namespace engine

namespace content {

// The explosion: a fireball and a dark cloud, gone after a few seconds. Made on first use and
// kept by the TemplateShelf on `world`.
const engine::Template& ExplosionTemplate(engine::GameObject& world);

}  // namespace content
