// The minimap: a car on a few roads, the view's picture read back pixel by pixel. The view is
// 256 m across in 128 pixels, so 2 m to a pixel and the car at the picture's centre (64, 64).
#include "packages/minimap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/texture.h"
#include "engine/core/transform.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"

namespace packages {
namespace {

using engine::Vec2;
using engine::Vec3;
using Road = MiniMapView::Road;

struct Px {
  int r, g, b, a;
};

class MiniMapTest : public ::testing::Test {
 protected:
  MiniMapTest() {
    engine::log::SetStderrEnabled(false);
    car = &scene.CreateObject("Car");
    engine::GameObject& view = scene.CreateObject("MiniMapView");
    map = &view.AddComponent<MiniMapView>();
    image = &view.AddComponent<engine::ui::RawImage>();
    map->metresAcross = 256;
    map->pixels = 128;
    map->SetTarget(car);
  }
  ~MiniMapTest() override { engine::log::SetStderrEnabled(true); }

  // Puts the car at world (x, z) facing `heading` degrees clockwise from north, and lets the
  // view catch up (a frame longer than its redraw interval).
  void Drive(float x, float z, float heading = 0) {
    car->GetTransform().SetPosition(Vec3(x, 0, z));
    car->GetTransform().SetEulerAngles(Vec3(0, heading, 0));
    scene.RunFrame(0.25f);
  }
  const engine::Texture& Picture() const {
    EXPECT_TRUE(image->texture) << "the view drew nothing";
    return *image->texture;
  }
  Px At(int x, int y) const {
    const engine::Texture& t = Picture();
    const std::uint8_t* p = &t.rgba[(std::size_t(y) * t.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static bool IsRoad(Px p) { return p.r > 120 && p.g > 120 && p.b > 120; }
  static bool IsArrow(Px p) { return p.r > 200 && p.g > 140 && p.b < 110; }
  static bool IsWater(Px p) { return p.b > p.r + 40; }
  // Columns of one row where a road shows, as the middle of the run of road pixels.
  std::vector<float> RoadsInRow(int y) const {
    std::vector<float> middles;
    int start = -1;
    for (int x = 0; x <= 128; ++x) {
      const bool road = x < 128 && IsRoad(At(x, y));
      if (road && start < 0) start = x;
      if (!road && start >= 0) middles.push_back((start + x - 1) / 2.0f), start = -1;
    }
    return middles;
  }
  // The roads of row y show at these columns (to a pixel).
  void ExpectRoads(int y, const std::vector<float>& columns) const {
    const std::vector<float> roads = RoadsInRow(y);
    ASSERT_EQ(roads.size(), columns.size()) << "roads in row " << y;
    for (std::size_t i = 0; i < roads.size(); ++i)
      EXPECT_NEAR(roads[i], columns[i], 1.0f) << "row " << y;
  }

  engine::Scene scene;
  engine::GameObject* car = nullptr;
  MiniMapView* map = nullptr;
  engine::ui::RawImage* image = nullptr;
};

// A road running north-south through x = 0 and one through x = 100 (14 m wide).
std::vector<Road> TwoNorthSouthRoads() {
  return {{{0, -600}, {0, 600}, 14}, {{100, -600}, {100, 600}, 14}};
}

TEST_F(MiniMapTest, RoadsShowWhereTheyAreAroundTheCarAtTheMapsScale) {
  struct Case {
    const char* what;
    Vec2 car;
    float heading;
    bool headingUp;
    std::vector<float> columns;  // where the two roads show in a row above the arrow
  };
  // Column 64 is the car's; 100 m is 50 pixels. The car's heading turns the map only when it
  // is heading-up (facing south, east lies to the left).
  const std::vector<Case> cases = {
      {"on the road, north-up", {0, 0}, 0, false, {64, 114}},
      {"facing south, north-up", {0, 0}, 180, false, {64, 114}},
      {"40 m east of the first road", {40, 30}, 0, false, {44, 94}},
      {"facing north, heading-up", {0, 0}, 0, true, {64, 114}},
      {"facing south, heading-up", {0, 0}, 180, true, {14, 64}},
  };
  map->SetRoads(TwoNorthSouthRoads());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->headingUp = c.headingUp;
    Drive(c.car.x, c.car.y, c.heading);
    for (int y : {30, 100}) ExpectRoads(y, c.columns);
  }
}

TEST_F(MiniMapTest, AnEastWestRoadTurnsWithAHeadingUpMap) {
  map->SetRoads({{{-600, 100}, {600, 100}, 14}});  // 100 m north of the car
  map->headingUp = true;
  Drive(0, 0, 90);  // facing east: north is to the left
  ExpectRoads(30, {14});
  ExpectRoads(100, {14});
  map->headingUp = false;
  Drive(0, 0, 90);
  ExpectRoads(30, {});  // north-up, the road runs across the picture 50 pixels above the car
  for (int x : {10, 40, 90, 120}) EXPECT_TRUE(IsRoad(At(x, 14))) << x;
}

TEST_F(MiniMapTest, WhereThereIsNoRoadTheLandIsPlainAndWaterIsWater) {
  MiniMapView::Area sea{{{-2000, 80}, {2000, 80}, {2000, 2000}, {-2000, 2000}},
                        MiniMapView::AreaKind::Water};
  map->SetRoads({{{0, -600}, {0, 600}, 14}}, {sea});
  Drive(0, 0);
  // The sea starts 80 m north, above row 24; the road runs on over it.
  const Px land = At(110, 100);
  EXPECT_FALSE(IsRoad(land));
  EXPECT_FALSE(IsWater(land));
  EXPECT_TRUE(IsWater(At(110, 10)));
  EXPECT_TRUE(IsRoad(At(64, 20)));
  for (int y : {30, 50, 90, 120})
    for (int x = 0; x < 128; ++x) {
      if (std::abs(x - 64) <= 6) continue;  // the road and its edge
      const Px p = At(x, y);
      EXPECT_TRUE(p.r == land.r && p.g == land.g && p.b == land.b) << x << ", " << y;
    }
}

TEST_F(MiniMapTest, TheArrowPointsAlongTheHeading) {
  struct Case {
    float heading;
    bool headingUp;
    float screenAngle;  // where the arrow points in the picture, clockwise from up
  };
  const std::vector<Case> cases = {{0, false, 0},     {90, false, 90},   {180, false, 180},
                                   {225, false, 225}, {300, false, 300}, {90, true, 0},
                                   {225, true, 0}};
  map->SetRoads({});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.heading) + (c.headingUp ? " heading-up" : " north-up"));
    map->headingUp = c.headingUp;
    Drive(0, 0, c.heading);
    const float a = c.screenAngle / 57.2957795f;
    const Vec2 ahead(std::sin(a), -std::cos(a));
    const Vec2 tip = Vec2(64, 64) + ahead * 6.0f, tail = Vec2(64, 64) - ahead * 6.5f;
    EXPECT_TRUE(IsArrow(At(int(tip.x), int(tip.y)))) << "ahead of the centre";
    EXPECT_FALSE(IsArrow(At(int(tail.x), int(tail.y)))) << "the notch behind the centre";
  }
}

TEST_F(MiniMapTest, RoadsFarOutsideTheMapNeitherBreakItNorSpillOutOfIt) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  map->SetRoads({
      {{0, -600}, {0, 600}, 14},
      {{1e7f, 1e7f}, {1e7f + 50, 1e7f}, 14},  // a stray road thousands of km away
      {{-3e38f, 0}, {3e38f, 0}, 14},          // across the whole world, through the city
      {{nan, 0}, {0, 0}, 14},
      {{0, 0}, {inf, 5}, 14},
      {{5, 5}, {5, 5}, -3},  // no length, no width
  });
  EXPECT_EQ(map->MapMetresPerPixel(), 2.0f) << "the stray road does not blur the city";
  EXPECT_LE(map->MapBytes(), 4u << 20);
  Drive(0, 0);
  ExpectRoads(30, {64});
  // The road across the world is drawn where it crosses the map, through the car.
  for (int x : {0, 20, 40, 90, 110, 127}) EXPECT_TRUE(IsRoad(At(x, 64))) << x;

  for (Vec2 far : {Vec2(1e7f, 1e7f), Vec2(-1e30f, 3e30f)}) {
    Drive(far.x, far.y);  // off the map: its border carries on
    EXPECT_EQ(Picture().width, 128);
    EXPECT_EQ(Picture().rgba.size(), 128u * 128 * 4);
    EXPECT_FALSE(IsRoad(At(5, 5)));
  }
}

TEST_F(MiniMapTest, WithoutATrackedObjectThePictureStaysAsItWas) {
  map->SetRoads(TwoNorthSouthRoads());
  for (const char* how : {"target cleared", "target destroyed"}) {
    SCOPED_TRACE(how);
    map->SetTarget(car);
    Drive(0, 0, 30);
    const std::vector<std::uint8_t> before = Picture().rgba;
    const std::uint64_t version = Picture().version;
    const std::string name = how;
    if (name == "target cleared") {
      map->SetTarget(nullptr);
    } else {
      scene.Destroy(*car);
      scene.RunFrame(0.25f);
      car = &scene.CreateObject("Car");  // a new car, not tracked
    }
    Drive(50, 50, 120);
    EXPECT_EQ(Picture().rgba, before);
    EXPECT_EQ(Picture().version, version);
  }
}

TEST_F(MiniMapTest, ThePictureChangesOnlyWhenTheViewMoves) {
  map->SetRoads(TwoNorthSouthRoads());
  Drive(0, 0);
  const engine::Texture* picture = image->texture.get();
  const std::uint64_t first = picture->version;
  Drive(0, 0);
  Drive(0.3f, 0);  // less than a pixel
  EXPECT_EQ(picture->version, first) << "standing still needs no new upload";
  Drive(10, 0);
  EXPECT_GT(picture->version, first);
  EXPECT_EQ(image->texture.get(), picture) << "one texture, changed in place";
  ExpectRoads(30, {59, 109});
}

TEST_F(MiniMapTest, ACityOfFourHundredRoadsFitsInAFewMegabytes) {
  // A 1.2 km grid: 21 streets each way, each cut into blocks of 60 m.
  std::vector<Road> roads;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j < 20; ++j) {
      const float a = -600 + 60.0f * i, b = -600 + 60.0f * j;
      roads.push_back({{a, b}, {a, b + 60}, 10});
      roads.push_back({{b, a}, {b + 60, a}, 10});
    }
  map->SetRoads(roads);
  EXPECT_EQ(map->MapMetresPerPixel(), 2.0f);
  EXPECT_LE(map->MapBytes(), 4u << 20);
  Drive(600, 600);                // the north-east corner
  ExpectRoads(30, {});            // north of the city
  ExpectRoads(100, {4, 34, 64});  // the last three streets, 60 m apart
  EXPECT_TRUE(IsRoad(At(40, 64))) << "the street west of the corner";
  EXPECT_FALSE(IsRoad(At(90, 64))) << "nothing east of the city";
}

}  // namespace
}  // namespace packages
