// FirstPersonWeapon: what a game puts on the first-person character's object to shoot. The
// character finds it there and hands it each shot it is asked for; it knows nothing of what a
// shot hits.
#pragma once

#include "engine/scene/component.h"

namespace packages {

class FirstPersonWeapon : public engine::Component {
 public:
  // One shot asked for (the fire button or key); the weapon decides whether it can fire now.
  virtual void ShotABulletAnim() = 0;
};

}  // namespace packages
