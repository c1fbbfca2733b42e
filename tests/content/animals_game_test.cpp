// How the game scene releases birds and dolphins. (Apart from animals_test.cpp: the animation
// header and the input header both name an engine::Key.)
#include <gtest/gtest.h>

#include <algorithm>

#include "../game/ride_fixture.h"
#include "content/animals.h"
#include "missions/bird.h"

namespace content {
namespace {

using engine::GameObject;
using engine::Vec3;

// Released dolphins are counted by object name, so the count covers whatever is called "Dolphin"
// in the scene at that moment.
class AnimalsInTheGame : public game::testing::RideFixture {
 protected:
  int Dolphins() { return int(scene->FindAllByName("Dolphin").size()); }
  void PlayerAt(Vec3 p) { h->Player->GetTransform().SetPosition(p); }
  Vec3 Stretch() { return Object("World/Dolphins").GetTransform().Position(); }
};

TEST_F(AnimalsInTheGame, TheBirdMissionsBirdsComeFromBesideTheGoalAndFlyToIt) {
  StartRide(kCar);
  ASSERT_NE(h->BirdTemplate, nullptr);
  const Vec3 goal = PositionOf(h->PositionForBird);
  GameObject& b = scene->Instantiate(*h->BirdTemplate);
  // Checked before any frame has run, so the release position must already hold when Instantiate
  // returns.
  const Vec3 release = goal + kBirdReleaseOffset;
  EXPECT_EQ(b.GetTransform().Position(), release);
  Frame();
  auto* animal = b.GetComponent<missions::bird>();
  ASSERT_NE(animal, nullptr);
  EXPECT_EQ(animal->TargetPosition, goal);
  // The bird heads for the goal plus its own RandomPos, so the aim is taken from this instance,
  // after its first frame.
  const Vec3 aim = goal + animal->RandomPos;
  const Vec3 from = b.GetTransform().Position();
  Seconds(1);
  // One second closes the gap by 30 units, which holds only while the bird starts more than 30
  // from its aim.
  EXPECT_NEAR(glm::distance(b.GetTransform().Position(), aim), glm::distance(from, aim) - 30,
              1e-2f);
}

TEST_F(AnimalsInTheGame, DolphinsLeapOnlyWhileThePlayerIsNearTheirStretch) {
  StartRide(kCar);
  EXPECT_EQ(Stretch(), Vec3(1090, 279, 1185));
  PlayerAt(Stretch() + Vec3(0, 1, -320));
  Seconds(10);
  EXPECT_EQ(Dolphins(), 0) << "nothing is released far from the sea";

  PlayerAt(Stretch() + Vec3(0, 1, -90));  // on the promenade
  int most = 0;
  // Sixty steps of 0.25 s watch 15 s and keep the peak. With releases at 0, 3 and 6 s, the first
  // is gone at 4 s, so two overlap at most.
  for (int i = 0; i < 60; ++i) {
    Seconds(0.25);
    most = std::max(most, Dolphins());
  }
  EXPECT_GE(most, 1);
  EXPECT_LE(most, 2) << "each goes after 4 s, one comes every 3 s";
  PlayerAt(Stretch() + Vec3(0, 1, -320));
  // Five seconds outlast the 4 s a dolphin stays, so even one released just before the player left
  // is gone.
  Seconds(5);
  EXPECT_EQ(Dolphins(), 0);
}

}  // namespace
}  // namespace content
