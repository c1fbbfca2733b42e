// The soldier figure, its colliders, its clips and its EnemyBehaviour.
#include "content/soldiers.h"

#include <memory>
#include <utility>

#include "content/effects.h"
#include "content/vehicle_templates.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene.h"
#include "missions/enemy_behaviour.h"
#include "missions/layers.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Hex;
using engine::Mat4;
using engine::MeshBuilder;
using engine::Quat;
using engine::Vec3;

// The on-foot character's proportions in fatigues.
constexpr std::uint32_t kUniform = 0x4f5d3a;
constexpr std::uint32_t kTrousers = 0x3c452c;
constexpr std::uint32_t kSkin = 0xc99a73;
constexpr std::uint32_t kHelmet = 0x38422a;
constexpr std::uint32_t kBoots = 0x1e1e1e;
constexpr std::uint32_t kRifle = 0x262626;
constexpr std::uint32_t kFlash = 0xffd75a;

constexpr Vec3 kShoulder{0, 1.45f, 0.05f};  // the arms turn about it
// Shared by the rifle mesh and the bullet spawner. The barrel's length is set separately: its box
// is centred at z 0.5 and 0.9 long, so it ends at 0.95, the z given here. Change them together.
constexpr Vec3 kMuzzle{0.12f, -0.05f, 0.95f};  // shoulder space
constexpr Vec3 kHitBox{0.6f, 1.85f, 0.45f};
constexpr float kTriggerHeight = 8;

// Arm angles, degrees of pitch (positive points the rifle down).
constexpr float kGunDown = 45;
constexpr float kAim = 0;
constexpr float kRecoil = -8;

// Turns a piece about its own origin first and then moves it, so `position` is where the piece's
// centre ends up.
Mat4 At(Vec3 position, Quat rotation = engine::QuatIdentity()) {
  return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
}

GameObject& Part(GameObject& parent, const char* name, Vec3 localPosition, engine::Mesh mesh,
                 std::shared_ptr<const engine::Material> material = nullptr) {
  GameObject& part = parent.GetScene().CreateObject(name, &parent);
  part.GetTransform().SetLocalPosition(localPosition);
  part.AddComponent<engine::MeshRenderer>(std::make_shared<const engine::Mesh>(std::move(mesh)),
                                          std::move(material));
  return part;
}

// Merged into a single mesh, so the whole body is one object with one renderer. The origin is at
// the soles: the boots span 0 to 0.1 in height and the helmet tops out at 1.99.
engine::Mesh BodyMesh() {
  engine::Mesh mesh;
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.5f, 0.7f, 0.3f}, Hex(kUniform)), At({0, 1.2f, 0}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.45f, 0.75f, 0.28f}, Hex(kTrousers)),
                     At({0, 0.48f, 0}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.47f, 0.1f, 0.34f}, Hex(kBoots)), At({0, 0.05f, 0.02f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Sphere(0.16f, 6, 8, Hex(kSkin)), At({0, 1.72f, 0}));
  MeshBuilder::Merge(mesh, MeshBuilder::Sphere(0.19f, 4, 8, Hex(kHelmet)), At({0, 1.8f, -0.01f}));
  return mesh;
}

// Both arms reaching forward to the rifle, shoulder space.
engine::Mesh ArmsMesh() {
  engine::Mesh mesh;
  const Quat forward = engine::AngleAxis(90, Vec3(1, 0, 0));  // the boxes' length along z
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.12f, 0.5f, 0.12f}, Hex(kUniform)),
                     At({-0.2f, -0.08f, 0.22f}, forward));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.12f, 0.55f, 0.12f}, Hex(kUniform)),
                     At({0.2f, -0.08f, 0.25f}, forward * engine::AngleAxis(-20, Vec3(0, 0, 1))));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.07f, 0.12f, 0.9f}, Hex(kRifle)),
                     At({kMuzzle.x, kMuzzle.y, 0.5f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.06f, 0.18f, 0.08f}, Hex(kRifle)),
                     At({kMuzzle.x, kMuzzle.y - 0.12f, 0.35f}));
  return mesh;
}

// One material for every soldier's flash, so they draw together.
std::shared_ptr<const engine::Material> FlashMaterial() {
  static const auto material = GlowMaterial(Hex(kFlash));
  return material;
}

// Track paths are object names below the soldier, so "Figure" and "Figure/Arms" must match the
// names given in AddSoldier.
void AddClips(engine::Animation& anim) {
  using engine::AnimationClip;
  // The arms sway from 45 to 49 degrees and back over 3 seconds; equal first and last keys let the
  // loop repeat without a jump.
  AnimationClip idle(missions::EnemyBehaviour::kIdleClip, engine::WrapMode::Loop,
                     engine::KeyInterpolation::Smooth);
  idle.Track("Figure/Arms")
      .Rotation(0, Vec3(kGunDown, 0, 0))
      .Rotation(1.5f, Vec3(kGunDown + 4, 0, 0))
      .Rotation(3, Vec3(kGunDown, 0, 0));
  // Holds the figure upright at its origin, the two values that the die clip changes.
  idle.Track("Figure").Rotation(0, Vec3(0)).Position(0, Vec3(0));
  anim.AddClip(std::move(idle));

  // One shot each pass: the clip's length is the soldier's rate of fire.
  const float period = 1 / kSoldierShotsPerSecond;
  AnimationClip firing(missions::EnemyBehaviour::kFiringClip, engine::WrapMode::Loop);
  // At one shot a second the period is 1 second: the kick peaks at 0.05, the aim is back at 0.2
  // and then holds. A rate above 5 a second would make the period shorter than the 0.2 key.
  firing.length = period;
  firing.Track("Figure/Arms")
      .Rotation(0, Vec3(kAim, 0, 0))
      .Rotation(0.05f, Vec3(kRecoil, 0, 0))
      .Rotation(0.2f, Vec3(kAim, 0, 0))
      .Rotation(period, Vec3(kAim, 0, 0));
  // Fires at the peak of the recoil. The component and its operation are given by name, so
  // renaming either means changing these strings.
  firing.Event(0.05f, "ShootBullet", "EnemyBehaviour");
  anim.AddClip(std::move(firing));

  // The figure ends raised by 0.2 because the helmet reaches 0.01 + 0.19 = 0.2 behind its axis;
  // flat on its back, it then rests at ground level instead of sinking in.
  AnimationClip die(missions::EnemyBehaviour::kDieClip, engine::WrapMode::Once,
                    engine::KeyInterpolation::Smooth);
  // Falls onto its back: the top of the figure turns away from its front.
  die.Track("Figure")
      .Rotation(0, Vec3(0))
      .Rotation(0.8f, Vec3(-90, 0, 0))
      .Position(0, Vec3(0))
      .Position(0.8f, Vec3(0, 0.2f, -0.1f));
  // The arms finish dropping at 0.5 seconds, before the body is down at 0.8.
  die.Track("Figure/Arms").Rotation(0, Vec3(kAim, 0, 0)).Rotation(0.5f, Vec3(kGunDown, 0, 0));
  anim.AddClip(std::move(die));
}

}  // namespace

GameObject& AddSoldier(GameObject& parent, Vec3 localPosition, float yawDegrees) {
  engine::Scene& scene = parent.GetScene();
  GameObject& soldier = scene.CreateObject("Soldier", &parent);
  soldier.GetTransform().SetLocalPosition(localPosition);
  soldier.GetTransform().SetLocalRotation(engine::AngleAxis(yawDegrees, engine::Vec3Up()));

  // Creation order sets the child indexes: the figure must come before the proximity box to be
  // child 0.
  GameObject& figure = scene.CreateObject("Figure", &soldier);
  Part(figure, "Body", Vec3(0), BodyMesh());
  GameObject& arms = Part(figure, "Arms", kShoulder, ArmsMesh());
  // Sits under the arms, so the muzzle follows the aim and the recoil.
  GameObject& spawner = scene.CreateObject("BulletSpawner", &arms);
  spawner.GetTransform().SetLocalPosition(kMuzzle);
  GameObject& flash = Part(spawner, "MuzzleFlash", Vec3(0, 0, 0.08f),
                           MeshBuilder::Cone(0.07f, 0.22f, 6, engine::White()), FlashMaterial());
  flash.GetTransform().SetLocalRotation(engine::AngleAxis(90, Vec3(1, 0, 0)));
  // Hidden from the start, so that no flash shows before a shot.
  flash.SetActive(false);

  auto& box = soldier.AddComponent<engine::BoxCollider>();
  box.SetSize(kHitBox);
  // Raised by half its height, so the box spans 0 to 1.85 from the soldier's feet.
  box.SetCenter(Vec3(0, kHitBox.y / 2, 0));

  GameObject& near = scene.CreateObject("Triggered", &soldier);
  auto& sight = near.AddComponent<engine::BoxCollider>();
  // The size is the full width: a range of 30 reaches 15 metres to each side of the soldier.
  sight.SetSize(Vec3(kSoldierSightRange, kTriggerHeight, kSoldierSightRange));
  // The centre lies at 8 / 2 - 1 = 3, so the box spans from 1 metre below the feet to 7 above and
  // also meets a player on slightly lower ground.
  sight.SetCenter(Vec3(0, kTriggerHeight / 2 - 1, 0));
  sight.SetTrigger(true);
  near.AddComponent<missions::Triggered>();

  auto& enemy = soldier.AddComponent<missions::EnemyBehaviour>();
  enemy.BulletSpawner = engine::ObjectRef(&spawner);
  // After EnemyBehaviour: the firing clip's events are resolved against it.
  AddClips(soldier.AddComponent<engine::Animation>());

  soldier.SetTag(std::string(missions::kEnemyTag));
  // Comes last, when all the soldier's children exist; a part added after this would not get the
  // layer from this call.
  SetLayerBelow(soldier, missions::kEnemyLayer);
  return soldier;
}

}  // namespace content
