// PictureView: a camera and a light of their own for a picture of a few objects, taken apart
// from the scene's cameras, light and fog (the garage's pictures of the vehicles, for one).
// GL-free: the views are chosen and framed here; engine/render draws them.
#pragma once

#include <functional>
#include <span>

#include "engine/core/math.h"
#include "engine/graphics/color.h"

namespace engine {

class GameObject;
class MeshRenderer;

struct PictureView {
  Vec3 position{0.0f, 0.0f, -10.0f};
  Quat rotation = QuatIdentity();  // looks along rotation * forward
  float fieldOfView = 30;          // vertical, degrees
  float nearPlane = 0.1f, farPlane = 100;
  // The key light: the way it travels, and its colour times intensity; ambient lights every
  // lit surface evenly.
  Vec3 lightDirection = SafeNormalize(Vec3(-0.5f, -1.0f, 0.4f));
  Color lightColor{1.0f, 0.97f, 0.92f, 1.0f};
  Color ambient{0.42f, 0.45f, 0.5f, 1.0f};
  // Left wherever nothing is drawn; transparent by default.
  Color background{0.0f, 0.0f, 0.0f, 0.0f};
};

// Every mesh a picture of `roots` shows: the enabled mesh renderers with a mesh on the showing
// objects of the trees under them (roots included), with their world matrices, in hierarchy
// order. The roots need not be scene roots; a root that is hidden shows nothing.
void ForEachShownMesh(std::span<const GameObject* const> roots,
                      const std::function<void(const MeshRenderer&, const Mat4& world)>& visit);

// `view` moved back along its own forward (and sideways) until every vertex of the meshes
// under `roots` fits in a picture of this aspect, centred, with `margin` of the picture's half
// size left free on the tightest side; its clip planes closely round the meshes. Rotation,
// field of view and light are kept. Nothing to frame: the view comes back as it was.
PictureView FrameObjects(std::span<const GameObject* const> roots, PictureView view, float aspect,
                         float margin = 0.05f);

}  // namespace engine
