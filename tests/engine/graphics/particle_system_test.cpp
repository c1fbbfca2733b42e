/*
 * Steps particle systems through a bare scene at 60 frames a second and checks how many particles
 * are alive, when they are emitted and how they move. A test fills in its settings, MakeSystem
 * puts them on a new object, and Seconds turns game time into frames, so results do not depend on
 * the wall clock. With the Counting settings particles outlive the test, so the live count equals
 * the number emitted. Time adds up over the Seconds calls of a test, so later counts depend on the
 * earlier steps.
 */
#include <algorithm>
#include <functional>

#include "engine/graphics/particle_system.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace engine::testing {
namespace {

class ParticleTest : public GraphicsScene {
 protected:
  // Long-lived particles at a steady rate, so counts show what was emitted.
  static ParticleSettings Counting() {
    ParticleSettings s;
    s.startLifetime = 100;
    s.duration = 100;
    return s;
  }
  ParticleSystem& MakeSystem(ParticleSettings settings, GameObject* parent = nullptr) {
    return scene.CreateObject("Emitter", parent).AddComponent<ParticleSystem>(std::move(settings));
  }
  // Adding 0.5 rounds to the nearest frame, so a product just below a whole number does not lose
  // one: 0.05 s is 3 frames.
  void Seconds(double seconds) { Frames(int(seconds * 60 + 0.5)); }
};

TEST_F(ParticleTest, EmitsAtItsRateOverGameTime) {
  struct Case {
    float rate;
    double seconds;
    int expected;
  } cases[] = {{10, 1, 10}, {10, 2.5, 25}, {30, 0.5, 15}, {0, 3, 0}, {7, 3, 21}};
  // At 7 a second a frame is due only 7 / 60 of a particle, so fractions must carry over between
  // frames to reach 21.
  for (const Case& c : cases) {
    ParticleSettings s = Counting();
    s.rateOverTime = c.rate;
    ParticleSystem& system = MakeSystem(s);
    Seconds(c.seconds);
    EXPECT_EQ(system.ParticleCount(), c.expected) << c.rate << "/s for " << c.seconds << " s";
    scene.DestroyImmediate(system.Object());
  }
}

TEST_F(ParticleTest, ParticlesDieAtTheEndOfTheirLifetime) {
  ParticleSettings s = Counting();
  s.rateOverTime = 20;
  s.startLifetime = 0.5f;
  ParticleSystem& system = MakeSystem(s);
  Seconds(3);
  // A steady state: half a second's worth alive at any time.
  EXPECT_NEAR(system.ParticleCount(), 10, 1);
  for (const Particle& p : system.Particles()) EXPECT_LT(p.age, 0.5f);
}

TEST_F(ParticleTest, TimeScaleZeroFreezesEverything) {
  ParticleSettings s = Counting();
  s.gravityModifier = 1;
  ParticleSystem& system = MakeSystem(s);
  Seconds(1);
  // A copy, since the system's own list is what later frames would change.
  const std::vector<Particle> before = system.Particles();
  scene.SetTimeScale(0);
  Seconds(2);
  ASSERT_EQ(system.ParticleCount(), int(before.size()));
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(system.Particles()[i].position, before[i].position);
    EXPECT_EQ(system.Particles()[i].age, before[i].age);
  }
  scene.SetTimeScale(1);
  Seconds(0.5);
  // 1 s and 0.5 s at 10 a second make 15; the two frozen seconds must not be made up for
  // afterwards.
  EXPECT_EQ(system.ParticleCount(), 15);
}

TEST_F(ParticleTest, BurstsFireAtTheirTimesInEveryCycle) {
  ParticleSettings s = Counting();
  s.rateOverTime = 0;
  s.duration = 1;
  s.bursts = {{0.5f, 30, 1, 0}, {0.1f, 5, 3, 0.2f}};  // 5 at 0.1, 0.3 and 0.5
  ParticleSystem& system = MakeSystem(s);
  Seconds(0.05);
  EXPECT_EQ(system.ParticleCount(), 0);
  Seconds(0.2);
  EXPECT_EQ(system.ParticleCount(), 5);
  Seconds(0.5);
  // At 0.75 s: 3 x 5 + 30 = 45. The checks fall between burst times, so a frame of rounding cannot
  // change them.
  EXPECT_EQ(system.ParticleCount(), 45);
  Seconds(1);  // the next cycle does it all again
  EXPECT_EQ(system.ParticleCount(), 90);
}

TEST_F(ParticleTest, AOneShotStopsEmittingAndEndsWhenItsParticlesAreGone) {
  ParticleSettings s;
  s.looping = false;
  s.duration = 1;
  s.rateOverTime = 10;
  s.startLifetime = 0.5f;
  ParticleSystem& system = MakeSystem(s);
  // Emission ends at 1 s, but a particle born just before lives until about 1.5 s.
  Seconds(1.2);
  EXPECT_FALSE(system.IsEmitting());
  EXPECT_TRUE(system.IsPlaying()) << "its last particles are still out";
  Seconds(0.5);
  EXPECT_EQ(system.ParticleCount(), 0);
  EXPECT_FALSE(system.IsPlaying());
  system.Play();  // and it can be played again
  Seconds(0.5);
  EXPECT_TRUE(system.IsPlaying());
  EXPECT_EQ(system.ParticleCount(), 5);
}

TEST_F(ParticleTest, StopWithChildrenStopsTheWholeEffect) {
  ParticleSystem& parent = MakeSystem(Counting());
  ParticleSystem& child = MakeSystem(Counting(), &parent.Object());
  Seconds(1);
  parent.Stop();
  EXPECT_FALSE(parent.IsPlaying());
  EXPECT_FALSE(child.IsPlaying());
  const int left = child.ParticleCount();
  Seconds(1);
  EXPECT_EQ(child.ParticleCount(), left) << "no new particles, the old ones live on";
  // The second argument also removes the particles that are still alive.
  parent.Stop(true, true);
  EXPECT_EQ(child.ParticleCount(), 0);
  parent.Play(false);
  EXPECT_TRUE(parent.IsPlaying());
  EXPECT_FALSE(child.IsPlaying()) << "played without children";
}

TEST_F(ParticleTest, PlayAndStopAreCallableByName) {
  ParticleSettings s = Counting();
  s.playOnAwake = false;
  ParticleSystem& system = MakeSystem(s);
  EXPECT_FALSE(system.IsPlaying());
  EXPECT_TRUE(system.CallOp("Play"));
  EXPECT_TRUE(system.IsPlaying());
  EXPECT_TRUE(system.CallOp("Stop"));
  EXPECT_FALSE(system.IsPlaying());
}

TEST_F(ParticleTest, NeverHoldsMoreThanItsMaximum) {
  ParticleSettings s = Counting();
  s.rateOverTime = 1000;
  s.maxParticles = 50;
  ParticleSystem& system = MakeSystem(s);
  Seconds(1);
  EXPECT_EQ(system.ParticleCount(), 50);
  // The limit holds for particles emitted by hand too, not just for the steady rate.
  system.Emit(10);
  EXPECT_EQ(system.ParticleCount(), 50);
}

TEST_F(ParticleTest, ParticlesMoveFromTheEmitterAndFall) {
  ParticleSettings s = Counting();
  s.playOnAwake = false;
  // Without angle or radius the particle starts at the emitter and flies straight ahead, so its
  // path can be calculated.
  s.shapeAngle = 0;
  s.shapeRadius = 0;
  s.startSpeed = 10;
  s.gravityModifier = 1;
  s.startColor = Rgb(1, 1, 1, 1);
  s.endTint = Rgb(1, 1, 1, 0);
  s.startLifetime = 2;
  ParticleSystem& system = MakeSystem(s);
  system.GetTransform().SetPosition(Vec3(0, 5, 0));
  system.Emit(1);
  Seconds(1);
  const Particle& p = system.Particles()[0];
  EXPECT_NEAR(p.position.z, 10, 0.05f) << "along the emitter's forward";
  // That is 0.095; stepping at 60 Hz can be off by about 9.81 / 120 = 0.08, hence the wide
  // tolerance.
  EXPECT_NEAR(p.position.y, 5 - 0.5f * 9.81f, 0.1f);
  EXPECT_NEAR(p.color.a, 0.5f, 0.01f) << "half way to the end tint";
  // The closest point of a box to a point inside it is that point itself, so this checks that the
  // bounds contain the particle.
  EXPECT_TRUE(system.WorldBounds().ClosestPoint(p.position) == p.position);
}

}  // namespace
}  // namespace engine::testing
