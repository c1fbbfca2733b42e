// ParticleSystem: a CPU particle simulation in game time (frozen at time scale 0), drawn by the
// renderer as camera-facing billboards. Particles live in world space, so a moving emitter
// leaves a trail (smoke behind a burning car).
//
// A cycle lasts `duration` seconds; while emitting, particles come at rateOverTime per second
// and in bursts at set times of the cycle. A looping system starts the next cycle; one that
// does not stops emitting and stops playing once its last particle has died.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/graphics/bounds.h"
#include "engine/graphics/color.h"
#include "engine/scene/component.h"

namespace engine {

// A value picked at random between min and max (inclusive) for each particle.
struct Range {
  float min = 1, max = 1;
  constexpr Range() = default;
  constexpr Range(float value) : min(value), max(value) {}
  constexpr Range(float lo, float hi) : min(lo), max(hi) {}
};

// A colour picked at random between a and b for each particle.
struct ColorRange {
  Color a = White(), b = White();
  constexpr ColorRange() = default;
  constexpr ColorRange(Color c) : a(c), b(c) {}
  constexpr ColorRange(Color first, Color second) : a(first), b(second) {}
};

enum class ParticleBlend { Alpha, Additive };

struct ParticleBurst {
  float time = 0;       // seconds into the cycle
  int count = 10;
  int cycles = 1;       // how many times it fires per cycle
  float interval = 0.1f;  // seconds between those
};

struct ParticleSettings {
  float duration = 5;  // seconds per cycle
  bool looping = true;
  bool playOnAwake = true;
  Range startLifetime{5};  // seconds
  Range startSpeed{5};     // metres per second
  Range startSize{1};      // metres across
  ColorRange startColor;
  Color endTint = White();  // colour multiplier reached at the end of life (alpha 0 fades out)
  float endSize = 1;        // size multiplier reached at the end of life
  float gravityModifier = 0;  // times 9.81 m/s^2 downwards
  float drag = 0;             // share of the speed lost per second
  float rateOverTime = 10;    // particles per second
  std::vector<ParticleBurst> bursts;
  float shapeAngle = 25;   // degrees off the emitter's forward; 180 sprays all round
  float shapeRadius = 1;   // particles start up to this far out from the emitter
  int maxParticles = 1000;
  ParticleBlend blend = ParticleBlend::Alpha;
  std::uint32_t seed = 0;  // 0: derived from where the emitter first plays
};

struct Particle {
  Vec3 position;
  Vec3 velocity;
  Color startColor;
  Color color;  // now
  float startSize;
  float size;   // now
  float age;
  float lifetime;
};

class ParticleSystem final : public Component {
  ENGINE_COMPONENT(ParticleSystem)
  ParticleSystem() = default;
  explicit ParticleSystem(ParticleSettings s) : settings(std::move(s)) {}

  ParticleSettings settings;

  // Starts a cycle from its beginning unless one is emitting; living particles carry on.
  void Play() { Play(true); }
  void Play(bool withChildren);
  // Stops emitting; the particles already out live their lives unless clear is set.
  void Stop() { Stop(true, false); }
  void Stop(bool withChildren, bool clear = false);
  void Clear();  // removes every particle at once
  // Emits count particles now, playing or not.
  void Emit(int count);

  bool IsPlaying() const { return playing_; }
  bool IsEmitting() const { return emitting_; }
  int ParticleCount() const { return int(particles_.size()); }
  const std::vector<Particle>& Particles() const { return particles_; }
  // World box holding every particle, grown by their size; empty without particles.
  const Bounds& WorldBounds() const { return bounds_; }
  float CycleTime() const { return float(cycleTime_); }

  // Advances the simulation by seconds of game time (Update does this every frame).
  void Simulate(float seconds);

  // The object exists; starts playing when settings.playOnAwake.
  void Awake() override;
  void Update() override;

 private:
  template <class Fn>
  void ForSelfAndChildren(bool withChildren, Fn fn);
  void Spawn(int count);
  void EmitOverCycle(double from, double to);
  float Random01();
  void SeedIfNeeded();

  std::vector<Particle> particles_;
  Bounds bounds_;
  double cycleTime_ = 0;  // double: sums of float frame times drift by whole particles
  double emitDebt_ = 0;  // fraction of a particle owed by the rate so far
  std::uint32_t rng_ = 0;
  bool playing_ = false;
  bool emitting_ = false;
};

}  // namespace engine
