/*
 * Runs an effect with a child under SelfDestroy in a bare scene, frame by frame, and checks when
 * both disappear. A case with a real delay must still be there shortly before its time and gone
 * shortly after it; zero, negative and NaN delays must be gone once the first frame ends.
 */
#include "missions/self_destroy.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/scene/scene.h"

namespace missions {
namespace {

constexpr float kFrame = 1.0f / 60;

struct LifeCase {
  const char* name;
  float timeToDestroy;
  double stillThereAt;  // seconds after the first frame; < 0: gone at the end of that frame
  double goneBy;
};

class SelfDestroyTest : public ::testing::TestWithParam<LifeCase> {
 protected:
  void Seconds(double s) {
    // Half a frame is added because the float frame is slightly longer than 1/60: 0.2 seconds come
    // to just under 12 frames, which int alone would cut to 11.
    for (int i = 0, n = int(s / kFrame + 0.5); i < n; ++i) scene.RunFrame(kFrame);
  }
  engine::Scene scene;
};

TEST_P(SelfDestroyTest, TheEffectIsRemovedItsTimeAfterItStarts) {
  const LifeCase& c = GetParam();
  engine::GameObject& effect = scene.CreateObject("Effect");
  scene.CreateObject("Smoke", &effect);
  effect.AddComponent<SelfDestroy>().TimeToDestroy = c.timeToDestroy;
  engine::ObjectRef ref(&effect);
  scene.RunFrame(kFrame);  // starts, and the frame ends
  if (c.stillThereAt < 0) {
    EXPECT_FALSE(ref) << "a time that cannot be waited removes at the end of the first frame";
    return;
  }
  Seconds(c.stillThereAt);
  EXPECT_TRUE(ref) << "removed too early";
  Seconds(c.goneBy - c.stillThereAt);
  EXPECT_FALSE(ref) << "still there";
  EXPECT_EQ(scene.FindByName("Smoke"), nullptr) << "its children go with it";
}

INSTANTIATE_TEST_SUITE_P(
    Times, SelfDestroyTest,
    ::testing::Values(LifeCase{"TwoSeconds", 2, 1.9, 2.1}, LifeCase{"Fractional", 0.25f, 0.2, 0.3},
                      LifeCase{"Zero", 0, -1, 0}, LifeCase{"Negative", -3, -1, 0},
                      LifeCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace missions
