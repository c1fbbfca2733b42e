// A knocked car that stands in its own lane takes its place there: once the wait after the knock
// is over, a car in its lane facing its way has its slot moved to where it stands and is back on
// the lane; one that has gone on along its lane has its place moved up beside it; another car's
// place is never taken. The map is in movement_fixture.h (road 4: (0,0,220) to (0,0,520)).
#include <gtest/gtest.h>

#include "engine/physics/rigidbody.h"
#include "tests/traffic/movement_fixture.h"

namespace traffic::testing {
namespace {

TEST_F(Movement, AKnockedCarStandingInItsLaneTakesItsPlaceThere) {
  const struct {
    const char* what;
    Vec3 at;  // where the knocked car comes to stand
    float yaw;
    bool otherCarThere;
    bool rejoined;
    float placeZ;  // where its slot is afterwards
  } cases[] = {
      {"ahead in its lane, facing its way", {0.5f, 0, 340}, 10, false, true, 340},
      {"behind its place, the lane free there", {-0.5f, 0, 290}, -10, false, true, 290},
      {"ahead, well beside its lane: its place moves up", {6, 0, 340}, 0, false, false, 340},
      {"ahead where another car has its place", {0.5f, 0, 340}, 0, true, false, 310},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
    const int id = Put(4, 0, 0.3f, 0.0f);  // its place, standing: z = 310
    const int other = c.otherCarThere ? Put(4, 0, (c.at.z - 220) / 300, 0.0f) : -1;
    player->GetTransform().SetPosition({20, 0, 320});
    scene.RunFrame(kStep);
    VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
    ASSERT_LT(Find(id).slot->CalculationMode, 2);
    if (other >= 0) {
      // Knocked out too, far from its lane: its place stays where the knocked car stands.
      VehicleTrafficData& holder = manager->GetCarData()[std::size_t(other)];
      holder.CarHandler->DetachVehicleFromRails();
      holder.VehicleBody->SetUseGravity(false);
      holder.VehicleObj->GetTransform().SetPosition({60, 0, 340});
    }

    car.CarHandler->DetachVehicleFromRails();
    ASSERT_FALSE(car.IsOnRoad);
    // No floor and no wheels here: it floats where it is put.
    engine::Rigidbody& body = *car.VehicleBody;
    body.SetUseGravity(false);
    body.SetVelocity(engine::Vec3Zero());
    car.VehicleObj->GetTransform().SetPosition(c.at);
    car.VehicleObj->GetTransform().SetEulerAngles({0, c.yaw, 0});

    for (int frame = 0; frame < 100; ++frame) {
      scene.RunFrame(kStep);
      EXPECT_FALSE(car.IsOnRoad) << "not before the wait after the knock, frame " << frame;
    }
    for (int frame = 0; frame < 100 && !car.IsOnRoad; ++frame) scene.RunFrame(kStep);
    EXPECT_EQ(car.IsOnRoad, c.rejoined);
    EXPECT_NEAR(Find(id).slot->VehicleProgress, (c.placeZ - 220) / 300, 0.01f);
    if (c.rejoined) {
      scene.RunFrame(kStep);
      const Vec3 now = car.VehicleObj->GetTransform().Position();
      EXPECT_LT(glm::distance(Vec3(now.x, 0, now.z), Vec3(0, 0, c.at.z)), 1.0f)
          << "placed where it stood, not back at its old place";
    }
    if (other >= 0) {
      EXPECT_NEAR(Find(other).slot->VehicleProgress, (c.at.z - 220) / 300, 0.005f);
    }
    ExpectRecordsConsistent();
  }
}

}  // namespace
}  // namespace traffic::testing
