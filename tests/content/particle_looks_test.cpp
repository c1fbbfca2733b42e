// The game's particle looks: each plays, the one-shots end, an explosion drives its parts together.
#include <algorithm>
#include <functional>
#include <vector>

#include "content/particle_looks.h"
#include "engine/graphics/particle_system.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace engine::testing {
namespace {

namespace particles = content::particles;

class ParticleLooks : public GraphicsScene {
 protected:
  // Turns seconds into frames at 60 a second. Adding 0.5 before the cast rounds to the nearest
  // frame, so a product just under a whole number does not lose one.
  void Seconds(double seconds) { Frames(int(seconds * 60 + 0.5)); }
};

TEST_F(ParticleLooks, EveryPresetPlaysAndTheOneShotsEnd) {
  struct Case {
    const char* name;
    std::function<ParticleSettings()> make;
  } cases[] = {{"smoke", particles::Smoke},
               {"fire", particles::Fire},
               {"explosion", particles::ExplosionFlash},
               {"explosion smoke", particles::ExplosionSmoke},
               {"sparks", particles::Sparks},
               {"muzzle flash", particles::MuzzleFlash},
               {"bullet hit", particles::BulletHit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParticleSettings s = c.make();
    ParticleSystem& system = scene.CreateObject("Emitter").AddComponent<ParticleSystem>(s);
    // Looks that do not start by themselves are started by hand, so both kinds go through the same
    // checks.
    if (!s.playOnAwake) system.Play();
    int peak = 0;
    for (int i = 0; i < 12; ++i) {
      Frames(1);
      // The highest count over the 12 frames is kept, because a short flash may already be gone at
      // the last one.
      peak = std::max(peak, system.ParticleCount());
    }
    EXPECT_GT(peak, 0);
    // Ten seconds is the time allowed for a one-shot to end; after it only a looping look may
    // still be playing.
    Seconds(10);
    EXPECT_LE(system.ParticleCount(), s.maxParticles);
    EXPECT_EQ(system.IsPlaying(), s.looping);
    scene.DestroyImmediate(system.Object());
  }
}

TEST_F(ParticleLooks, AnExplosionIsThreeSystemsDrivenTogether) {
  GameObject& blast = scene.CreateObject("Blast");
  ParticleSystem& fireball = particles::AddExplosion(blast);
  std::vector<ParticleSystem*> systems;
  // Nothing calls Play here: all three systems found must be running after ten frames on their
  // own.
  blast.GetComponentsInChildren(systems);
  EXPECT_EQ(systems.size(), 3u);
  Frames(10);
  for (ParticleSystem* s : systems) EXPECT_TRUE(s->IsPlaying());
  fireball.Stop(true, true);
  // No frame runs after the Stop, so the particles of all three must be gone at once, not fade
  // out.
  for (ParticleSystem* s : systems) EXPECT_EQ(s->ParticleCount(), 0);
}

}  // namespace
}  // namespace engine::testing
