/*
 * Checks which objects a camera's view collects, with what transforms and lighting, and when
 * objects learn that they entered or left view. SceneCuller::Collect fills a RenderList for one
 * camera and notes what that camera saw; DeliverVisibilityEvents then runs the reactions, which
 * the tests read from a shared journal of strings. Entering is reported at the first delivery, but
 * leaving only in a later frame, once the cameras of the earlier frame have had their say.
 * Visibility tests therefore advance the frame before drawing, which DrawFrame does.
 */
#include <algorithm>

#include "engine/graphics/light.h"
#include "engine/graphics/particle_system.h"
#include "engine/graphics/render_settings.h"
#include "engine/graphics/scene_culler.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace engine::testing {
namespace {

TEST(Frustum, KeepsBoxesThatReachIntoTheView) {
  // At the origin looking along +Z, 60 degrees high, square, 0.3 to 100 m.
  const Frustum f = Frustum::Perspective(Vec3(0.0f), QuatIdentity(), 60, 1, 0.3f, 100);
  struct Case {
    const char* what;
    Vec3 centre;
    float half;
    bool inside;
  } cases[] = {
      {"ahead", {0, 0, 10}, 0.5f, true},
      {"behind", {0, 0, -10}, 0.5f, false},
      {"far off to the side", {50, 0, 10}, 0.5f, false},
      {"just past the right edge", {7, 0, 10}, 0.5f, false},
      {"poking in from the right", {6.2f, 0, 10}, 0.5f, true},
      {"above the top edge", {0, 8, 10}, 0.5f, false},
      {"beyond the far plane", {0, 0, 150}, 0.5f, false},
      {"across the far plane", {0, 0, 100}, 2, true},
      {"across the near plane", {0, 0, 0}, 1, true},
      {"round the camera", {0, 0, 0}, 500, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.Intersects(Bounds::FromCenterExtents(c.centre, Vec3(c.half))), c.inside) << c.what;
  // A default Bounds holds no point, so it must be rejected before its limits are treated as a
  // real box.
  EXPECT_FALSE(f.Intersects(Bounds{})) << "an empty box";
}

TEST(Bounds, ATurnedBoxStillHoldsItsCorners) {
  const Bounds local = Bounds::FromCenterExtents(Vec3(1, 0, 0), Vec3(1, 2, 3));
  // Turn, uneven scale and offset are combined so that transforming only the box's min and max
  // corners would not be enough.
  const Mat4 m = TrsMatrix(Vec3(10, 0, 0), QuatFromEuler(Vec3(30, 45, 10)), Vec3(2, 1, 1));
  const Bounds world = TransformBounds(m, local);
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose max or min for x, y and z, giving the eight corners: i = 5 is max
    // x, min y, max z.
    const Vec3 corner(i & 1 ? local.max.x : local.min.x, i & 2 ? local.max.y : local.min.y,
                      i & 4 ? local.max.z : local.min.z);
    const Vec3 p = Vec3(m * Vec4(corner, 1));
    // The distance is zero for a point inside the box; the small allowance covers rounding on its
    // faces.
    EXPECT_LT(world.DistanceTo(p), 1e-4f) << i;
  }
}

class SceneCullerTest : public GraphicsScene {
 protected:
  // Names are sorted so that expectations do not depend on the order of the render list. Reactions
  // are not delivered here, so tests using this leave the journal untouched.
  std::vector<std::string> Drawn(const Camera& camera, float aspect = 1) {
    culler.Collect(scene, camera, aspect, list);
    std::vector<std::string> names;
    for (const DrawItem& item : list.items) names.push_back(item.renderer->Object().Name());
    std::sort(names.begin(), names.end());
    return names;
  }
  void Draw(const Camera& camera) {
    culler.Collect(scene, camera, 1, list);
    culler.DeliverVisibilityEvents();
  }
  // One frame of the game that draws these cameras in this order.
  void DrawFrame(std::initializer_list<const Camera*> cameras) {
    // The frame advances once, before the cameras, so they count as drawn in the same frame.
    // Advancing between them would make the culler judge each camera's view separately.
    Frames(1);
    for (const Camera* c : cameras) Draw(*c);
  }

  SceneCuller culler;
  // Reused by successive calls, so its contents describe only the latest Collect.
  RenderList list;
  std::vector<std::string> journal;
};

using Names = std::vector<std::string>;

TEST_F(SceneCullerTest, DrawsWhatIsInViewAndWithinItsLayersDistance) {
  Camera& camera = MakeCamera(Vec3(0.0f));
  camera.farClipPlane = 100;
  // Layer 8 is cut at 50 while layer 0 runs on to the far plane, which is why two boxes at the
  // same depth of 60 fare differently.
  camera.layerCullDistances[8] = 50;
  MakeBox("ahead", Vec3(0, 0, 10));
  MakeBox("behind", Vec3(0, 0, -10));
  MakeBox("layer8 near", Vec3(0, 0, 40), 8);
  MakeBox("layer8 far", Vec3(0, 0, 60), 8);
  MakeBox("layer0 far", Vec3(0, 0, 60), 0);
  MakeBox("past the far plane", Vec3(0, 0, 150));
  GameObject& hidden = MakeBox("hidden", Vec3(0, 0, 12));
  hidden.SetActive(false);
  GameObject& off = MakeBox("disabled", Vec3(0, 0, 14));
  off.GetComponent<MeshRenderer>()->SetEnabled(false);
  MakeBox("no mesh", Vec3(0, 0, 16)).GetComponent<MeshRenderer>()->mesh = nullptr;

  EXPECT_EQ(Drawn(camera), (Names{"ahead", "layer0 far", "layer8 near"}));
  // Counts the boxes that were tested and rejected: behind, the far one on layer 8 and the one
  // past the far plane. The inactive, disabled and meshless ones are not candidates and are left
  // out.
  EXPECT_EQ(list.culled, 3);
}

TEST_F(SceneCullerTest, ImpossibleCameraSettingsStillGiveAView) {
  Camera& camera = MakeCamera(Vec3(0.0f));
  camera.nearClipPlane = -1;
  camera.farClipPlane = -5;
  camera.fieldOfView = 0;
  // The aspect of 0 is as unusable as the camera's own values. The view must replace them, since a
  // zero angle or aspect, or a far plane before the near one, gives no valid projection.
  culler.Collect(scene, camera, 0, list);
  const ViewInfo& v = list.view;
  EXPECT_GT(v.nearPlane, 0);
  EXPECT_GT(v.farPlane, v.nearPlane);
  EXPECT_GT(v.fieldOfView, 0);
  EXPECT_GT(v.aspect, 0);
}

TEST_F(SceneCullerTest, ChildrenAreDrawnWhereTheirParentsPutThem) {
  Camera& camera = MakeCamera(Vec3(0.0f));
  GameObject& parent = scene.CreateObject("parent");
  // The position is set again as a local one, so the child sits 10 ahead of its parent whatever
  // MakeBox does with the position it is given.
  MakeBox("child", Vec3(0, 0, 0), 0, &parent).GetTransform().SetLocalPosition(Vec3(0, 0, 10));
  EXPECT_EQ(Drawn(camera), Names{"child"});
  parent.GetTransform().SetEulerAngles(Vec3(0, 180, 0));  // swings the child behind the camera
  EXPECT_EQ(Drawn(camera), Names{});
  parent.GetTransform().SetEulerAngles(Vec3(0, 0, 0));
  parent.GetTransform().SetLocalScale(Vec3(2.0f));
  // Stops the test if the list is empty, because items[0] is read next.
  ASSERT_EQ(Drawn(camera), Names{"child"});
  // Column 3 of the matrix holds the position: the parent's scale of 2 doubles the local offset of
  // 10 to 20. Column 0 shows the same scale on the box's x axis.
  EXPECT_NEAR(list.items[0].world[3].z, 20.0f, 1e-4f);
  EXPECT_NEAR(list.items[0].world[0].x, 2.0f, 1e-4f);
}

TEST_F(SceneCullerTest, TheFirstLightAndRenderSettingsAreUsed) {
  Camera& camera = MakeCamera(Vec3(0.0f));
  culler.Collect(scene, camera, 1, list);
  EXPECT_FALSE(list.lighting.hasLight);
  EXPECT_FALSE(list.lighting.fog);

  GameObject& sun = scene.CreateObject("Sun");
  sun.GetTransform().SetEulerAngles(Vec3(90, 0, 0));  // pitched down: shines straight down
  Light& light = sun.AddComponent<Light>();
  light.color = Rgb(1, 0.5f, 0.25f);
  light.intensity = 2;
  // A second light in another colour, which must leave the result alone.
  scene.CreateObject("Moon").AddComponent<Light>().color = Rgb(0, 0, 1);
  RenderSettings& settings = scene.CreateObject("Settings").AddComponent<RenderSettings>();
  settings.fog = true;
  settings.fogEnd = 250;
  culler.Collect(scene, camera, 1, list);
  EXPECT_TRUE(list.lighting.hasLight);
  EXPECT_NEAR(list.lighting.lightDirection.y, -1.0f, 1e-5f);
  // The colour arrives already multiplied by the intensity: (1, 0.5, 0.25) * 2 = (2, 1, 0.5).
  EXPECT_EQ(list.lighting.lightColor, Rgb(2, 1, 0.5f));
  EXPECT_TRUE(list.lighting.fog);
  EXPECT_EQ(list.lighting.fogEnd, 250);
}

TEST_F(SceneCullerTest, ParticleSystemsAreListedOnlyWithParticlesInView) {
  Camera& camera = MakeCamera(Vec3(0.0f));
  GameObject& ahead = scene.CreateObject("ahead");
  ahead.GetTransform().SetPosition(Vec3(0, 0, 20));
  ParticleSettings quiet;
  // Without automatic start both systems stay empty until Emit, so the first Collect tests the
  // case of no particles and the second tests position alone.
  quiet.playOnAwake = false;
  ParticleSystem& inView = ahead.AddComponent<ParticleSystem>(quiet);
  GameObject& behind = scene.CreateObject("behind");
  behind.GetTransform().SetPosition(Vec3(0, 0, -20));
  ParticleSystem& outOfView = behind.AddComponent<ParticleSystem>(quiet);
  culler.Collect(scene, camera, 1, list);
  EXPECT_TRUE(list.particles.empty()) << "nothing emitted yet";
  inView.Emit(5);
  outOfView.Emit(5);
  culler.Collect(scene, camera, 1, list);
  EXPECT_EQ(list.particles, std::vector<const ParticleSystem*>{&inView});
}

// --- Visibility reactions ----------------------------------------------------------------

TEST_F(SceneCullerTest, ReactionsComeOnEnteringAndLeavingTheView) {
  Camera& camera = MakeCamera(Vec3(0.0f));
  GameObject& car = MakeBox("car", Vec3(0, 0, 10));
  car.AddComponent<VisibilityJournal>(&journal);
  MeshRenderer& renderer = *car.GetComponent<MeshRenderer>();

  // Collect only records what was seen. Holding the reactions back means game code cannot change
  // the scene while it is being walked.
  culler.Collect(scene, camera, 1, list);
  EXPECT_TRUE(journal.empty()) << "reactions wait for the delivery";
  culler.DeliverVisibilityEvents();
  EXPECT_EQ(journal, Names{"car visible"});
  EXPECT_TRUE(renderer.IsVisible());
  DrawFrame({&camera});
  EXPECT_EQ(journal, Names{"car visible"}) << "still in view: no new reaction";

  // The first frame after the move no longer sees the car, but the frame before it did, so the car
  // still counts as visible. The next frame finds a completed frame without a sighting and reports
  // the loss.
  car.GetTransform().SetPosition(Vec3(0, 0, -10));
  DrawFrame({&camera});
  EXPECT_EQ(journal, Names{"car visible"}) << "decided once every camera of the frame is drawn";
  DrawFrame({&camera});
  EXPECT_EQ(journal, (Names{"car visible", "car invisible"}));
  EXPECT_FALSE(renderer.IsVisible());

  car.GetTransform().SetPosition(Vec3(0, 0, 10));
  DrawFrame({&camera});
  car.SetActive(false);  // hidden objects are not reached by the walk, but still leave view
  DrawFrame({&camera});
  DrawFrame({&camera});
  EXPECT_EQ(journal, (Names{"car visible", "car invisible", "car visible", "car invisible"}));
}

TEST_F(SceneCullerTest, AnObjectStaysVisibleWhileAnyCameraSeesIt) {
  Camera& front = MakeCamera(Vec3(0.0f), Vec3(0.0f), "front");
  Camera& back = MakeCamera(Vec3(0, 0, 20), Vec3(0, 180, 0), "back");
  GameObject& car = MakeBox("car", Vec3(0, 0, 10));  // both see it
  car.AddComponent<VisibilityJournal>(&journal);

  DrawFrame({&front, &back});
  EXPECT_EQ(journal, Names{"car visible"});
  // Jumps from where only the back camera sees it to where only the front one does, within
  // a frame whose cameras are drawn front first.
  car.GetTransform().SetPosition(Vec3(0, 0, -5));
  // At z = -5 only the back camera sees the car and at z = 25 only the front one. Judging by the
  // front camera alone, before the back one is drawn, would report a false loss followed by a new
  // entry.
  DrawFrame({&front, &back});
  car.GetTransform().SetPosition(Vec3(0, 0, 25));
  DrawFrame({&front, &back});
  DrawFrame({&front, &back});
  EXPECT_EQ(journal, Names{"car visible"});

  back.SetEnabled(false);  // the back camera's view no longer counts
  car.GetTransform().SetPosition(Vec3(0, 0, -5));
  // The first of these frames still has the earlier sighting behind it; the second reports the
  // loss.
  DrawFrame({&front});
  DrawFrame({&front});
  EXPECT_EQ(journal, (Names{"car visible", "car invisible"}));
}

TEST_F(SceneCullerTest, ACameraNoLongerDrawnStopsCounting) {
  Camera& main = MakeCamera(Vec3(0.0f), Vec3(0.0f), "main");
  Camera& other = MakeCamera(Vec3(0, 0, 20), Vec3(0, 180, 0), "other");
  GameObject& car = MakeBox("car", Vec3(0, 0, -5));  // only the other camera sees it
  car.AddComponent<VisibilityJournal>(&journal);
  DrawFrame({&other});
  EXPECT_EQ(journal, Names{"car visible"});
  // The game switches to drawing the main camera only.
  DrawFrame({&main});
  EXPECT_EQ(journal, Names{"car visible"}) << "the other camera was drawn in the last frame";
  DrawFrame({&main});
  EXPECT_EQ(journal, (Names{"car visible", "car invisible"}));
}

TEST_F(SceneCullerTest, AReactionMayDestroyItsObjectAtOnce) {
  class SelfDestruct : public Component {
   public:
    // Destroys the object that owns this component while its own method runs, so nothing may
    // follow this statement.
    void OnBecameVisible() override { GetScene().DestroyImmediate(Object()); }
  };
  Camera& camera = MakeCamera(Vec3(0.0f));
  GameObject& first = MakeBox("first", Vec3(0, 0, 10));
  // Added before the journal so that it reacts first and takes the journal with it. Delivery must
  // then not touch the object again, yet must go on to the second box.
  first.AddComponent<SelfDestruct>();
  first.AddComponent<VisibilityJournal>(&journal);  // never reached: its object is gone
  MakeBox("second", Vec3(0, 0, 12)).AddComponent<VisibilityJournal>(&journal);
  Draw(camera);
  EXPECT_EQ(journal, Names{"second visible"});
  EXPECT_EQ(scene.FindByName("first"), nullptr);
  DrawFrame({&camera});
  // The destroyed object's record has to go too, leaving only the second box counted.
  EXPECT_EQ(culler.VisibleCount(), 1u);
}

}  // namespace
}  // namespace engine::testing
