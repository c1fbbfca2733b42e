// Ground alignment of on-lane vehicles: rays onto the road layer within the frame's budget,
// the smoothed height and tilt on a sloped road, and the settings that limit or switch off
// the rays. The map is in movement_fixture.h (roads 7 and 8).
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "tests/traffic/movement_fixture.h"

namespace traffic::testing {
namespace {

TEST_F(Movement, AVehicleWhoseRaysNeverFindTheRoadKeepsToTheLaneHeightUpright) {
  // Nothing under road 8 for the rays to hit: no ground is known to blend towards.
  const int id = Put(8, 0, 0.3f);
  player->GetTransform().SetPosition({3010, 50, 35});
  for (int frame = 0; frame < 30; ++frame) scene.RunFrame(kStep);
  const VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  ASSERT_EQ(Find(id).slot->CalculationMode, 0);
  EXPECT_GT(car.TimeSinceLastValidRaycast, 0.0f);
  EXPECT_EQ(car.LastTargetPosition.y, 50.0f);
  EXPECT_LT(engine::Angle(car.VehicleObj->GetTransform().Up(), engine::Vec3Up()), 0.01f);
}

class GroundAlignment : public Movement {
 protected:
  GroundAlignment() {
    // A ramp rising 5 degrees towards +z under road 7, on its own layer: 0.5 m up at the lane
    // start, below the ground rays' start (10 m above the lane) all along it.
    GameObject& ramp = scene.CreateObject("Ramp");
    ramp.SetLayer(kRampLayer);
    ramp.GetTransform().SetPosition(kRampCentre);
    ramp.GetTransform().SetRotation(engine::QuatFromEuler({-5, 0, 0}));
    ramp.AddComponent<engine::BoxCollider>().SetSize({40, 2, 300});
    normal = ramp.GetTransform().Up();
    top = kRampCentre + normal;  // half the thickness up
    manager->RoadLayer = engine::LayerMask::Of(kRampLayer);
    physics.SyncTransforms();
  }
  float SurfaceAt(Vec3 p) const {
    return top.y - (normal.x * (p.x - top.x) + normal.z * (p.z - top.z)) / normal.y;
  }
  static constexpr int kRampLayer = 9;
  static constexpr Vec3 kRampCentre{2000, 3.87f, 50};
  Vec3 normal, top;
};

TEST_F(GroundAlignment, NearVehiclesRideTheSlopedRoadWithinTheRayBudget) {
  std::vector<int> ids;
  for (float p : {0.05f, 0.2f, 0.35f, 0.5f, 0.65f}) ids.push_back(Put(7, 0, p));
  player->GetTransform().SetPosition({2015, 0, 40});
  const int frames = 90;
  int rays = 0;
  for (int frame = 0; frame < frames; ++frame) {
    scene.RunFrame(kStep);
    rays += manager->RaycastsCast();
    EXPECT_LE(manager->RaycastsCast(), int(ids.size()));
  }
  int moving = 0;
  for (int id : ids) {
    const AIVehicleLaneData& slot = *Find(id).slot;
    ASSERT_LT(slot.CalculationMode, 3);
    if (slot.VehicleSpeed <= 0) continue;  // stopped vehicles are not re-aligned
    ++moving;
    const VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
    const Vec3 target = car.LastTargetPosition;
    EXPECT_GT(target.y, 1.0f) << "on the ramp, above the lane's own height";
    EXPECT_NEAR(target.y, SurfaceAt(target), 0.5f) << "vehicle " << id;
    EXPECT_LT(engine::Angle(car.VehicleObj->GetTransform().Up(), normal), 0.5f);
    EXPECT_LE(car.TimeSinceLastValidRaycast, 7 * kStep);
    EXPECT_LT(glm::distance(car.VehicleBody->GetTransform().Position(), target), 0.5f);
  }
  EXPECT_GT(moving, 0);
  // No vehicle is probed at every step: the near ones about every other step, the others less.
  EXPECT_LE(rays, frames * int(ids.size()) / 2 + int(ids.size()));
  EXPECT_GT(rays, frames / 2);
}

TEST_F(GroundAlignment, RaysCanBeSwitchedOffOrLimitedToLevelOfDetailChanges) {
  const struct {
    const char* what;
    bool never, onlyWhenActivated;
    bool followsRamp;
  } cases[] = {
      {"never: the lane's own height", true, false, false},
      {"only at the change into the detailed modes", false, true, false},
      {"budgeted rays", false, false, true},
  };
  for (const auto& c : cases) {
    Clear();
    manager->NeverRaycast = c.never;
    manager->OnlyRaycastWhenActivated = c.onlyWhenActivated;
    const int id = Put(7, 0, 0.3f);
    player->GetTransform().SetPosition({2015, 0, 40});
    for (int frame = 0; frame < 60; ++frame) scene.RunFrame(kStep);
    const VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
    const Vec3 target = car.LastTargetPosition;
    if (c.never) {
      EXPECT_EQ(target.y, 0.0f) << c.what;
      EXPECT_LT(engine::Angle(car.VehicleObj->GetTransform().Up(), engine::Vec3Up()), 0.01f);
    } else if (!c.followsRamp) {
      // The height of the one ray at the mode change, where the vehicle then stood.
      EXPECT_EQ(target.y, car.RaycastYPoint) << c.what;
      EXPECT_GT(SurfaceAt(target) - target.y, 0.8f) << c.what << ": it has driven up since";
    } else {
      EXPECT_NEAR(target.y, SurfaceAt(target), 0.5f) << c.what;
    }
  }
}


}  // namespace
}  // namespace traffic::testing
