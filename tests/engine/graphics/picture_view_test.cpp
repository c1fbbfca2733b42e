// Framing a picture of a few objects: every vertex inside the picture, the tightest side
// touching its margin, the framed objects centred; hidden parts take no room.
#include "engine/graphics/picture_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine::testing {
namespace {

// The limits start inverted, so the first vertex replaces all four. With no vertex they stay
// inverted.
struct Extent {
  float left = 1e30f, right = -1e30f, bottom = 1e30f, top = -1e30f;  // in picture units, -1..1
};

// Where the view shows every vertex of the meshes under the roots.
Extent Projected(const std::vector<const GameObject*>& roots, const PictureView& view,
                 float aspect) {
  // Half the picture's height and width at distance 1. The field of view is vertical, so the width
  // follows from the aspect: at 25 degrees tanV is about 0.222, and an aspect of 1.6 makes tanH
  // about 0.355.
  const float tanV = std::tan(glm::radians(view.fieldOfView) / 2), tanH = tanV * aspect;
  const Quat inverse = glm::inverse(view.rotation);
  Extent e;
  ForEachShownMesh(roots, [&](const MeshRenderer& r, const Mat4& world) {
    for (const Vec3& local : r.mesh->positions) {
      // Mesh space to world, then into the view's own axes, where z is the distance ahead. The
      // position must come off before the inverse rotation is applied.
      const Vec3 p = inverse * (Vec3(world * Vec4(local, 1.0f)) - view.position);
      // Besides checking that the clip planes enclose the objects, a depth beyond the near plane
      // keeps the division below meaningful.
      EXPECT_GT(p.z, view.nearPlane);
      EXPECT_LT(p.z, view.farPlane);
      // Dividing by the half size at the vertex's depth puts the picture's edges at -1 and 1. At
      // depth 10 and 25 degrees, a y of 2.217 lies on the top edge.
      const float x = p.x / (p.z * tanH), y = p.y / (p.z * tanV);
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.bottom = std::min(e.bottom, y);
      e.top = std::max(e.top, y);
    }
  });
  return e;
}

// The position is local, so for a box with a parent it is an offset from that parent. The scene
// owns the object, and the reference is good only while the scene lives.
GameObject& Box(Scene& scene, Vec3 size, Vec3 at, GameObject* parent = nullptr) {
  GameObject& o = scene.CreateObject("Box", parent);
  o.GetTransform().SetLocalPosition(at);
  o.AddComponent<MeshRenderer>().mesh = std::make_shared<const Mesh>(MeshBuilder::Box(size));
  return o;
}

TEST(FrameObjects, FitsEveryVertexAndTouchesTheMarginOnTheTightestSide) {
  struct Case {
    const char* what;
    Vec3 size, at;
    Vec3 turn;  // Euler degrees of the view
    float aspect, margin;
  };
  const Case cases[] = {
      {"a car-shaped box from three-quarters, wide picture", {1.8f, 1.4f, 4.2f}, {0, 0.7f, 0}, {17, 232, 0}, 1.6f, 0.04f},
      {"a tall box off the origin, square picture", {0.5f, 3, 0.5f}, {5, 1, -7}, {10, 30, 0}, 1, 0.1f},
      {"a flat slab from above, tall picture", {4, 0.1f, 2}, {0, 0, 0}, {80, 0, 0}, 0.6f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    std::vector<const GameObject*> roots = {&Box(scene, c.size, c.at)};
    PictureView view;
    view.rotation = QuatFromEuler(c.turn);
    view.fieldOfView = 25;
    const PictureView framed = FrameObjects(roots, view, c.aspect, c.margin);
    EXPECT_EQ(framed.rotation, view.rotation);
    const Extent e = Projected(roots, framed, c.aspect);
    // The margin is a share of the half picture: 0.1 leaves the edges at -0.9 and 0.9.
    const float room = 1 - c.margin;
    // Left and bottom are negated so that the four values are all distances from the centre.
    for (float edge : {-e.left, e.right, -e.bottom, e.top}) EXPECT_LE(edge, room + 1e-3f);
    // Centred both ways, and filling the picture on one of them.
    EXPECT_NEAR(e.left + e.right, 0, 1e-3f);
    EXPECT_NEAR(e.bottom + e.top, 0, 1e-3f);
    // Right and top are enough here, because the centring checks have already tied left and bottom
    // to them.
    EXPECT_NEAR(std::max(e.right, e.top), room, 1e-3f);
  }
}

TEST(FrameObjects, HiddenPartsTakeNoRoomAndNothingLeavesTheViewAsItWas) {
  Scene scene;
  GameObject& body = Box(scene, {1, 1, 1}, {0, 0, 0});
  // If the hidden child 30 units away were framed too, the view would move back and the body would
  // fall well short of the margin.
  GameObject& far = Box(scene, {1, 1, 1}, {30, 0, 0}, &body);
  far.SetActive(false);
  std::vector<const GameObject*> roots = {&body};
  PictureView view;
  view.rotation = QuatFromEuler({20, 40, 0});
  const Extent e = Projected(roots, FrameObjects(roots, view, 1.5f), 1.5f);
  // No margin is passed, so 0.95 reflects the default of 0.05.
  EXPECT_NEAR(std::max(e.right, e.top), 0.95f, 1e-3f) << "framed on the shown box alone";

  // An object without a mesh gives nothing to fit, so the view must come back with its position
  // and near plane unchanged.
  GameObject& empty = scene.CreateObject("Empty");
  std::vector<const GameObject*> nothing = {&empty};
  const PictureView same = FrameObjects(nothing, view, 1.5f);
  EXPECT_EQ(same.position, view.position);
  EXPECT_EQ(same.nearPlane, view.nearPlane);
}

}  // namespace
}  // namespace engine::testing
