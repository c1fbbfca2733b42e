/*
 * Builds the settings for the game's smoke, fire, blast, spark, muzzle and dust effects, and
 * assembles two of them into multi-emitter effects on scene objects. Each recipe returns a fresh
 * settings value, so a caller may change its copy without affecting other effects. The one-shot
 * recipes start from a shared base that emits nothing until bursts or a rate are added. The two
 * assembly functions put the main emitter on the given object and the rest on new children, then
 * return the main one. Every recipe ends on a tint with zero alpha, so particles fade out instead
 * of vanishing abruptly.
 */
#include "content/particle_looks.h"

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace content::particles {
namespace {

using engine::ParticleBlend;
using engine::Rgb;
using engine::Scene;

// Switches off looping and steady emission; a caller that adds neither a burst nor a rate gets an
// emitter that shows nothing.
ParticleSettings OneShot(float duration) {
  ParticleSettings s;
  s.duration = duration;
  s.looping = false;
  s.rateOverTime = 0;
  return s;
}

}  // namespace

ParticleSettings Smoke() {
  ParticleSettings s;
  s.duration = 4;
  s.startLifetime = {2.5f, 4.0f};
  s.startSpeed = {1.0f, 2.0f};
  s.startSize = {0.8f, 1.4f};
  s.startColor = {Rgb(0.35f, 0.35f, 0.36f, 0.55f), Rgb(0.5f, 0.5f, 0.52f, 0.45f)};
  s.endTint = Rgb(1.1f, 1.1f, 1.1f, 0.0f);
  s.endSize = 3.0f;
  s.gravityModifier = -0.05f;  // smoke rises a little faster as it goes
  s.drag = 0.3f;
  s.rateOverTime = 12;
  s.shapeAngle = 15;
  s.shapeRadius = 0.4f;
  // At 12 a second living at most 4 s, about 48 are alive at once, well under this cap.
  s.maxParticles = 120;
  return s;
}

ParticleSettings Fire() {
  ParticleSettings s;
  s.duration = 2;
  s.startLifetime = {0.5f, 0.9f};
  s.startSpeed = {1.5f, 2.5f};
  s.startSize = {0.6f, 1.0f};
  s.startColor = {Rgb(1.0f, 0.85f, 0.3f, 0.9f), Rgb(1.0f, 0.45f, 0.1f, 0.9f)};
  s.endTint = Rgb(0.8f, 0.3f, 0.1f, 0.0f);
  s.endSize = 0.4f;
  s.rateOverTime = 40;
  s.shapeAngle = 10;
  s.shapeRadius = 0.5f;
  // 40 a second for at most 0.9 s keeps about 36 alive; raising the rate or lifetime far enough
  // needs a higher cap.
  s.maxParticles = 80;
  s.blend = ParticleBlend::Additive;
  return s;
}

ParticleSettings ExplosionFlash() {
  ParticleSettings s = OneShot(0.5f);
  s.bursts = {{0.0f, 30, 1, 0.0f}};
  s.startLifetime = {0.35f, 0.7f};
  s.startSpeed = {4.0f, 9.0f};
  s.startSize = {1.5f, 2.8f};
  s.startColor = {Rgb(1.0f, 0.9f, 0.5f, 1.0f), Rgb(1.0f, 0.5f, 0.15f, 1.0f)};
  s.endTint = Rgb(0.7f, 0.2f, 0.05f, 0.0f);
  s.endSize = 1.8f;
  s.drag = 3.0f;
  s.shapeAngle = 180;
  s.shapeRadius = 0.8f;
  s.maxParticles = 40;
  s.blend = ParticleBlend::Additive;
  return s;
}

ParticleSettings ExplosionSmoke() {
  ParticleSettings s = OneShot(1.0f);
  s.bursts = {{0.1f, 18, 1, 0.0f}};
  // Turns steady emission back on after OneShot cleared it: about 10 more over the 1 s duration,
  // with the burst of 18 making 28, within the cap of 40.
  s.rateOverTime = 10;
  s.startLifetime = {1.8f, 3.0f};
  s.startSpeed = {1.5f, 4.0f};
  s.startSize = {1.5f, 2.5f};
  // Not blended additively, which can only brighten the background and would lose these dark
  // colours.
  s.startColor = {Rgb(0.12f, 0.11f, 0.1f, 0.8f), Rgb(0.25f, 0.23f, 0.22f, 0.7f)};
  s.endTint = Rgb(1.4f, 1.4f, 1.4f, 0.0f);
  s.endSize = 2.5f;
  s.gravityModifier = -0.08f;
  s.drag = 1.2f;
  s.shapeAngle = 180;
  s.shapeRadius = 1.0f;
  s.maxParticles = 40;
  return s;
}

ParticleSettings Sparks() {
  ParticleSettings s = OneShot(0.3f);
  s.bursts = {{0.0f, 24, 1, 0.0f}};
  s.startLifetime = {0.3f, 0.8f};
  s.startSpeed = {6.0f, 14.0f};
  s.startSize = {0.06f, 0.14f};
  s.startColor = {Rgb(1.0f, 0.95f, 0.6f, 1.0f), Rgb(1.0f, 0.7f, 0.25f, 1.0f)};
  s.endTint = Rgb(1.0f, 0.4f, 0.1f, 0.0f);
  s.gravityModifier = 1.0f;
  s.drag = 0.5f;
  s.shapeAngle = 60;
  s.shapeRadius = 0.1f;
  s.maxParticles = 48;
  s.blend = ParticleBlend::Additive;
  return s;
}

ParticleSettings MuzzleFlash() {
  ParticleSettings s = OneShot(0.05f);
  // Keeps the gun from flashing when its object first appears.
  s.playOnAwake = false;
  s.bursts = {{0.0f, 5, 1, 0.0f}};
  s.startLifetime = {0.04f, 0.07f};
  s.startSpeed = {0.5f, 2.0f};
  s.startSize = {0.25f, 0.45f};
  s.startColor = {Rgb(1.0f, 0.95f, 0.7f, 1.0f), Rgb(1.0f, 0.7f, 0.3f, 1.0f)};
  s.endTint = Rgb(1.0f, 0.6f, 0.2f, 0.0f);
  s.endSize = 0.6f;
  s.shapeAngle = 12;
  s.shapeRadius = 0.02f;
  s.maxParticles = 20;
  s.blend = ParticleBlend::Additive;
  return s;
}

ParticleSettings BulletHit() {
  ParticleSettings s = OneShot(0.2f);
  s.bursts = {{0.0f, 8, 1, 0.0f}};
  s.startLifetime = {0.4f, 0.8f};
  s.startSpeed = {0.8f, 2.0f};
  s.startSize = {0.15f, 0.3f};
  s.startColor = {Rgb(0.55f, 0.5f, 0.45f, 0.7f), Rgb(0.7f, 0.66f, 0.6f, 0.6f)};
  s.endTint = Rgb(1.0f, 1.0f, 1.0f, 0.0f);
  s.endSize = 2.5f;
  s.gravityModifier = 0.2f;
  s.drag = 2.0f;
  s.shapeAngle = 35;
  s.shapeRadius = 0.05f;
  s.maxParticles = 16;
  return s;
}

// Adds new emitters and children on each call, so call it once per object.
ParticleSystem& AddExplosion(GameObject& object) {
  Scene& scene = object.GetScene();
  ParticleSystem& fireball = object.AddComponent<ParticleSystem>(ExplosionFlash());
  scene.CreateObject("Smoke", &object).AddComponent<ParticleSystem>(ExplosionSmoke());
  scene.CreateObject("Sparks", &object).AddComponent<ParticleSystem>(Sparks());
  return fireball;
}

ParticleSystem& AddBulletHit(GameObject& object) {
  Scene& scene = object.GetScene();
  ParticleSystem& dust = object.AddComponent<ParticleSystem>(BulletHit());
  // A private copy, toned down to 6 slower sparks; AddExplosion still gets the full 24.
  ParticleSettings sparks = Sparks();
  sparks.bursts = {{0.0f, 6, 1, 0.0f}};
  sparks.startSpeed = {3.0f, 7.0f};
  scene.CreateObject("Sparks", &object).AddComponent<ParticleSystem>(std::move(sparks));
  return dust;
}

}  // namespace content::particles
