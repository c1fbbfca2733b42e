#include "engine/graphics/particle_system.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/time.h"

namespace engine {
namespace {

constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265358979f;
// A frame longer than this many cycles is clipped: a hitch must not stall on emission.
constexpr int kMaxCyclesPerStep = 64;

float Pick(const Range& r, float t) { return r.min + (r.max - r.min) * t; }

}  // namespace

void ParticleSystem::Awake() {
  if (settings.playOnAwake) Play(false);
}

void ParticleSystem::Update() { Simulate(GetTime().deltaTime); }

template <class Fn>
void ParticleSystem::ForSelfAndChildren(bool withChildren, Fn fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  std::vector<ParticleSystem*> systems;
  Object().GetComponentsInChildren(systems, true);
  for (ParticleSystem* system : systems) fn(*system);
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
    s.SeedIfNeeded();
    if (!s.emitting_) {
      s.cycleTime_ = 0;
      s.emitDebt_ = 0;
      s.emitting_ = true;
    }
    s.playing_ = true;
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForSelfAndChildren(withChildren, [clear](ParticleSystem& s) {
    s.emitting_ = false;
    s.playing_ = false;
    if (clear) s.Clear();
  });
}

void ParticleSystem::Clear() {
  particles_.clear();
  bounds_ = Bounds{};
}

void ParticleSystem::Emit(int count) {
  SeedIfNeeded();
  Spawn(count);
  for (const Particle& p : particles_)
    bounds_.Encapsulate(Bounds::FromCenterExtents(p.position, Vec3(p.size * 0.5f)));
}

void ParticleSystem::Simulate(float seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  if (!emitting_ && particles_.empty()) return;

  // Existing particles first, so the ones born this step start where the emitter is.
  const Vec3 gravity = Vec3Down() * (kGravity * settings.gravityModifier);
  const float keep = std::max(0.0f, 1.0f - settings.drag * seconds);
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += seconds;
    if (p.age >= p.lifetime) {
      p = particles_.back();  // order carries no meaning, so the last one fills the gap
      particles_.pop_back();
      continue;
    }
    p.velocity = (p.velocity + gravity * seconds) * keep;
    p.position += p.velocity * seconds;
    const float t = p.age / p.lifetime;
    p.color = p.startColor * glm::mix(White(), settings.endTint, t);
    p.size = p.startSize * glm::mix(1.0f, settings.endSize, t);
    ++i;
  }

  if (emitting_) {
    const double duration = std::max(settings.duration, 0.05f);
    double remaining = seconds;
    for (int cycle = 0; emitting_ && remaining > 0 && cycle < kMaxCyclesPerStep; ++cycle) {
      const double end = std::min(cycleTime_ + remaining, duration);
      EmitOverCycle(cycleTime_, end);
      remaining -= end - cycleTime_;
      cycleTime_ = end;
      if (cycleTime_ >= duration) {
        if (settings.looping) cycleTime_ = 0;
        else emitting_ = false;
      }
    }
  }
  if (!emitting_ && particles_.empty()) playing_ = false;

  bounds_ = Bounds{};
  for (const Particle& p : particles_)
    bounds_.Encapsulate(Bounds::FromCenterExtents(p.position, Vec3(p.size * 0.5f)));
}

// Emission for the part [from, to) of the current cycle.
void ParticleSystem::EmitOverCycle(double from, double to) {
  for (const ParticleBurst& burst : settings.bursts)
    for (int k = 0; k < std::max(burst.cycles, 1); ++k) {
      const double at = double(burst.time) + double(k) * double(burst.interval);
      if (at >= from && at < to) Spawn(burst.count);
    }
  emitDebt_ += double(std::max(settings.rateOverTime, 0.0f)) * (to - from);
  // Sums of frame times land a hair under whole numbers; the slack keeps 10/s at 10 in 1 s.
  const double whole = std::floor(emitDebt_ + 1e-4);
  emitDebt_ = std::max(emitDebt_ - whole, 0.0);
  Spawn(int(whole));
}

void ParticleSystem::Spawn(int count) {
  const int room = std::max(settings.maxParticles, 0) - int(particles_.size());
  count = std::min(count, room);
  if (count <= 0) return;
  const Transform& t = GetTransform();
  const Vec3 origin = t.Position();
  const Quat rotation = t.Rotation();
  const float angle = glm::radians(std::clamp(settings.shapeAngle, 0.0f, 180.0f));
  const float cosMax = std::cos(angle);
  for (int i = 0; i < count; ++i) {
    // Uniform over the spherical cap round forward.
    const float cosT = 1.0f - Random01() * (1.0f - cosMax);
    const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    const float phi = Random01() * 2.0f * kPi;
    const Vec3 direction = rotation * Vec3(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
    // Narrow sprays start from a disc across the emitter, wide ones from a ball round it.
    Vec3 offset;
    if (settings.shapeAngle < 90) {
      const float a = Random01() * 2.0f * kPi, r = std::sqrt(Random01()) * settings.shapeRadius;
      offset = rotation * Vec3(std::cos(a) * r, std::sin(a) * r, 0.0f);
    } else {
      offset = direction * (Random01() * settings.shapeRadius);
    }
    Particle p;
    p.position = origin + offset;
    p.velocity = direction * Pick(settings.startSpeed, Random01());
    p.startColor = glm::mix(settings.startColor.a, settings.startColor.b, Random01());
    p.color = p.startColor;
    p.startSize = std::max(Pick(settings.startSize, Random01()), 0.0f);
    p.size = p.startSize;
    p.age = 0;
    p.lifetime = std::max(Pick(settings.startLifetime, Random01()), 0.01f);
    particles_.push_back(p);
  }
}

float ParticleSystem::Random01() {
  // xorshift32: small, fast and plenty for the look of smoke.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::SeedIfNeeded() {
  if (rng_ != 0) return;
  std::uint32_t seed = settings.seed;
  if (seed == 0) {
    // Where the emitter stands: two fires in the same place look alike, two elsewhere do not.
    const Vec3 p = GetTransform().Position();
    seed = std::bit_cast<std::uint32_t>(p.x) * 73856093u ^ std::bit_cast<std::uint32_t>(p.y) * 19349663u ^
           std::bit_cast<std::uint32_t>(p.z) * 83492791u;
  }
  rng_ = seed != 0 ? seed : 0x9e3779b9u;
}

}  // namespace engine
