// Footsteps of the walking character: one at the bottom of every head bob while it walks on the
// ground, feet in turn, through the audio model; none standing or in the air.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "packages/first_person_controller.h"

namespace packages {
namespace {

constexpr float kFrame = 1.0f / 60;

class FootstepsTest : public ::testing::Test {
 protected:
  FootstepsTest()
      : scene(engine::Services{.input = &input, .audio = &audio, .physics = &world}) {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, world);
  }
  ~FootstepsTest() override { engine::log::SetStderrEnabled(true); }

  // A slab whose top is at y = 0, wide enough for a long walk.
  void Ground() {
    engine::GameObject& ground = scene.CreateObject("Ground");
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<engine::BoxCollider>().SetSize({1000, 1, 1000});
  }

  FirstPersonController& Character(engine::Vec3 at) {
    engine::GameObject& root = scene.CreateObject("Walker");
    root.GetTransform().SetPosition(at);
    auto& walker = root.AddComponent<FirstPersonController>();
    engine::GameObject& camera = scene.CreateObject("FirstPersonCamera", &root);
    camera.GetTransform().SetLocalPosition({0, 1.6f, 0});
    walker.footstepClips = {engine::synth::MakeClip("Left", 22050, std::vector<float>(64, 0.1f)),
                            engine::synth::MakeClip("Right", 22050, std::vector<float>(64, 0.1f))};
    return walker;
  }

  void Seconds(float seconds) {
    for (int i = 0; i < int(seconds / kFrame + 0.5f); ++i) scene.RunFrame(kFrame);
  }
  std::vector<std::string> Heard() const {
    std::vector<std::string> clips;
    for (const engine::PlayedSound& s : audio.History()) clips.push_back(s.clip);
    return clips;
  }

  engine::Input input;
  engine::AudioSystem audio;
  engine::PhysicsWorld world;
  engine::Scene scene;
};

struct WalkCase {
  const char* what;
  float forward;  // "Vertical"
  bool running;   // Shift held
  float seconds;
  float metres;   // walked, as the controller's speeds make it
  int steps;
};
std::ostream& operator<<(std::ostream& out, const WalkCase& c) { return out << c.what; }


// A stride is walkSpeed / bobFrequency = 5 / 1.8 = 2.78 m, walking or running; the first foot
// comes down three quarters into the first stride (2.08 m).
const WalkCase kWalks[] = {
    {"standing", 0, false, 4, 0, 0},
    {"a short walk", 1, false, 1, 5, 2},
    {"walking", 1, false, 10, 50, 18},
    {"running the same distance", 1, true, 5, 50, 18},
    {"running as long", 1, true, 10, 100, 36},
    {"walking backwards", -1, false, 10, 50, 18},
};

class WalkTest : public FootstepsTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, OneStepPerStrideWalkedOnTheGround) {
  const WalkCase& c = GetParam();
  Ground();
  FirstPersonController& walker = Character({0, 0, 0});
  Seconds(0.5f);  // settles on the ground
  ASSERT_TRUE(walker.IsGrounded());
  audio.ClearHistory();
  const engine::Vec3 start = walker.GetTransform().Position();
  if (c.running) input.QueueKeyDown(engine::Key::LeftShift);
  input.SetAxis("Vertical", c.forward);
  Seconds(c.seconds);
  input.SetAxis("Vertical", 0);

  EXPECT_NEAR(glm::length(walker.GetTransform().Position() - start), c.metres, 0.2f) << c.what;
  const std::vector<std::string> heard = Heard();
  ASSERT_EQ(int(heard.size()), c.steps) << c.what;
  for (std::size_t i = 0; i < heard.size(); ++i)
    EXPECT_EQ(heard[i], i % 2 == 0 ? "Left" : "Right") << c.what << ", step " << i;
  // Stopped: no more steps.
  Seconds(2);
  EXPECT_EQ(int(Heard().size()), c.steps) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Walks, WalkTest, ::testing::ValuesIn(kWalks));

TEST_F(FootstepsTest, RunningStepsComeTwiceAsOften) {
  Ground();
  Character({0, 0, 0});
  Seconds(0.5f);
  input.SetAxis("Vertical", 1);
  Seconds(3);  // into the rhythm of the walk
  audio.ClearHistory();
  Seconds(5);
  const auto walking = audio.History();
  input.QueueKeyDown(engine::Key::LeftShift);
  Seconds(1);
  audio.ClearHistory();
  Seconds(5);
  const auto running = audio.History();
  ASSERT_GE(walking.size(), 3u);
  ASSERT_GE(running.size(), 3u);
  const double walkInterval = (walking.back().time - walking.front().time) / double(walking.size() - 1);
  const double runInterval = (running.back().time - running.front().time) / double(running.size() - 1);
  EXPECT_NEAR(walkInterval, 1 / 1.8, 0.02);
  EXPECT_NEAR(runInterval, walkInterval / 2, 0.02);
}

TEST_F(FootstepsTest, NoStepsInTheAir) {
  // Nothing under it: it falls the whole time, pushing forward.
  FirstPersonController& walker = Character({0, 100, 0});
  input.SetAxis("Vertical", 1);
  Seconds(3);
  EXPECT_FALSE(walker.IsGrounded());
  EXPECT_LT(walker.GetTransform().Position().y, 90);
  EXPECT_TRUE(Heard().empty());
}

}  // namespace
}  // namespace packages
