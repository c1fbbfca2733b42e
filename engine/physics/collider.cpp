/*
 * Holds each collider's shape values and tells the physics world when they change. OnEnable takes
 * the world from the services and registers with its core, which sets state_; until OnDisable
 * clears it through Unregister, a non-null state_ means the collider is joined. Setters store a
 * checked value and end in MarkChanged, which only queues a rebuild, so the cost falls on the next
 * sync. Values set while disabled are simply kept and read once the collider joins.
 */
#include "engine/physics/collider.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/world_core.h"
#include "engine/scene/game_object.h"

namespace engine {

Collider::~Collider() {
  // The scene always disables before destroying; this only covers a world torn down oddly.
  if (state_ && world_) world_->Core().Unregister(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  MarkChanged();
}

Rigidbody* Collider::AttachedRigidbody() const {
  // Asking right after a change runs the whole pending sync, with other queued colliders and
  // bodies, not just this one.
  if (!state_) return nullptr;
  if (state_->dirty && world_) world_->Core().SyncStructure();  // the owner is worked out there
  return state_ && state_->owner ? state_->owner->body : nullptr;
}

void Collider::OnEnable() {
  world_ = GetServices().physics;
  if (!world_) {
    if (!warnedNoWorld_)
      log::Error("physics: collider on '" + Object().Name() + "' has no physics world");
    warnedNoWorld_ = true;
    return;
  }
  world_->Core().Register(*this);
}

void Collider::OnDisable() {
  if (world_ && state_) world_->Core().Unregister(*this);
}

void Collider::MarkChanged() {
  if (world_ && state_) world_->Core().ColliderChanged(*this);
}

// ------------------------------------------------------------------------------ shapes

namespace {
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool GoodCenter(Vec3 v) {
  if (Finite(v)) return true;
  log::Error("physics: bad collider centre");
  return false;
}

// Bad sizes come from data: log them and keep the last good value.
bool GoodLength(float v, const char* what) {
  // NaN and infinity fail the first test. Zero passes, and the shape builder raises it to its
  // smallest size.
  if (std::isfinite(v) && v >= 0) return true;
  log::Error(std::string("physics: bad collider ") + what + " " + std::to_string(v));
  return false;
}
}  // namespace

void BoxCollider::SetCenter(Vec3 center) {
  if (!GoodCenter(center)) return;
  center_ = center;
  MarkChanged();
}

void BoxCollider::SetSize(Vec3 size) {
  if (!Finite(size)) {
    log::Error("physics: bad box size");
    return;
  }
  size_ = glm::abs(size);
  MarkChanged();
}

void SphereCollider::SetCenter(Vec3 center) {
  if (!GoodCenter(center)) return;
  center_ = center;
  MarkChanged();
}

void SphereCollider::SetRadius(float radius) {
  if (!GoodLength(radius, "radius")) return;
  radius_ = radius;
  MarkChanged();
}

void CapsuleCollider::SetCenter(Vec3 center) {
  if (!GoodCenter(center)) return;
  center_ = center;
  MarkChanged();
}

void CapsuleCollider::SetRadius(float radius) {
  if (!GoodLength(radius, "radius")) return;
  radius_ = radius;
  MarkChanged();
}

void CapsuleCollider::SetHeight(float height) {
  // A height below the diameter is stored as given and raised only when the shape is built, so
  // radius and height can be set in either order.
  if (!GoodLength(height, "height")) return;
  height_ = height;
  MarkChanged();
}

void CapsuleCollider::SetDirection(Axis direction) {
  direction_ = direction;
  MarkChanged();
}

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices) {
  // Taken unchecked: the triangle list is tested at the build, where a bad one is logged and gives
  // no shape.
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  MarkChanged();
}

}  // namespace engine
