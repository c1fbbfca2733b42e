// Ray casts, sphere casts and sphere overlaps against the world.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world_core.h"
#include "engine/scene/game_object.h"

namespace engine {

using physics_detail::Actor;
using physics_detail::ColliderState;
using physics_detail::ToBt;
using physics_detail::ToVec3;
using physics_detail::WorldCore;

namespace {

// Carried by value through each test of one query, so the broadphase pass and the collider pass
// apply the same rules.
struct QueryFilter {
  LayerMask mask;
  bool hitTriggers = false;
};

// Whole objects are skipped in the broadphase; a body's colliders one by one after.
bool ActorPasses(const Actor* a, const QueryFilter& f) {
  // Objects without an actor are skipped. The trigger flag here is for the whole object; a trigger
  // collider inside a solid body is only caught later by ColliderPasses.
  if (!a || (a->trigger && !f.hitTriggers)) return false;
  // One shared layer is enough at this stage. Layers 0b110 against mask 0b010 give 0b010, so the
  // object stays a candidate although some of its colliders may still fail their own layer test.
  return (a->layers & f.mask.value) != 0;
}
bool ActorPasses(const btBroadphaseProxy* proxy, const QueryFilter& f) {
  const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  return ActorPasses(WorldCore::ActorOf(object), f);
}

// Takes null, so the result of ResolveHit can be passed in unchecked.
bool ColliderPasses(const ColliderState* c, const QueryFilter& f) {
  return c && c->collider && f.mask.Contains(c->layer) &&
         (f.hitTriggers || !c->collider->IsTrigger());
}

// Turns Bullet's report of an object and shape indices into the collider that was met, or null if
// the object has no actor. Bullet gives no shape info for a plain shape, and -1 then stands for
// both indices.
ColliderState* ResolveHit(const WorldCore& core, const btCollisionObject* object,
                          const btCollisionWorld::LocalShapeInfo* info) {
  const Actor* a = WorldCore::ActorOf(object);
  if (!a) return nullptr;
  return core.Resolve(*a, info ? info->m_shapePart : -1, info ? info->m_triangleIndex : -1);
}

// A candidate in Bullet's types. The fraction runs from 0 to 1 over the length of the query, so
// candidates can be compared before any distance is worked out.
struct Found {
  float fraction;
  ColliderState* collider;
  btVector3 normal;
  btVector3 point;  // sweeps only
};

// The direction must be unit length, and the length must be the cut one the query was run with, or
// distance and point come out wrong. A fraction of 0.2 over 50 gives a distance of 10.
RaycastHit MakeHit(const Found& f, Vec3 origin, Vec3 direction, float length, bool sweep) {
  RaycastHit hit;
  hit.distance = f.fraction * length;
  // A ray's point lies on its line. A swept sphere touches off the line of its centre, so its
  // contact point is used, while the distance stays the travel of the centre.
  hit.point = sweep ? ToVec3(f.point) : origin + direction * hit.distance;
  Vec3 normal = SafeNormalize(ToVec3(f.normal));
  if (glm::dot(normal, direction) > 0) normal = -normal;  // a triangle met from behind
  hit.normal = normal;
  hit.collider = f.collider->collider;
  hit.rigidbody = hit.collider->AttachedRigidbody();
  // A collider on a child reports the object of the body it belongs to; one without a body reports
  // its own object.
  hit.object = hit.rigidbody ? &hit.rigidbody->Object() : &hit.collider->Object();
  return hit;
}

// Keeps the nearest accepted hit of a sweep. Each rejected hit returns the unchanged limit, so a
// filtered collider in front does not hide one behind it.
class SweepHit final : public btCollisionWorld::ConvexResultCallback {
 public:
  SweepHit(const WorldCore& core, QueryFilter filter) : core_(core), filter_(filter) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // Replaces Bullet's own group and mask test, so the query's filter alone decides which objects
    // are examined.
    return ActorPasses(proxy, filter_);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    ColliderState* c = ResolveHit(core_, r.m_hitCollisionObject, r.m_localShapeInfo);
    // A fraction of 0 means the sphere already touches the shape at its start; such hits are
    // dropped, as rays drop shapes they start inside. The negated test also drops NaN.
    if (!ColliderPasses(c, filter_) || !(r.m_hitFraction > 0)) return m_closestHitFraction;
    if (best && r.m_hitFraction >= best->fraction) return m_closestHitFraction;
    const btMatrix3x3& basis = r.m_hitCollisionObject->getWorldTransform().getBasis();
    // Despite its name the normal may already be in world space. Otherwise it is turned by the
    // object's rotation only, since a direction has no position.
    const btVector3 normal = normalInWorld ? r.m_hitNormalLocal : basis * r.m_hitNormalLocal;
    best = Found{float(r.m_hitFraction), c, normal, r.m_hitPointLocal};
    // Lowering the limit lets Bullet skip whatever lies farther than this hit.
    m_closestHitFraction = r.m_hitFraction;
    return m_closestHitFraction;
  }

  std::optional<Found> best;

 private:
  const WorldCore& core_;
  QueryFilter filter_;
};

// Gathers each touched collider once, however many contact points Bullet reports for it.
class OverlapHits final : public btCollisionWorld::ContactResultCallback {
 public:
  OverlapHits(const WorldCore& core, QueryFilter filter, const btCollisionObject* probe)
      : core_(core), filter_(filter), probe_(probe) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ActorPasses(proxy, filter_);
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0,
                           int index0, const btCollisionObjectWrapper* w1, int part1,
                           int index1) override {
    if (cp.getDistance() > 0) return 0;  // near, not touching
    // Bullet may hand the probe over on either side. The part and index must come from the other
    // side: with the probe second, they are part0 and index0.
    const bool probeFirst = w0->getCollisionObject() == probe_;
    const Actor* a = WorldCore::ActorOf((probeFirst ? w1 : w0)->getCollisionObject());
    if (!a) return 0;
    ColliderState* c = core_.Resolve(*a, probeFirst ? part1 : part0, probeFirst ? index1 : index0);
    if (!ColliderPasses(c, filter_)) return 0;
    // A triangle mesh or a compound body can report several points for one collider, hence the
    // search before adding.
    if (std::find(found.begin(), found.end(), c->collider) == found.end())
      found.push_back(c->collider);
    return 0;
  }

  std::vector<Collider*> found;

 private:
  const WorldCore& core_;
  QueryFilter filter_;
  const btCollisionObject* probe_;
};

// Lengths come from game data: a negative or NaN one finds nothing, an endless one is cut.
float QueryLength(float maxDistance) {
  // Written as a negated comparison because NaN fails every comparison and so ends up here too.
  if (!(maxDistance > 0)) return 0;
  // An infinite length would make the end point infinite or NaN; the cap keeps it finite.
  return std::min(maxDistance, physics_detail::kMaxQueryDistance);
}

}  // namespace

// Reports the nearest accepted hit. The hit pointer may be null when only the answer matters, and
// its target is left untouched when nothing is found.
bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit,
                           LayerMask mask, bool hitTriggers) {
  const Vec3 d = SafeNormalize(direction);
  const float length = QueryLength(maxDistance);
  if (d == Vec3Zero() || length <= 0) return false;
  WorldCore& c = *core_;
  // Pending changes to bodies and colliders are built first, so the ray meets the current shapes.
  c.SyncStructure();
  const QueryFilter filter{mask, hitTriggers};
  std::optional<Found> best;
  c.CastRay(ToBt(origin), ToBt(origin + d * length),
            [&](const Actor& a) { return ActorPasses(&a, filter); },
            [&](const physics_detail::RayHitRecord& r) {
              // Candidates arrive in broadphase order, not by distance, so the nearest has to be
              // tracked here. On equal fractions the first one visited stays.
              if (ColliderPasses(r.collider, filter) && (!best || r.fraction < best->fraction))
                best = Found{r.fraction, r.collider, r.normal, btVector3(0, 0, 0)};
            });
  if (!best) return false;
  if (hit) *hit = MakeHit(*best, origin, d, length, false);
  return true;
}

// Works like Raycast but keeps one record for each shape met, nearest first; a mesh contributes
// just its nearest hit.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 LayerMask mask, bool hitTriggers) {
  std::vector<RaycastHit> out;
  const Vec3 d = SafeNormalize(direction);
  const float length = QueryLength(maxDistance);
  if (d == Vec3Zero() || length <= 0) return out;
  WorldCore& c = *core_;
  c.SyncStructure();
  const QueryFilter filter{mask, hitTriggers};
  std::vector<Found> found;
  c.CastRay(ToBt(origin), ToBt(origin + d * length),
            [&](const Actor& a) { return ActorPasses(&a, filter); },
            [&](const physics_detail::RayHitRecord& r) {
              if (ColliderPasses(r.collider, filter))
                found.push_back(Found{r.fraction, r.collider, r.normal, btVector3(0, 0, 0)});
            });
  // Hits at the same fraction have no fixed order among themselves.
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.fraction < b.fraction; });
  for (const Found& f : found) out.push_back(MakeHit(f, origin, d, length, false));
  return out;
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                              RaycastHit* hit, LayerMask mask, bool hitTriggers) {
  // A zero, negative or NaN radius falls back to a plain ray.
  if (!(radius > 0)) return Raycast(origin, direction, maxDistance, hit, mask, hitTriggers);
  const Vec3 d = SafeNormalize(direction);
  const float length = QueryLength(maxDistance);
  if (d == Vec3Zero() || length <= 0) return false;
  WorldCore& c = *core_;
  c.SyncStructure();
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * length));
  SweepHit sweep(c, {mask, hitTriggers});
  // The sphere keeps one orientation and only its centre travels. The last argument allows no
  // penetration before a hit counts.
  c.world.convexSweepTest(&sphere, from, to, sweep, 0);
  if (!sweep.best) return false;
  if (hit) *hit = MakeHit(*sweep.best, origin, d, length, true);
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask,
                                                   bool hitTriggers) {
  if (!(radius > 0)) return {};
  WorldCore& c = *core_;
  c.SyncStructure();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  // The probe is never added to the world, so it cannot find itself or disturb the simulation. It
  // is passed along so that the callback can tell the two sides of a contact apart.
  OverlapHits overlap(c, {mask, hitTriggers}, &probe);
  c.world.contactTest(&probe, overlap);
  return std::move(overlap.found);
}

}  // namespace engine
