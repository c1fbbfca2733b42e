// Static collider groups: the static solid colliders under a StaticColliderGroup, merged per
// square of its cells into one compound object each.
//
// A grouped collider keeps everything else a standalone one has (its state, shape, layer and
// watched transform); only its Bullet object is the cell's. Contacts and queries name the child
// of a compound as (-1, index), which Resolve and the ray caster map back through
// GroupCell::children. Removing a child moves the last one into its place (Bullet's order), and
// every change of a compound bumps its revision, which makes Bullet rebuild the pairs it cached
// for its children: no stale contact outlives a child that moved or left.
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/static_collider_group.h"
#include "engine/physics/world_core.h"
#include "engine/scene/game_object.h"

namespace engine {

void StaticColliderGroup::SetCellSize(float metres) {
  if (!(metres > 0) || !std::isfinite(metres)) {
    log::Error("physics: a static collider group's cells must be larger than 0 m, not " +
               std::to_string(metres));
    return;
  }
  cellSize_ = metres;
  Regroup();
}

void StaticColliderGroup::OnEnable() {
  world_ = GetServices().physics;
  Regroup();
}

void StaticColliderGroup::OnDisable() { Regroup(); }

void StaticColliderGroup::Regroup() {
  if (world_) world_->Core().MarkSubtreeDirty(Object());
}

namespace physics_detail {

namespace {

btTransform ChildPose(const Collider& collider) {
  const Transform& t = collider.GetTransform();
  return ToBt(t.TransformPoint(CenterOf(collider)), t.Rotation());
}

}  // namespace

const StaticColliderGroup* WorldCore::NearestGroup(const GameObject& object) const {
  for (const GameObject* o = &object; o; o = o->Parent())
    for (const auto& component : o->Components())
      if (auto* group = dynamic_cast<const StaticColliderGroup*>(component.get());
          group && group->Enabled() && !group->Destroying())
        return group;
  return nullptr;
}

void WorldCore::JoinCell(ColliderState& state, const StaticColliderGroup& group) {
  const Collider& collider = *state.collider;
  const btTransform pose = ChildPose(collider);
  const float size = group.CellSize();
  const auto key = std::make_tuple(&group, int(std::floor(pose.getOrigin().x() / size)),
                                   int(std::floor(pose.getOrigin().z() / size)));
  GroupCell*& found = cellAt[key];
  if (!found) {
    auto cell = std::make_unique<GroupCell>();
    cell->group = &group;
    cell->x = std::get<1>(key);
    cell->z = std::get<2>(key);
    cell->object.setCollisionShape(&cell->compound);
    cell->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    cell->object.setFriction(kSurfaceFriction);
    cell->object.setRestitution(0);
    cell->actor.cell = cell.get();
    cell->object.setUserPointer(&cell->actor);
    // Asleep, as every static object: Bullet skips it until something awake comes near.
    cell->object.forceActivationState(ISLAND_SLEEPING);
    found = cell.get();
    cells.push_back(std::move(cell));
  }
  GroupCell& cell = *found;
  state.cell = &cell;
  state.childIndex = int(cell.children.size());
  cell.children.push_back(&state);
  cell.compound.addChildShape(pose, state.shape->shape.get());
  ++cell.perLayer[std::size_t(state.layer)];
  state.lastMatrix = collider.GetTransform().LocalToWorldMatrix();
  WatchTransform(state);
  RefreshCellLayers(cell);
  if (cell.object.getBroadphaseHandle()) {
    world.updateSingleAabb(&cell.object);
  } else {
    world.addCollisionObject(&cell.object, btBroadphaseProxy::DefaultFilter,
                             btBroadphaseProxy::AllFilter);
  }
}

void WorldCore::LeaveCell(ColliderState& state) {
  GroupCell& cell = *state.cell;
  const int i = state.childIndex;
  // Bodies resting on it would sleep on in the air.
  WakeTouching(&cell.object, i);
  cell.compound.removeChildShapeByIndex(i);
  cell.children[std::size_t(i)] = cell.children.back();
  cell.children[std::size_t(i)]->childIndex = i;
  cell.children.pop_back();
  --cell.perLayer[std::size_t(state.layer)];
  state.cell = nullptr;
  state.childIndex = -1;
  UnwatchTransform(state);
  if (cell.children.empty()) {
    world.removeCollisionObject(&cell.object);
    cellAt.erase(std::make_tuple(cell.group, cell.x, cell.z));
    std::erase_if(cells, [&](const auto& c) { return c.get() == &cell; });
    return;
  }
  cell.compound.recalculateLocalAabb();
  world.updateSingleAabb(&cell.object);
  RefreshCellLayers(cell);
}

void WorldCore::MoveInCell(ColliderState& state) {
  GroupCell& cell = *state.cell;
  WakeTouching(&cell.object, state.childIndex);
  cell.compound.updateChildTransform(state.childIndex, ChildPose(*state.collider));
  world.updateSingleAabb(&cell.object);
}

void WorldCore::RelayerInCell(ColliderState& state, int layer) {
  GroupCell& cell = *state.cell;
  --cell.perLayer[std::size_t(state.layer)];
  ++cell.perLayer[std::size_t(layer)];
  state.layer = layer;
  // The same pose again: the revision moves on, so pairs Bullet cached for the child under its
  // old layer are made again under the new one.
  cell.compound.updateChildTransform(state.childIndex,
                                     cell.compound.getChildTransform(state.childIndex));
  RefreshCellLayers(cell);
}

// The cell's object is on every layer one of its children is on; the broadphase reads that,
// so a change puts the object back in the world.
void WorldCore::RefreshCellLayers(GroupCell& cell) {
  std::uint32_t layers = 0;
  for (int l = 0; l < kLayerCount; ++l)
    if (cell.perLayer[std::size_t(l)] > 0) layers |= 1u << l;
  if (layers == cell.actor.layers) return;
  RefreshActorLayers(cell.actor, layers);
  if (cell.object.getBroadphaseHandle()) Readd(cell.object);
}

}  // namespace physics_detail
}  // namespace engine
