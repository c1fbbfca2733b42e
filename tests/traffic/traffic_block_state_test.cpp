// What blocks a stretch of a lane: a slot strictly inside it, reported as the player's block when
// that slot is held up by the player; a slot at either end of it, the vehicle's own place
// included, does not. The map is in movement_fixture.h.
#include <gtest/gtest.h>

#include "tests/traffic/movement_fixture.h"

namespace traffic::testing {
namespace {

TEST_F(Movement, OnlyASlotStrictlyInsideTheStretchBlocksIt) {
  const struct {
    const char* what;
    float from, to;
    BlockageType itsReason;
    bool onLane, stopForOffRoadCars;
    BlockageType expected;
  } cases[] = {
      {"inside", 0.4f, 0.6f, BlockageType::None, true, true, BlockageType::AI},
      {"inside, held up by the player", 0.4f, 0.6f, BlockageType::Player, true, true,
       BlockageType::Player},
      {"inside, held up by traffic", 0.4f, 0.6f, BlockageType::AI, true, true, BlockageType::AI},
      // The vehicle's own place, or that of another at exactly its progress.
      {"at the start", 0.5f, 0.6f, BlockageType::None, true, true, BlockageType::None},
      {"at the end", 0.4f, 0.5f, BlockageType::None, true, true, BlockageType::None},
      {"behind", 0.6f, 0.7f, BlockageType::None, true, true, BlockageType::None},
      {"off its lane, waited for", 0.4f, 0.6f, BlockageType::None, false, true,
       BlockageType::AI},
      {"off its lane, ignored", 0.4f, 0.6f, BlockageType::None, false, false,
       BlockageType::None},
  };
  const int id = Put(4, 0, 0.5f);
  for (const auto& c : cases) {
    Find(id).slot->LastBlockageReason = c.itsReason;
    manager->GetCarData()[std::size_t(id)].IsOnRoad = c.onLane;
    manager->StopForOffRoadCars = c.stopForOffRoadCars;
    EXPECT_EQ(manager->GetTrafficBlockState(LaneOf(4, 0), c.from, c.to), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace traffic::testing
