// What Component::OnCollisionEnter receives: a new contact between two colliders, seen from the
// side that gets the reaction. Triggers report with Component::OnTriggerEnter / OnTriggerExit,
// whose argument is the other side's collider.
//
// The pointers are valid during the reaction; hold a Ref to keep one for later.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
  Vec3 point = Vec3Zero();   // world, midway between the two surfaces
  Vec3 normal = Vec3Up();    // unit, from the other side towards this one
  float separation = 0;      // metres; negative while the surfaces overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Collision {
  Collider* collider = nullptr;      // the other side's collider
  Rigidbody* rigidbody = nullptr;    // the other side's body; null when it is static
  GameObject* gameObject = nullptr;  // the other side's body object, else its collider's object
  Collider* thisCollider = nullptr;
  // The other side's velocity minus this side's at the contact, as they were before the step
  // that found the contact: its length is how hard they met, in m/s.
  Vec3 relativeVelocity = Vec3Zero();
  // The impulse the solver gave this side in that step, N*s (zero on the step before they
  // actually press on each other).
  Vec3 impulse = Vec3Zero();
  std::vector<ContactPoint> contacts;
};

}  // namespace engine
