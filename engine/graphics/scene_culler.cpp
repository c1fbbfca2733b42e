#include "engine/graphics/scene_culler.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/transform.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/exact_cast.h"
#include "engine/graphics/light.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/graphics/render_settings.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {

void RenderList::Clear() {
  items.clear();
  particles.clear();
  culled = 0;
  lighting = SceneLighting{};
}

int SceneCuller::SlotFor(const Camera& camera) {
  int free = -1, oldest = 0;
  for (int i = 0; i < kSlots; ++i) {
    CameraSlot& slot = slots_[std::size_t(i)];
    if (slot.camera.Get() == &camera) {
      slot.lastFrame = frame_;
      return i;
    }
    const Camera* held = slot.camera.Get();
    if (free < 0 && (!held || !held->IsActiveAndEnabled() || slot.lastFrame < previousFrame_)) free = i;
    if (slot.lastFrame < slots_[std::size_t(oldest)].lastFrame) oldest = i;
  }
  const int chosen = free >= 0 ? free : oldest;
  // The slot's bits in the renderers are dropped by the live mask or rewritten by this pass.
  slots_[std::size_t(chosen)] = CameraSlot{Ref<Camera>(const_cast<Camera*>(&camera)), frame_};
  return chosen;
}

std::uint32_t SceneCuller::LiveSlots() const {
  std::uint32_t mask = 0;
  for (int i = 0; i < kSlots; ++i) {
    const CameraSlot& slot = slots_[std::size_t(i)];
    const Camera* held = slot.camera.Get();
    if (held && held->IsActiveAndEnabled() && slot.lastFrame >= previousFrame_) mask |= 1u << i;
  }
  return mask;
}

void SceneCuller::Collect(const Scene& scene, const Camera& camera, float aspect, RenderList& out) {
  ++stamp_;
  const std::int64_t frame = scene.GetTime().frameCount;
  if (frame != frame_) {
    previousFrame_ = frame_;
    FinishFrame();
    frame_ = frame;
  }
  cameraBit_ = 1u << SlotFor(camera);
  liveMask_ = LiveSlots() | cameraBit_;
  out_ = &out;
  camera_ = &camera;
  settingsFound_ = false;

  out.Clear();
  const Transform& t = camera.GetTransform();
  ViewInfo& view = out.view;
  view.position = t.Position();
  view.rotation = t.Rotation();
  view.worldToCamera = camera.WorldToCameraMatrix();
  // Settings no projection can be made from are answered with the nearest that can.
  view.fieldOfView = std::isfinite(camera.fieldOfView) ? std::clamp(camera.fieldOfView, 1.0f, 179.0f) : 60.0f;
  view.nearPlane = std::isfinite(camera.nearClipPlane) ? std::max(camera.nearClipPlane, 0.01f) : 0.3f;
  view.farPlane = std::isfinite(camera.farClipPlane) ? std::max(camera.farClipPlane, view.nearPlane + 0.01f)
                                                     : view.nearPlane + 1000.0f;
  view.aspect = std::isfinite(aspect) && aspect > 1e-4f ? aspect : 1.0f;
  view.clearColor = camera.clearColor;
  view.frustum = Frustum::Perspective(view.position, view.rotation, view.fieldOfView, view.aspect,
                                      view.nearPlane, view.farPlane);

  for (const auto& root : scene.Roots())
    if (root->Showing()) Visit(*root, Mat4(1.0f));
  SweepUnvisited();
  out_ = nullptr;
  camera_ = nullptr;
}

void SceneCuller::Visit(const GameObject& object, const Mat4& parentWorld) {
  const Transform& t = object.GetTransform();
  // Composed on the way down: asking each transform for its matrix would walk its parents.
  const Mat4 world = parentWorld * TrsMatrix(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
  const auto& components = object.Components();
  for (std::size_t i = 0; i < components.size(); ++i) {
    Component* c = components[i].get();
    if (c->Destroying() || !c->Enabled()) continue;
    if (auto* renderer = detail::ExactCast<MeshRenderer>(c)) {
      VisitRenderer(*renderer, world, object.Layer());
    } else if (auto* system = detail::ExactCast<ParticleSystem>(c)) {
      if (system->ParticleCount() == 0) continue;
      const Bounds& box = system->WorldBounds();
      if (box.DistanceTo(out_->view.position) <= camera_->CullDistance(object.Layer()) &&
          out_->view.frustum.Intersects(box))
        out_->particles.push_back(system);
    } else if (auto* light = detail::ExactCast<Light>(c)) {
      SceneLighting& l = out_->lighting;
      if (l.hasLight) continue;
      l.hasLight = true;
      l.lightDirection = SafeNormalize(t.Forward());
      if (l.lightDirection == Vec3(0.0f)) l.lightDirection = Vec3Down();
      l.lightColor = Color(Vec3(light->color) * std::max(light->intensity, 0.0f), 1.0f);
    } else if (auto* settings = detail::ExactCast<RenderSettings>(c)) {
      if (settingsFound_) continue;
      settingsFound_ = true;
      SceneLighting& l = out_->lighting;
      l.ambient = settings->ambientColor;
      l.fog = settings->fog;
      l.fogColor = settings->fogColor;
      l.fogStart = settings->fogStart;
      l.fogEnd = settings->fogEnd;
    }
  }
  const auto& children = object.Children();
  for (std::size_t i = 0; i < children.size(); ++i)
    if (children[i]->Showing()) Visit(*children[i], world);
}

void SceneCuller::VisitRenderer(MeshRenderer& renderer, const Mat4& world, int layer) {
  const Mesh* mesh = renderer.mesh.get();
  bool seen = false;
  if (mesh && mesh->TriangleCount() > 0) {
    const Bounds box = TransformBounds(world, mesh->LocalBounds());
    const ViewInfo& view = out_->view;
    // Nearest point, not centre: a long building stays while its near end is close.
    if (box.DistanceTo(view.position) <= camera_->CullDistance(layer) && view.frustum.Intersects(box)) {
      seen = true;
      out_->items.push_back(DrawItem{&renderer, mesh, renderer.material.get(), world,
                                     Distance(box.Center(), view.position),
                                     glm::determinant(Mat3(world)) < 0});
    } else {
      ++out_->culled;
    }
  }
  const std::uint32_t bits = renderer.seenBy_ & liveMask_;
  renderer.seenBy_ = seen ? (bits | cameraBit_) : (bits & ~cameraBit_);
  renderer.visitStamp_ = stamp_;
  if (seen && !renderer.visible_) {
    renderer.visible_ = true;
    events_.push_back(Event{Ref<GameObject>(&renderer.Object()), true});
    visible_.emplace_back(&renderer);
  }
}

// Visible renderers this pass did not reach are hidden, disabled or being destroyed: no
// camera sees them now.
void SceneCuller::SweepUnvisited() {
  for (const Ref<MeshRenderer>& ref : visible_)
    if (MeshRenderer* r = ref.Get(); r && r->visitStamp_ != stamp_) r->seenBy_ = 0;
}

// The first draw of a frame: every camera of the frame drawn before has had its say, so a
// visible renderer none of them saw has left the view.
void SceneCuller::FinishFrame() {
  const std::uint32_t live = LiveSlots();
  for (std::size_t i = 0; i < visible_.size();) {
    MeshRenderer* r = visible_[i].Get();
    if (r) r->seenBy_ &= live;
    if (r && r->seenBy_ != 0) {
      ++i;
      continue;
    }
    if (r) {
      r->visible_ = false;
      events_.push_back(Event{Ref<GameObject>(&r->Object()), false});
    }
    visible_[i] = std::move(visible_.back());
    visible_.pop_back();
  }
}

void SceneCuller::DeliverVisibilityEvents() {
  // A reaction may draw again or change visibility; it then queues into a fresh list.
  delivering_.swap(events_);
  for (const Event& e : delivering_) {
    for (std::size_t i = 0;; ++i) {
      // Asked again each time: a reaction may destroy its own object at once.
      GameObject* object = e.object.Get();
      if (!object || object->Destroying() || i >= object->Components().size()) break;
      Component* c = object->Components()[i].get();
      if (c->Destroying()) continue;
      if (e.visible) c->OnBecameVisible();
      else c->OnBecameInvisible();
    }
  }
  delivering_.clear();
}

}  // namespace engine
