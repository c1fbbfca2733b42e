// The armed soldiers of the on-foot missions: a low-poly figure in the look of the on-foot
// character, with a rifle, its muzzle flash, a hit box on layer "EnemyLayer" tagged "Enemy",
// the proximity trigger that starts it firing, and its clips built in code ("Idle 2 (gun down)",
// "Firing1_Standing" whose events fire the shots, "Die backwards").
//
// Layout under the soldier: child 0 "Figure" (its looks: "Body" and the "Arms" holding the rifle,
// with "BulletSpawner" at the muzzle and the hidden "MuzzleFlash" as its child 0), child 1
// "Triggered" (the proximity box).
#pragma once

#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace content {

constexpr float kSoldierSightRange = 30;  // metres: the proximity box's half width is half this
// Every shot that reaches the player costs 0.01 of the health bar: at one a second, three
// soldiers firing together leave a player about half a minute to deal with them.
constexpr float kSoldierShotsPerSecond = 1;

// A soldier standing at `localPosition` under `parent` (a mission template's root or one of its
// children), facing `yawDegrees` clockwise from the parent's forward. Call it while the mission
// template is being built.
engine::GameObject& AddSoldier(engine::GameObject& parent, engine::Vec3 localPosition,
                               float yawDegrees);

}  // namespace content
