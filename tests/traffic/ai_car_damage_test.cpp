// A traffic car's damage: smoke from 0.75 health, fire and a burn from 0, one explosion and a
// burnt body from -0.5, and the reset that makes it whole again.
#include <cmath>

#include "ai_car_scene.h"

namespace traffic::testing {
namespace {

// The baseline for the damage tests: health starts at 1 with no effects, and the paint is already
// saved before any damage is done. The reset test later expects that paint back on the renderer.
TEST_F(AICarScene, SetupOnAnIntactCarShowsNoEffectAndSavesItsOwnMaterial) {
  MakeCar();
  EXPECT_EQ(handler->VehicleHealth, 1);
  EXPECT_FALSE(handler->IsDestroyed);
  EXPECT_FALSE(handler->SmokeEffect());
  EXPECT_FALSE(handler->FireEffect());
  EXPECT_FALSE(handler->ExplosionEffect());
  ASSERT_EQ(handler->GetVehicleBodyMaterials().size(), 1u);
  EXPECT_EQ(handler->GetVehicleBodyMaterials()[0], paint);
}

// A health to bring the car to and what must show there. The destroyed flag covers three results
// together: the explosion effect, IsDestroyed and the burnt material.
struct StageCase {
  float health;
  bool smoke, fire, destroyed;
};

class DamageStageTest : public AICarScene, public ::testing::WithParamInterface<StageCase> {};

TEST_P(DamageStageTest, EachStageShowsFromItsThresholdOn) {
  const StageCase c = GetParam();
  MakeCar();
  // Damage is subtracted from a starting health of 1, so this lands on the wanted value: 0.25 of
  // damage gives 0.75, and 1.5 gives -0.5.
  handler->DamageVehicle(1 - c.health);
  EXPECT_EQ(bool(handler->SmokeEffect()), c.smoke) << "health " << c.health;
  EXPECT_EQ(bool(handler->FireEffect()), c.fire) << "health " << c.health;
  EXPECT_EQ(bool(handler->ExplosionEffect()), c.destroyed) << "health " << c.health;
  EXPECT_EQ(handler->IsDestroyed, c.destroyed);
  EXPECT_EQ(renderer->material, c.destroyed ? burnt : paint);
  if (c.smoke) {
    const engine::ParticleSystem& s = *handler->SmokeEffect();
    // The rate grows with lost health: 0.5 at health 0.75, 1 at 0 and 3 at -0.5.
    EXPECT_FLOAT_EQ(s.settings.rateOverTime, (1 - c.health) * 2);
    // The shade stops darkening at health 0: 0.75 gives 1 - 0.5 * 0.25 = 0.875, while 0 and
    // everything below give 0.5.
    const float grey = 1 - 0.5f * std::fmin(1 - c.health, 1.0f);
    EXPECT_NEAR(s.settings.startColor.a.r, grey, 1e-5f) << "whiter to greyer as health falls";
    EXPECT_EQ(s.settings.startColor.a, s.settings.startColor.b);
    const engine::Transform& t = s.GetTransform();
    EXPECT_EQ(t.Parent(), &car->GetTransform());
    EXPECT_NEAR(glm::distance(t.LocalPosition(), Vec3(0, 0, 2.75f)), 0, 1e-5f);
    EXPECT_NEAR(glm::dot(t.Forward(), Vec3(0, 0, -1)), 1, 1e-4f) << "turned to face backwards";
  }
  if (c.fire) {
    const engine::ParticleSystem& f = *handler->FireEffect();
    EXPECT_FLOAT_EQ(f.settings.rateOverTime, (1 - c.health) * 5);
    EXPECT_NEAR(glm::distance(f.GetTransform().LocalPosition(), Vec3(0, 1.5f, 2.75f)), 0, 1e-5f);
    // Pitched up by 90 degrees: the flames rise.
    EXPECT_NEAR(glm::dot(f.GetTransform().Forward(), Vec3(0, 1, 0)), 1, 1e-4f);
    // The volume isn't capped at 1: health -0.5 gives 1.5.
    EXPECT_NEAR(burning->volume, 1 - c.health, 1e-6f);
  }
}

// The values sit in pairs on either side of each threshold (0.76 and 0.75, 0.01 and 0, -0.49 and
// -0.5), which pins down that a stage begins at its threshold and not just below it.
INSTANTIATE_TEST_SUITE_P(Thresholds, DamageStageTest,
                         ::testing::Values(StageCase{1.0f, false, false, false},
                                           StageCase{0.76f, false, false, false},
                                           StageCase{0.75f, true, false, false},
                                           StageCase{0.01f, true, false, false},
                                           StageCase{0.0f, true, true, false},
                                           StageCase{-0.49f, true, true, false},
                                           StageCase{-0.5f, true, true, true}));

// The second hit crosses both 0 and -0.5 in one call. No time is stepped before the checks, so
// DamageVehicle has to go through all the stages itself rather than leave one for a later frame.
TEST_F(AICarScene, TwoPlayerSizedHitsSetItOnFireAndExplodeItAtOnce) {
  MakeCar();
  handler->DamageVehicle(0.8f);
  EXPECT_TRUE(handler->SmokeEffect());
  EXPECT_FALSE(handler->FireEffect());
  handler->DamageVehicle(0.8f);  // 0.2 -> -0.6
  EXPECT_TRUE(handler->FireEffect());
  EXPECT_TRUE(handler->IsDestroyed);
  EXPECT_FALSE(body->IsKinematic()) << "the blast throws the body";
  EXPECT_LE(glm::length(body->Velocity()), 15.0f + 1e-3f);
}

// The first hit takes health to exactly -0.5, the explosion threshold. Further direct damage still
// lowers the number, to -1.5, but sets off no second blast. The shot is dropped altogether; it
// would otherwise have taken another 0.5.
TEST_F(AICarScene, ItExplodesOnceAndThenIgnoresDamageAndShots) {
  MakeCar();
  handler->DamageVehicle(1.5f);
  ASSERT_TRUE(handler->IsDestroyed);
  const engine::ObjectRef blast = handler->ExplosionEffect();
  handler->DamageVehicle(1);
  handler->OnWeaponAttack(0.1f);
  Seconds(1);
  EXPECT_EQ(Copies(explosion), 1);
  EXPECT_EQ(handler->ExplosionEffect(), blast);
  EXPECT_FLOAT_EQ(handler->VehicleHealth, -1.5f) << "a shot at a wreck does nothing";
  // A wreck's inputs are held at full brake with the handbrake on.
  EXPECT_EQ(handler->Inputs.InputBrake, 1);
  EXPECT_TRUE(handler->Inputs.IsHandbrakeActive);
  EXPECT_EQ(handler->Inputs.WantedRPM, 0);
}

// Burning costs 0.05 health a second: from 0 to -0.25 after 5 s and to the explosion at -0.5 after
// 10 s. The second wait is 5.1 s so that the total passes that point despite rounding.
TEST_F(AICarScene, ABurningCarBurnsDownInTenSecondsAndExplodes) {
  MakeCar();
  handler->DamageVehicle(1);  // health 0: burning
  ASSERT_TRUE(handler->FireEffect());
  Seconds(5);
  EXPECT_NEAR(handler->VehicleHealth, -0.25f, 0.01f);
  EXPECT_FALSE(handler->IsDestroyed);
  EXPECT_NEAR(burning->volume, 1.25f, 0.01f) << "louder as it burns";
  EXPECT_FLOAT_EQ(handler->FireEffect()->settings.rateOverTime, (1 - handler->VehicleHealth) * 5);
  ASSERT_EQ(audio.Voices().size(), 1u) << "one burning loop, started once";
  Seconds(5.1);
  EXPECT_TRUE(handler->IsDestroyed);
  EXPECT_EQ(Copies(explosion), 1);
  EXPECT_EQ(renderer->material, burnt);
}

// Four seconds of burning take 0.2, from -0.4 to -0.6, well past the threshold. With no template
// the whole explosion stage is skipped, including the destroyed flag and the burnt material, not
// just the visible blast.
TEST_F(AICarScene, WithoutAnExplosionTemplateItBurnsOnAndIsNeverDestroyed) {
  manager->ExplosionParticlesTemplate = nullptr;
  MakeCar();
  handler->DamageVehicle(1.4f);
  Seconds(4);  // -0.4 -> -0.6
  EXPECT_LT(handler->VehicleHealth, -0.5f);
  EXPECT_FALSE(handler->IsDestroyed);
  EXPECT_EQ(renderer->material, paint);
}

TEST_F(AICarScene, WithoutTemplatesNoEffectIsMade) {
  manager->SmokeParticlesTemplate = nullptr;
  manager->FireParticlesTemplate = nullptr;
  MakeCar();
  // Health goes to -0.6, past all three thresholds at once, so the stages without a template must
  // be passed over without stopping the last one.
  handler->DamageVehicle(1.6f);
  EXPECT_FALSE(handler->SmokeEffect());
  EXPECT_FALSE(handler->FireEffect());
  EXPECT_TRUE(handler->IsDestroyed) << "the explosion stage needs only its own template";
}

TEST_F(AICarScene, ResetMakesAWreckWholeAgain) {
  MakeCar();
  // Hazards are switched on first so that the reset has something to turn off; otherwise the check
  // below would pass without it.
  handler->SetHazardsActive(true);
  handler->DamageVehicle(1.6f);
  ASSERT_EQ(renderer->material, burnt);
  handler->ResetVehicle();
  EXPECT_EQ(renderer->material, paint);
  EXPECT_EQ(handler->VehicleHealth, 1);
  EXPECT_FALSE(handler->IsDestroyed);
  EXPECT_FALSE(handler->HazardsActive());
  EXPECT_TRUE(UnlitShown());
  EXPECT_FALSE(handler->SmokeEffect());
  EXPECT_FALSE(handler->FireEffect());
  EXPECT_FALSE(handler->ExplosionEffect());
  // The handles are empty right after the reset, but the copies in the scene are counted one step
  // later.
  Steps(1);
  EXPECT_EQ(Copies(smoke) + Copies(fire) + Copies(explosion), 0);

  // Damaged again after the reset, it gets new effects.
  handler->DamageVehicle(0.5f);
  EXPECT_TRUE(handler->SmokeEffect());
  EXPECT_EQ(Copies(smoke), 1);
}

TEST_F(AICarScene, ACarWithoutABodyRendererBurnsButKeepsItsLook) {
  MakeCar();
  // Both the renderer reference and the saved materials are cleared. The fixture's own renderer
  // pointer still reaches the body, which shows whether its material was touched.
  handler->VehicleBodyRenderer.Reset();
  handler->SetVehicleBodyMaterials({});
  handler->DamageVehicle(1.6f);
  EXPECT_TRUE(handler->IsDestroyed);
  EXPECT_EQ(renderer->material, paint);
}

}  // namespace
}  // namespace traffic::testing
