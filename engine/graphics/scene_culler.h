// SceneCuller: what one camera sees, found in one walk over the showing objects: the mesh
// renderers inside its view and cull distances (with their world matrices), the particle
// systems, the light and the render settings. It also keeps track of which cameras see each
// renderer and reports OnBecameVisible / OnBecameInvisible when that changes. GL-free, so the
// renderer's choices are tested without a context.
//
// A renderer becomes visible at the first draw that sees it. It becomes invisible once a whole
// frame's cameras have been drawn without seeing it: that is decided when the next frame's
// first draw starts, so an object passing from one camera's view into another's within a frame
// does not flicker. A camera that is disabled, destroyed or not drawn for a frame no longer
// counts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/graphics/bounds.h"
#include "engine/graphics/color.h"
#include "engine/scene/ref.h"

namespace engine {

class Camera;
class GameObject;
class Mesh;
class MeshRenderer;
class ParticleSystem;
class Scene;
struct Material;

struct DrawItem {
  const MeshRenderer* renderer;
  const Mesh* mesh;
  const Material* material;  // null: plain white
  Mat4 world;
  float distance;  // camera to the world bounds' centre
  bool mirrored;   // a negative scale turns the winding round
};

struct ViewInfo {
  Vec3 position{0.0f};
  Quat rotation = QuatIdentity();
  Mat4 worldToCamera{1.0f};  // engine frame: x right, y up, z forward
  float fieldOfView = 60, nearPlane = 0.3f, farPlane = 1000, aspect = 1;
  Color clearColor{0.0f};
  Frustum frustum;
};

struct SceneLighting {
  bool hasLight = false;
  Vec3 lightDirection = Vec3Down();  // the way the light travels, unit
  Color lightColor{0.0f};            // colour times intensity
  Color ambient{0.42f, 0.45f, 0.5f, 1.0f};
  bool fog = false;
  Color fogColor{0.7f, 0.77f, 0.83f, 1.0f};
  float fogStart = 60, fogEnd = 400;
};

struct RenderList {
  ViewInfo view;
  SceneLighting lighting;
  std::vector<DrawItem> items;
  std::vector<const ParticleSystem*> particles;
  int culled = 0;  // renderers left out by the view or a cull distance
  void Clear();
};

class SceneCuller {
 public:
  // Fills out (reusing its storage) with what camera sees in a picture of this aspect.
  void Collect(const Scene& scene, const Camera& camera, float aspect, RenderList& out);
  // Runs the visibility reactions noted since the last delivery. Call once the list from
  // Collect is no longer needed: a reaction may change or destroy what it points to.
  void DeliverVisibilityEvents();

  std::size_t VisibleCount() const { return visible_.size(); }

 private:
  struct CameraSlot {
    Ref<Camera> camera;
    std::int64_t lastFrame = -1;
  };
  struct Event {
    Ref<GameObject> object;
    bool visible;
  };
  static constexpr int kSlots = 32;

  int SlotFor(const Camera& camera);
  // Cameras drawn in this frame or the last frame that was drawn.
  std::uint32_t LiveSlots() const;
  void FinishFrame();
  void Visit(const GameObject& object, const Mat4& parentWorld);
  void VisitRenderer(MeshRenderer& renderer, const Mat4& world, int layer);
  void SweepUnvisited();

  std::array<CameraSlot, kSlots> slots_;
  std::vector<Ref<MeshRenderer>> visible_;  // renderers some camera sees
  std::vector<Event> events_, delivering_;
  std::uint64_t stamp_ = 0;
  std::int64_t frame_ = -1;          // frame of the last Collect
  std::int64_t previousFrame_ = -1;  // the frame drawn before that one

  // State of the pass in progress.
  RenderList* out_ = nullptr;
  const Camera* camera_ = nullptr;
  std::uint32_t liveMask_ = 0, cameraBit_ = 0;
  bool settingsFound_ = false;
};

}  // namespace engine
