// Birds and dolphins in a small scene with physics and a scene controller that has only the
// point the birds fly to. The animals are hand-made copies of what the game's templates carry:
// the clips, a collider on the "Bird" layer, a body (kinematic for a bird) and the bird.
#include "missions/bird.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/graphics/animation.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/settings/settings_store.h"
#include "game/canvas_handler.h"
#include "missions/layers.h"

namespace missions {
namespace {

using engine::Vec3;

// Releases animals from templates, lets frames run and compares their flight, throw and removal
// with values worked out beside them. The game code and the tests share one random source: a test
// seeds it just before the draw and repeats the same draws from a second generator with that seed.
// Started covers an animal's first frame, in which it sets itself up and takes its first step, so
// frame counts after it are one lower. Shots go through Shoot, which calls the death operation by
// name.
const Vec3 kRelease{0, 320, 0};
// About 224 units from kRelease, or some 450 frames at half a unit each, so tests that run a
// second or so see the bird still on its way.
const Vec3 kGoal{200, 315, 100};

engine::AnimationClip Clip(const char* name, engine::WrapMode wrap) {
  engine::AnimationClip clip(name, wrap);
  // Both keys hold scale 1, so playing the clip leaves the animal's size alone, while the second
  // key gives it a length of half a second.
  clip.Track().Scale(0, Vec3(1)).Scale(0.5f, Vec3(1));
  return clip;
}

engine::Template BirdTemplate() {
  return {"Bird", [](engine::GameObject& root) {
            root.SetLayer(kBirdLayer);
            root.GetTransform().SetPosition(kRelease);
            root.AddComponent<engine::BoxCollider>().SetSize({1.8f, 0.5f, 1});
            // Kinematic, so gravity leaves the bird alone while it flies; the shot has to switch
            // this off before a throw can move it.
            root.AddComponent<engine::Rigidbody>().SetKinematic(true);
            auto& anim = root.AddComponent<engine::Animation>();
            anim.AddClip(Clip("flyNormal", engine::WrapMode::Loop));
            anim.AddClip(Clip("deathGoToFallNormal", engine::WrapMode::Once));
            root.AddComponent<bird>();
          }};
}

engine::Template DolphinTemplate() {
  return {"Dolphin", [](engine::GameObject& root) {
            root.SetLayer(kBirdLayer);
            auto& capsule = root.AddComponent<engine::CapsuleCollider>();
            capsule.SetDirection(engine::Axis::Z);
            capsule.SetRadius(0.35f);
            capsule.SetHeight(2.4f);
            // Not kinematic, unlike the bird's body: push and gravity act on a dolphin from its
            // first physics step.
            root.AddComponent<engine::Rigidbody>();
            root.AddComponent<engine::Animation>().AddClip(
                Clip("fastswim2", engine::WrapMode::Loop));
            // Set while the copy is being built, so the animal already knows its kind when it
            // starts in the next frame.
            root.AddComponent<bird>().Dolphin = true;
          }};
}

class BirdTest : public ::testing::Test {
 protected:
  BirdTest() {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, physics);
    engine::GameObject& canvas = scene.CreateObject("Canvas");
    controller = &canvas.AddComponent<game::canvas_handler>();
    engine::GameObject& goal = scene.CreateObject("PositionForBird");
    goal.GetTransform().SetPosition(kGoal);
    controller->PositionForBird = engine::ObjectRef(&goal);
    // Runs the controller's start before an animal is released that needs its PositionForBird.
    Frame();
  }
  ~BirdTest() override { engine::log::SetStderrEnabled(true); }

  void Frame() { scene.RunFrame(frame); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Rounds to the nearest frame. 0.2 s divided by the float 1/60 comes out just under 12, and
  // plain truncation would run 11 frames.
  void Seconds(double s) { Frames(int(s / frame + 0.5)); }

  // A copy as the mission makes it; its first start (and first step) runs in the next frame.
  bird& Release(const engine::Template& t) {
    return *scene.Instantiate(t).GetComponent<bird>();
  }
  // Released and started with the random source at `seed`.
  bird& Started(const engine::Template& t, std::uint32_t seed = 7) {
    bird& animal = Release(t);
    // Seeded after the copy is made and before its first frame, so the draws made at its start are
    // the first ones of this seed.
    random.Seed(seed);
    Frame();
    return animal;
  }
  // As the player's shot reaches it: by name, on the component of class "bird" at the root.
  bool Shoot(engine::GameObject& root, const char* death) {
    for (const auto& c : root.Components())
      if (c->Class().Name() == "bird") return c->CallOp(death);
    return false;
  }

  // The scene keeps pointers to these services. Members are destroyed in reverse order, so they
  // must stay declared before it.
  std::unique_ptr<engine::SettingsStore> settings = engine::SettingsStore::InMemory();
  engine::Random random;
  engine::PhysicsWorld physics;  // outlives the scene's bodies
  engine::Scene scene{engine::Services{
      .settings = settings.get(), .random = &random, .physics = &physics}};
  game::canvas_handler* controller = nullptr;
  // Not a constant: tests change it to try other frame rates or to match the physics step, and
  // must do so before the first animal starts.
  float frame = 1.0f / 60;
  engine::CaptureLog log;
};

// ------------------------------------------------------------------ flight

TEST_F(BirdTest, ABirdAimsAtItsOwnRandomPointNearTheGoal) {
  bird& b = Started(BirdTemplate(), 42);
  engine::Random replay(42);
  // The draws must come in the order x, y, z, as the bird makes them; another order would give
  // other numbers from the same seed.
  const int a = replay.Range(-30, 50), y = replay.Range(-20, 50), z = replay.Range(-20, 50);
  EXPECT_EQ(b.RandomPos, Vec3(float(a), float(y), float(z)));
  EXPECT_EQ(b.TargetPosition, kGoal);
  EXPECT_TRUE(b.moving);
  EXPECT_TRUE(b.anim->IsPlaying("flyNormal"));
}

TEST_F(BirdTest, BirdsAimAtDifferentPointsButAllFaceTheSamePoint) {
  std::vector<bird*> flock;
  for (int i = 0; i < 60; ++i) flock.push_back(&Release(BirdTemplate()));
  Frames(20);
  int spread = 0;
  for (bird* b : flock) {
    const Vec3 r = b->RandomPos;
    EXPECT_EQ(r, glm::round(r));
    // The upper bound of Range is not included, so Range(-30, 50) ends at 49.
    EXPECT_TRUE(r.x >= -30 && r.x <= 49 && r.y >= -20 && r.y <= 49 && r.z >= -20 && r.z <= 49)
        << r.x << " " << r.y << " " << r.z;
    // Counts the birds whose point differs from the first one's, at most 59. With 80 * 70 * 70 =
    // 392000 possible points a match is rare, so more than 50 is an easy demand.
    spread += r != flock.front()->RandomPos;
    EXPECT_EQ(b->TargetPosition, kGoal);
    const engine::Transform& t = b->GetTransform();
    // A dot product above 0.9999 means within about 0.8 degrees. The bird faces the shared goal,
    // not the point it is flying to.
    EXPECT_GT(glm::dot(t.Forward(), glm::normalize(kGoal - t.Position())), 0.9999f);
  }
  EXPECT_GT(spread, 50);
}

// The expected speed is half the frame rate: 30 frames of 0.5 make 15 units a second, 60 make 30.
struct FlightCase {
  float fps;
  float unitsPerSecond;
};

class BirdFlightTest : public BirdTest, public ::testing::WithParamInterface<FlightCase> {};

// The step is per frame, not per second: the faster the frames, the faster the bird.
TEST_P(BirdFlightTest, ABirdFliesHalfAUnitEachFrameTowardsItsPointFacingTheGoal) {
  frame = 1.0f / GetParam().fps;
  bird& b = Started(BirdTemplate());
  const engine::Transform& t = b.GetTransform();
  const Vec3 aim = kGoal + b.RandomPos;
  const Vec3 way = glm::normalize(aim - kRelease);
  EXPECT_NEAR(glm::distance(t.Position(), kRelease), 0.5f, 1e-3f);

  // One frame fewer, because Started has already run the first.
  Frames(int(GetParam().fps) - 1);  // one second of frames in all
  EXPECT_NEAR(glm::distance(t.Position(), kRelease), GetParam().unitsPerSecond, 1e-2f);
  EXPECT_GT(glm::dot(glm::normalize(t.Position() - kRelease), way), 0.9999f);
  EXPECT_GT(glm::dot(t.Forward(), glm::normalize(kGoal - t.Position())), 0.9999f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, BirdFlightTest,
                         ::testing::Values(FlightCase{30, 15}, FlightCase{60, 30}));

TEST_F(BirdTest, ABirdThatArrivesStaysAtItsPoint) {
  bird& b = Started(BirdTemplate());
  const Vec3 aim = kGoal + b.RandomPos;
  // Rounded up so that a last, shorter step is counted too; with the step taken in Started there
  // is one frame to spare.
  const int frames = int(std::ceil(glm::distance(kRelease, aim) / bird::kFlightStep));
  Frames(frames);
  const engine::Transform& t = b.GetTransform();
  EXPECT_LT(glm::distance(t.Position(), aim), 1e-3f);
  // Thirty more frames show that the bird neither overshoots nor swings around its point.
  Frames(30);
  EXPECT_LT(glm::distance(t.Position(), aim), 1e-3f);
  EXPECT_GT(glm::dot(t.Forward(), glm::normalize(kGoal - aim)), 0.9999f);
}

TEST_F(BirdTest, WithoutAPointToFlyToABirdHoversWhereItWasReleased) {
  controller->PositionForBird.Reset();
  bird& b = Started(BirdTemplate());
  EXPECT_TRUE(log.Contains("bird: no PositionForBird to fly to"));
  // The release point stands in for the goal, and the random offset still applies, so the bird
  // drifts to a place near it and stops there.
  EXPECT_EQ(b.TargetPosition, kRelease);
  Seconds(2);
  EXPECT_LT(glm::distance(b.GetTransform().Position(), kRelease + b.RandomPos), 1e-3f);
}

// ------------------------------------------------------------------ shot

TEST_F(BirdTest, AShotBirdIsThrownAndFallsUnderGravity) {
  bird& b = Started(BirdTemplate());
  Seconds(1);
  engine::GameObject& root = b.Object();
  engine::Rigidbody& body = *b.RB;
  EXPECT_TRUE(body.IsKinematic());
  const Vec3 shotAt = root.GetTransform().Position();

  random.Seed(99);
  ASSERT_TRUE(Shoot(root, "Bird_Death"));
  engine::Random replay(99);
  const Vec3 thrown = replay.InsideUnitSphere() * 15.0f;
  // Checked before another frame runs, so gravity has not yet changed the velocity and it equals
  // the throw alone.
  EXPECT_LT(glm::distance(body.Velocity(), thrown), 1e-4f);
  EXPECT_FALSE(body.IsKinematic());
  EXPECT_FALSE(b.moving);
  EXPECT_TRUE(b.anim->IsPlaying("deathGoToFallNormal"));

  // The throw carries on across the steps, gravity adding to it.
  Seconds(0.2);
  EXPECT_NEAR(body.Velocity().x, thrown.x, 1e-3f);
  EXPECT_NEAR(body.Velocity().z, thrown.z, 1e-3f);
  // 0.2 s of gravity takes off about 1.96; asking for 1.5 leaves room for a physics step or two
  // that has not run yet.
  EXPECT_LT(body.Velocity().y, thrown.y - 1.5f);

  // Two seconds of free fall: at least 19.6 m down whatever the throw (15 m/s at most up).
  Seconds(2);
  // The limit allows for a throw straight up at the full 15: 30 - 19.62 + 0.5 puts it 10.88 above
  // the height of the shot.
  EXPECT_LT(root.GetTransform().Position().y, shotAt.y + 15 * 2 - 9.81f * 2 + 0.5f);
  // Even that throw must be on its way down by now: 15 - 19.62 + 0.5 is -4.12.
  EXPECT_LT(body.Velocity().y, 15 - 9.81f * 2 + 0.5f);
}

TEST_F(BirdTest, ABirdShotAgainWhileFallingIsStillOnTheBirdLayerAndTumblesAgain) {
  bird& b = Started(BirdTemplate());
  Seconds(1);
  ASSERT_TRUE(Shoot(b.Object(), "Bird_Death"));
  Seconds(0.5);
  EXPECT_EQ(b.Object().Layer(), kBirdLayer);
  random.Seed(5);
  ASSERT_TRUE(Shoot(b.Object(), "Bird_Death"));
  engine::Random replay(5);
  // The second throw replaces the falling speed instead of adding to it, so the velocity again
  // equals the throw alone.
  EXPECT_LT(glm::distance(b.RB->Velocity(), replay.InsideUnitSphere() * 15.0f), 1e-4f);
  EXPECT_FALSE(b.RB->IsKinematic());
}

TEST_F(BirdTest, TheShotAsksByNameWhichAnimalItHit) {
  bird& b = Started(BirdTemplate());
  bird& d = Started(DolphinTemplate());
  for (auto [animal, dolphin] : {std::pair{&b, false}, std::pair{&d, true}}) {
    engine::Value answer;
    ASSERT_TRUE(animal->CallOp("IsDolphin", {}, &answer));
    EXPECT_EQ(answer, engine::Value(dolphin));
  }
}

// ------------------------------------------------------------------ dolphins

TEST_F(BirdTest, DolphinsComeUpAtWholeNumberedPlacesOfTheStretchAtTheSurface) {
  // At time scale 0 the start still runs but no physics step does, so the positions read below are
  // exactly those chosen at the start.
  scene.SetTimeScale(0);  // the set-up runs, the leap not yet
  std::vector<bird*> pod;
  for (int i = 0; i < 80; ++i) pod.push_back(&Release(DolphinTemplate()));
  random.Seed(3);
  Frame();
  engine::Random replay(3);
  for (bird* d : pod) {
    const Vec3 p = d->GetTransform().Position();
    // Two draws per dolphin, x before z, in the order of release. One draw more or less would
    // shift the numbers of all that follow.
    const int x = replay.Range(1080, 1100), z = replay.Range(1175, 1195);
    EXPECT_EQ(p, Vec3(float(x), 279, float(z)));
    EXPECT_TRUE(d->anim->IsPlaying("fastswim2"));
    EXPECT_EQ(d->anim->speed, 3);
  }
}

TEST_F(BirdTest, ADolphinLeapsWithOneStepOfItsPush) {
  frame = engine::Time::kFixedStep;  // one physics step a frame
  bird& d = Started(DolphinTemplate());
  // About 0.196 per step. The push lasts a single step, so the second frame changes the velocity
  // by gravity alone, from 15.80 to 15.61 upwards.
  const float g = 9.81f * frame;
  // (-250, 800, 0) N on 1 kg for 0.02 s, and gravity.
  EXPECT_LT(glm::distance(d.RB->Velocity(), Vec3(-5, 16 - g, 0)), 1e-3f);
  Frame();
  EXPECT_LT(glm::distance(d.RB->Velocity(), Vec3(-5, 16 - 2 * g, 0)), 1e-3f);
  // Two steps at nearly 16 units a second raise it by about 0.6 from its start at 279.
  EXPECT_GT(d.GetTransform().Position().y, 279.5f);
}

TEST_F(BirdTest, AShotDolphinStopsDeadGainsMassAndIsThrown) {
  frame = engine::Time::kFixedStep;
  bird& d = Started(DolphinTemplate());
  // Fifteen steps of leaping, so there is a velocity for the shot to wipe out.
  Seconds(0.3);
  random.Seed(11);
  ASSERT_TRUE(Shoot(d.Object(), "Dolphin_Death"));
  engine::Random replay(11);
  // The leap's velocity is gone: what it has is the throw alone.
  EXPECT_LT(glm::distance(d.RB->Velocity(), replay.InsideUnitSphere() * 15.0f), 1e-4f);
  // Up from the mass of 1 that the leap was worked out with. The throw sets the velocity directly,
  // so the extra mass does not make it slower.
  EXPECT_EQ(d.RB->Mass(), 10);
  EXPECT_FALSE(d.anim->IsPlayingAny());
}

// ------------------------------------------------------------------ removal

struct LifeCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  bool dolphin;
  double shotAfter;  // seconds; < 0: never shot
  double lifetime;
};

class AnimalLifeTest : public BirdTest, public ::testing::WithParamInterface<LifeCase> {};

// The lifetime counts from release and a shot does not extend it. For the bird shot at 3 s the
// waits are 3, 6.9 and 0.2 s, so it must still be there at 9.9 s and be gone at 10.1 s.
TEST_P(AnimalLifeTest, AnAnimalIsRemovedItsLifetimeAfterItAppearedShotOrNot) {
  const LifeCase& c = GetParam();
  const engine::Template t = c.dolphin ? DolphinTemplate() : BirdTemplate();
  // The reference turns empty once the object is destroyed, which is how the removal is seen; a
  // plain reference could not be tested afterwards.
  engine::ObjectRef animal(&Release(t).Object());
  double elapsed = 0;
  if (c.shotAfter >= 0) {
    Seconds(c.shotAfter);
    elapsed = c.shotAfter;
    ASSERT_TRUE(Shoot(*animal, c.dolphin ? "Dolphin_Death" : "Bird_Death"));
  }
  Seconds(c.lifetime - 0.1 - elapsed);
  EXPECT_TRUE(animal) << "removed too early";
  Seconds(0.2);
  EXPECT_FALSE(animal) << "still there";
}

INSTANTIATE_TEST_SUITE_P(
    Lifetimes, AnimalLifeTest,
    ::testing::Values(LifeCase{"FlyingBird", false, -1, 10}, LifeCase{"ShotBird", false, 3, 10},
                      LifeCase{"Dolphin", true, -1, 4}, LifeCase{"ShotDolphin", true, 1, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace missions
