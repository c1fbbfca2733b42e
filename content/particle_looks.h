// The game's particle looks, ready to put on an engine emitter. Looping ones play until stopped;
// one-shots play once when their object shows (or on Play) and end by themselves.
//
//   scene.CreateObject("Fire", car).AddComponent<engine::ParticleSystem>(particles::Fire());
//
// In content, not the engine: the engine plays any settings; these are how this game's smoke,
// fire and explosions look.
#pragma once

#include "engine/graphics/particle_system.h"

namespace engine {
class GameObject;
}

namespace content::particles {

using engine::GameObject;
using engine::ParticleSettings;
using engine::ParticleSystem;

ParticleSettings Smoke();           // looping grey column rising and spreading
ParticleSettings Fire();            // looping flames, additive
ParticleSettings ExplosionFlash();  // one shot fireball, additive
ParticleSettings ExplosionSmoke();  // one shot dark cloud after the fireball
ParticleSettings Sparks();          // one shot of fast sparks falling under gravity, additive
ParticleSettings MuzzleFlash();     // a brief flash; does not play on awake (Play per shot)
ParticleSettings BulletHit();       // one shot puff of dust where a bullet lands

// A whole explosion: the fireball on `object`, smoke and sparks on new children, so Play and
// Stop with children drive all three. Returns the fireball.
ParticleSystem& AddExplosion(GameObject& object);
// Dust and sparks on `object` and a child; returns the dust.
ParticleSystem& AddBulletHit(GameObject& object);

}  // namespace content::particles
