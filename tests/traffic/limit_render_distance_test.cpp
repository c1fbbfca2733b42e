// Per-layer drawing distances set once from the list on a camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/graphics/camera.h"
#include "engine/physics/layers.h"
#include "engine/scene/scene.h"
#include "traffic/limit_render_distance.h"

namespace traffic {
namespace {

using engine::Camera;
using engine::GameObject;

// Gives two layers a name for the length of one test, since the limits refer to layers by name,
// and captures the log so that tests can check what was or wasn't reported.
class LimitRenderDistanceTest : public ::testing::Test {
 protected:
  LimitRenderDistanceTest() {
    engine::log::SetStderrEnabled(false);
    engine::LayerNames::SetLayerName(kProps, "Props");
    engine::LayerNames::SetLayerName(kCars, "Cars");
  }
  ~LimitRenderDistanceTest() override {
    // The names are set through static calls, not on the scene, so they would outlast this fixture
    // and reach later tests if they weren't reset here.
    engine::LayerNames::SetLayerName(kProps, "");
    engine::LayerNames::SetLayerName(kCars, "");
    engine::log::SetStderrEnabled(true);
  }

  // A camera object with the limits, woken as the scene assembly would wake it.
  Camera& LimitedCamera(std::vector<LayerRenderLimitData> limits) {
    // The list is assigned after AddComponent, so the component must not wake before EndLoad;
    // otherwise it would apply a list that is still empty.
    scene.BeginLoad();
    GameObject& o = scene.CreateObject("Camera");
    Camera& camera = o.AddComponent<Camera>();
    o.AddComponent<LimitRenderDistance>().RenderLimitData = std::move(limits);
    scene.EndLoad();
    return camera;
  }

  static constexpr int kProps = 20, kCars = 21;
  // Declared before the scene and so destroyed after it: the capture is still in place while the
  // scene is torn down.
  engine::CaptureLog log;
  engine::Scene scene;
};

TEST_F(LimitRenderDistanceTest, EachNamedLayerGetsTheLastDistanceGivenForIt) {
  struct Case {
    const char* what;
    std::vector<LayerRenderLimitData> limits;
    float props, cars, road;  // expected distances; 0 is the far plane
  } cases[] = {
      {"nothing listed", {}, 0, 0, 0},
      {"one layer", {{"Props", 260}}, 260, 0, 0},
      {"two layers", {{"Props", 260}, {"Cars", 150}}, 260, 150, 0},
      {"a later entry wins", {{"Props", 260}, {"Cars", 150}, {"Props", 90}}, 90, 150, 0},
      {"the default distance", {{"Cars"}}, 0, 200, 0},
      {"a built-in layer by name", {{"Default", 500}}, 0, 0, 0},
  };
  // Every case adds another camera to the same scene, so a distance must stay with its own camera:
  // Props is 90 in the fourth case and 0 again in the fifth.
  for (Case& c : cases) {
    Camera& camera = LimitedCamera(c.limits);
    EXPECT_EQ(camera.layerCullDistances[kProps], c.props) << c.what;
    EXPECT_EQ(camera.layerCullDistances[kCars], c.cars) << c.what;
    EXPECT_EQ(camera.layerCullDistances[8], c.road) << c.what << ": never named";
    EXPECT_EQ(camera.CullDistance(8), camera.farClipPlane) << c.what;
  }
  // The table's last case only shows that "Default" leaves the other layers alone; this checks
  // that layer 0 itself receives the 500.
  EXPECT_EQ(LimitedCamera({{"Default", 500}}).layerCullDistances[0], 500);
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(LimitRenderDistanceTest, ANameThatIsNoLayerIsSkippedAndTheRestStillApply) {
  // The unknown names stand between two good ones, so the 150 for Cars shows that the list is
  // still followed after a miss.
  Camera& camera = LimitedCamera({{"Props", 260}, {"Trafic", 120}, {"", 80}, {"Cars", 150}});
  EXPECT_EQ(camera.layerCullDistances[kProps], 260);
  EXPECT_EQ(camera.layerCullDistances[kCars], 150);
  int limited = 0;
  // Each comparison adds 0 or 1, so this counts the layers with a distance set: Props and Cars
  // make 2.
  for (float d : camera.layerCullDistances) limited += d != 0;
  EXPECT_EQ(limited, 2) << "nothing written for the unknown names";
  EXPECT_TRUE(log.Contains("LimitRenderDistance: no layer named 'Trafic' on 'Camera'"));
  EXPECT_TRUE(log.Contains("LimitRenderDistance: no layer named '' on 'Camera'"));
}

TEST_F(LimitRenderDistanceTest, WithoutACameraItSaysSoAndDoesNothing) {
  scene.BeginLoad();
  GameObject& o = scene.CreateObject("NotACamera");
  auto& limits = o.AddComponent<LimitRenderDistance>();
  limits.RenderLimitData = {{"Props", 260}};
  scene.EndLoad();
  EXPECT_EQ(log.Count("LimitRenderDistance was not attached to a camera!"), 1);
  EXPECT_FALSE(limits.SelfCamera);
  scene.RunFrame(1.0f / 60);  // and nothing goes wrong afterwards
}

TEST_F(LimitRenderDistanceTest, TheDistancesAreSetOnceWhenTheCameraWakes) {
  Camera& camera = LimitedCamera({{"Props", 260}});
  auto& limits = *camera.Object().GetComponent<LimitRenderDistance>();
  EXPECT_EQ(limits.SelfCamera.Get(), &camera);
  // If waking again or running a frame reapplied the list, both layers would read 10 below instead
  // of 260 and 0.
  limits.RenderLimitData = {{"Props", 10}, {"Cars", 10}};
  camera.Object().SetActive(false);
  camera.Object().SetActive(true);
  scene.RunFrame(1.0f / 60);
  EXPECT_EQ(camera.layerCullDistances[kProps], 260);
  EXPECT_EQ(camera.layerCullDistances[kCars], 0);
}

}  // namespace
}  // namespace traffic
