// Rays against the world, for queries and wheels.
//
// Bullet finds the candidates (its broadphase), the shapes are met here: Bullet's own ray test
// against convex shapes iterates towards the surface and, on a box hundreds of metres wide
// such as a road, misses or lands tenths of a metre off. Boxes and spheres are met exactly;
// other shapes (capsules, triangle meshes) go to Bullet one shape at a time.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>

#include "engine/physics/world_core.h"

namespace engine::physics_detail {

namespace {

// The entering fraction along from + t * d, t in (0, 1], or < 0 when the box is not entered
// (a ray that starts inside does not count).
float RayBox(const btVector3& from, const btVector3& d, const btVector3& half, btVector3* normal) {
  float tEnter = -1e30f, tExit = 1e30f;
  int axis = -1;
  float side = 0;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(d[k]) < 1e-12f) {
      if (from[k] < -half[k] || from[k] > half[k]) return -1;
      continue;
    }
    float t1 = (-half[k] - from[k]) / d[k];
    float t2 = (half[k] - from[k]) / d[k];
    float s = -1;  // entering through the face on the negative side
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > tEnter) {
      tEnter = t1;
      axis = k;
      side = s;
    }
    tExit = std::min(tExit, t2);
    if (tEnter > tExit) return -1;
  }
  if (axis < 0 || tEnter <= 0 || tEnter > 1) return -1;
  *normal = btVector3(0, 0, 0);
  (*normal)[axis] = side;
  return tEnter;
}

float RaySphere(const btVector3& from, const btVector3& d, float radius, btVector3* normal) {
  const float a = d.length2();
  const float b = 2 * from.dot(d);
  const float c = from.length2() - radius * radius;
  if (c < 0 || a <= 0) return -1;  // starts inside
  const float disc = b * b - 4 * a * c;
  if (disc < 0) return -1;
  const float t = (-b - std::sqrt(disc)) / (2 * a);
  if (t <= 0 || t > 1) return -1;
  *normal = (from + d * t) / radius;
  return t;
}

// Bullet's test of one shape, keeping its nearest hit.
class ShapeHit final : public btCollisionWorld::RayResultCallback {
 public:
  ShapeHit() { m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    const btMatrix3x3& basis = r.m_collisionObject->getWorldTransform().getBasis();
    normal = normalInWorld ? r.m_hitNormalLocal : basis * r.m_hitNormalLocal;
    return m_closestHitFraction;
  }
  btVector3 normal{0, 1, 0};
};

class Caster final : public btBroadphaseRayCallback {
 public:
  Caster(const btVector3& from, const btVector3& to, const RayAdmit& admit, const RayVisit& visit)
      : from_(from), to_(to), admit_(admit), visit_(visit) {
    const btVector3 dir = (to - from).normalized();
    for (int k = 0; k < 3; ++k) {
      m_rayDirectionInverse[k] = dir[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[k];
      m_signs[k] = m_rayDirectionInverse[k] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const Actor* actor = WorldCore::ActorOf(object);
    if (!actor || !admit_(*actor)) return true;
    const btCollisionShape* shape = object->getCollisionShape();
    if (actor->cell) {
      Cell(*object, *actor);
    } else if (shape->isCompound()) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      const auto& children = actor->body ? actor->body->children : std::vector<ColliderState*>();
      for (int i = 0; i < compound->getNumChildShapes() && i < int(children.size()); ++i)
        Shape(*object, *actor, children[i], compound->getChildShape(i),
              object->getWorldTransform() * compound->getChildTransform(i));
    } else {
      Shape(*object, *actor, actor->collider, shape, object->getWorldTransform());
    }
    return true;
  }

 private:
  // A group cell's compound holds hundreds of children: its tree finds those the ray passes.
  void Cell(btCollisionObject& object, const Actor& actor) {
    struct Leaves final : btDbvt::ICollide {
      Leaves(Caster& c, btCollisionObject& o, const Actor& a) : caster(c), object(o), actor(a) {}
      void Process(const btDbvtNode* leaf) override {
        const auto& compound = static_cast<const btCompoundShape&>(*object.getCollisionShape());
        const int i = leaf->dataAsInt;
        caster.Shape(object, actor, actor.cell->children[std::size_t(i)],
                     compound.getChildShape(i),
                     object.getWorldTransform() * compound.getChildTransform(i));
      }
      Caster& caster;
      btCollisionObject& object;
      const Actor& actor;
    } leaves(*this, object, actor);
    const auto& compound = static_cast<const btCompoundShape&>(*object.getCollisionShape());
    const btTransform& pose = object.getWorldTransform();
    btDbvt::rayTest(compound.getDynamicAabbTree()->m_root, pose.invXform(from_),
                    pose.invXform(to_), leaves);
  }

  void Shape(btCollisionObject& object, const Actor& actor, ColliderState* collider,
             const btCollisionShape* shape, const btTransform& pose) {
    if (!collider || !collider->collider) return;
    btVector3 normal;
    float t = -1;
    const int type = shape->getShapeType();
    if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE) {
      const btVector3 from = pose.invXform(from_);
      const btVector3 d = pose.getBasis().transpose() * (to_ - from_);
      if (type == BOX_SHAPE_PROXYTYPE) {
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        t = RayBox(from, d, half, &normal);
      } else {
        t = RaySphere(from, d, static_cast<const btSphereShape*>(shape)->getRadius(), &normal);
      }
      normal = pose.getBasis() * normal;
    } else {
      ShapeHit hit;
      btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from_),
                                      btTransform(btQuaternion::getIdentity(), to_), &object,
                                      shape, pose, hit);
      if (hit.hasHit() && hit.m_closestHitFraction > 0) {
        t = hit.m_closestHitFraction;
        normal = hit.normal;
      }
    }
    if (t > 0) visit_(RayHitRecord{t, &actor, collider, normal});
  }

  btVector3 from_, to_;
  const RayAdmit& admit_;
  const RayVisit& visit_;
};

}  // namespace

void WorldCore::CastRay(const btVector3& from, const btVector3& to, const RayAdmit& admit,
                        const RayVisit& visit) {
  if ((to - from).length2() <= 0) return;
  Caster caster(from, to, admit, visit);
  broadphase.rayTest(from, to, caster);
}

}  // namespace engine::physics_detail
