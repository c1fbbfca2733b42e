// The minimap's mission layer: its marker stands where the objective lies on the map, at the
// map's rim while the objective is farther than the map shows, and follows the AI car once the
// player has reached it.
#include <gtest/gtest.h>

#include "mission_fixture.h"
#include "missions/mission_map_marker.h"
#include "packages/minimap.h"

namespace missions::testing {
namespace {

class MissionMapMarkerTest : public MissionFixture {
 protected:
  MissionMapMarker& Layer() {
    return *h->MiniMap->Child(1).GetComponent<MissionMapMarker>();
  }
  // UI units per metre of the scene's minimap.
  float Scale() {
    const auto* map = h->MiniMap->Child(0).GetComponent<packages::MiniMapView>();
    return h->MiniMap->GetComponent<engine::ui::UiRect>()->size.x / map->metresAcross;
  }
  void PutPlayer(engine::Vec3 at) {
    h->Player->GetTransform().SetPosition(at);
    Frame();
  }
};

TEST_F(MissionMapMarkerTest, TheMarkerPointsAtTheStartPointAndWaitsAtTheRimWhenItIsFar) {
  Launch({.kind = 0});
  h->ShowMiniMap();
  const engine::Vec3 start = Place() + engine::Vec3(0, 0, 50);  // the fixture's start point

  PutPlayer(start + engine::Vec3(-20, 0, -10));  // 20 m west, 10 m south of it
  EXPECT_FALSE(Layer().AtRim());
  EXPECT_NEAR(Layer().MarkerOffset().x, 20 * Scale(), 1e-3f);
  EXPECT_NEAR(Layer().MarkerOffset().y, 10 * Scale(), 1e-3f) << "north is up";

  PutPlayer(start + engine::Vec3(-400, 0, -100));
  EXPECT_TRUE(Layer().AtRim());
  const engine::Vec2 rim = Layer().MarkerOffset();
  EXPECT_NEAR(rim.x / rim.y, 4, 1e-3f) << "on the rim in the objective's direction";
  EXPECT_LT(std::max(std::abs(rim.x), std::abs(rim.y)),
            h->MiniMap->GetComponent<engine::ui::UiRect>()->size.x / 2);

  PutPlayer(start);
  EXPECT_NEAR(glm::length(Layer().MarkerOffset()), 0, 1e-3f);
}

TEST_F(MissionMapMarkerTest, AfterArrivalTheMarkerFollowsTheAiCar) {
  Launch({.kind = 6});
  h->ShowMiniMap();
  PutPlayer(Place());
  DriveTo(Place());  // arrives: the readout goes to the car
  MissionChild(0).GetTransform().SetPosition(h->Player->GetTransform().Position() +
                                             engine::Vec3(30, 0, 0));
  Frames(2);
  EXPECT_NEAR(Layer().MarkerOffset().x, 30 * Scale(), 0.5f);
}

}  // namespace
}  // namespace missions::testing
