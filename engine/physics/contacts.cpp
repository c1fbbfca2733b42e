// Contact reactions: Bullet's contact manifolds after a step, reduced to pairs of colliders
// that start touching (collision enter), and start or stop overlapping (trigger enter, exit).
#include <algorithm>
#include <limits>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world_core.h"
#include "engine/scene/game_object.h"

namespace engine::physics_detail {

namespace {

PairKey KeyOf(const Collider* a, const Collider* b) {
  return std::less<const Collider*>()(a, b) ? PairKey{a, b} : PairKey{b, a};
}

// Calls fn on each component of the object, as they were when it started; stops when the
// object goes or fn answers false (a side of the contact is gone).
template <class Fn>
void ForEachComponent(GameObject& object, Fn fn) {
  std::vector<Ref<Component>> list;
  for (const auto& c : object.Components())
    if (!c->Destroying()) list.emplace_back(c.get());
  const Ref<GameObject> keep(&object);
  for (const auto& ref : list) {
    if (!keep || keep->Destroying()) return;
    Component* c = ref.Get();
    if (!c || c->Destroying()) continue;
    if (!fn(*c)) return;
  }
}

}  // namespace

ColliderState* WorldCore::Resolve(const Actor& actor, int part, int index) const {
  if (actor.collider) return actor.collider;
  if (actor.cell) {
    const auto& children = actor.cell->children;
    return part < 0 && index >= 0 && index < int(children.size()) ? children[index] : nullptr;
  }
  if (!actor.body) return nullptr;
  const auto& children = actor.body->children;
  // A compound reports its child as (-1, index); a triangle mesh child overwrites that with its
  // own part and triangle, so such a hit belongs to a mesh child.
  if (part < 0 && index >= 0 && index < int(children.size())) return children[index];
  for (ColliderState* c : children)
    if (c->collider && c->collider->GetKind() == Collider::Kind::Mesh) return c;
  return children.empty() ? nullptr : children.front();
}

Vec3 WorldCore::VelocityAt(const Actor& actor, const btVector3& point) const {
  if (!actor.body || !actor.body->rb) return Vec3Zero();
  const BodyState& body = *actor.body;
  const btRigidBody& rb = *body.rb;
  // A kinematic body's velocity is the one it was given for the step just taken.
  const bool kinematic = body.body->IsKinematic();
  const btVector3 linear = kinematic ? rb.getLinearVelocity() : body.preVelocity;
  const btVector3 angular = kinematic ? rb.getAngularVelocity() : body.preAngular;
  return ToVec3(linear + angular.cross(point - rb.getCenterOfMassPosition()));
}

void WorldCore::ErasePairsOf(const Collider* collider) {
  std::erase_if(pairs, [&](const auto& entry) {
    return entry.first.a == collider || entry.first.b == collider;
  });
}

void WorldCore::ScanContacts(std::vector<ContactEvent>& events) {
  const int count = dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const Actor* a = ActorOf(m->getBody0());
    const Actor* b = ActorOf(m->getBody1());
    if (!a || !b) continue;
    const btManifoldPoint& first = m->getContactPoint(0);
    ColliderState* ca = Resolve(*a, first.m_partId0, first.m_index0);
    ColliderState* cb = Resolve(*b, first.m_partId1, first.m_index1);
    if (!ca || !cb || !ca->collider || !cb->collider) continue;

    const PairKey key = KeyOf(ca->collider, cb->collider);
    if (auto it = pairs.find(key); it != pairs.end()) {
      it->second.seen = stepCount;  // still touching: no new reaction
      continue;
    }
    // Bullet keeps points a little before surfaces meet; a pair starts when they do.
    float closest = std::numeric_limits<float>::max();
    float pushed = 0;
    for (int p = 0; p < points; ++p) {
      closest = std::min(closest, float(m->getContactPoint(p).getDistance()));
      pushed += m->getContactPoint(p).getAppliedImpulse();
    }
    const bool trigger = a->trigger || b->trigger;
    const bool touching = trigger ? closest <= 0 : closest <= kTouchDistance || pushed > 0;
    if (!touching) continue;
    pairs.emplace(key, Pair{trigger, stepCount});

    ContactEvent e;
    e.type = trigger ? ContactEvent::Type::TriggerEnter : ContactEvent::Type::Collision;
    e.a = ca->collider;
    e.b = cb->collider;
    if (!trigger) {
      Rigidbody* bodyA = a->body ? a->body->body : nullptr;
      Rigidbody* bodyB = b->body ? b->body->body : nullptr;
      e.bodyA = bodyA;
      e.bodyB = bodyB;
      Collision& forA = e.forA;
      Collision& forB = e.forB;
      forA.collider = cb->collider;
      forA.rigidbody = bodyB;
      forA.gameObject = bodyB ? &bodyB->Object() : &cb->collider->Object();
      forA.thisCollider = ca->collider;
      forB.collider = ca->collider;
      forB.rigidbody = bodyA;
      forB.gameObject = bodyA ? &bodyA->Object() : &ca->collider->Object();
      forB.thisCollider = cb->collider;
      btVector3 impulse(0, 0, 0);
      for (int p = 0; p < points; ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        const Vec3 at = ToVec3((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        const Vec3 normal = ToVec3(pt.m_normalWorldOnB);  // from B towards A
        forA.contacts.push_back({at, normal, pt.getDistance(), ca->collider, cb->collider});
        forB.contacts.push_back({at, -normal, pt.getDistance(), cb->collider, ca->collider});
        impulse += pt.m_normalWorldOnB * pt.getAppliedImpulse();
      }
      forA.impulse = ToVec3(impulse);
      forB.impulse = -forA.impulse;
      const btVector3 at = (first.getPositionWorldOnA() + first.getPositionWorldOnB()) * 0.5f;
      forA.relativeVelocity = VelocityAt(*b, at) - VelocityAt(*a, at);
      forB.relativeVelocity = -forA.relativeVelocity;
    }
    events.push_back(std::move(e));
  }

  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->second.seen == stepCount) {
      ++it;
      continue;
    }
    if (it->second.trigger) {
      ContactEvent e;
      e.type = ContactEvent::Type::TriggerExit;
      e.a = const_cast<Collider*>(it->first.a);
      e.b = const_cast<Collider*>(it->first.b);
      events.push_back(std::move(e));
    }
    it = pairs.erase(it);
  }
}

void WorldCore::Deliver(std::vector<ContactEvent>& events) {
  auto deliverSide = [](ContactEvent& e, bool sideA) {
    Collider* self = (sideA ? e.a : e.b).Get();
    if (!self || !e.Other(sideA)) return;
    GameObject* targets[2] = {&self->Object(), nullptr};
    if (Rigidbody* body = self->AttachedRigidbody(); body && &body->Object() != targets[0])
      targets[1] = &body->Object();
    Collision& view = sideA ? e.forA : e.forB;
    for (GameObject* target : targets) {
      if (!target || !e.a || !e.b) continue;
      ForEachComponent(*target, [&](Component& c) {
        // A reaction may have destroyed either side at once.
        if (!e.a || !e.b) return false;
        switch (e.type) {
          case ContactEvent::Type::Collision:
            view.rigidbody = (sideA ? e.bodyB : e.bodyA).Get();
            c.OnCollisionEnter(view);
            break;
          case ContactEvent::Type::TriggerEnter: c.OnTriggerEnter(*e.Other(sideA)); break;
          case ContactEvent::Type::TriggerExit: c.OnTriggerExit(*e.Other(sideA)); break;
        }
        return true;
      });
    }
  };
  // Leaving first, so that a body crossing from one volume into the next is in one at a time.
  for (auto& e : events)
    if (e.type == ContactEvent::Type::TriggerExit) {
      deliverSide(e, true);
      deliverSide(e, false);
    }
  for (auto& e : events)
    if (e.type != ContactEvent::Type::TriggerExit) {
      deliverSide(e, true);
      deliverSide(e, false);
    }
}

}  // namespace engine::physics_detail
