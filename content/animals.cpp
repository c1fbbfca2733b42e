#include "content/animals.h"

#include <memory>
#include <utility>

#include "content/template_shelf.h"
#include "engine/core/log.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "missions/bird.h"
#include "missions/layers.h"
#include "missions/self_destroy.h"

namespace content {

using engine::GameObject;
using engine::Hex;
using engine::Mat4;
using engine::MeshBuilder;
using engine::Quat;
using engine::Vec3;
using MeshPtr = std::shared_ptr<const engine::Mesh>;

namespace {

constexpr std::uint32_t kFeather = 0xf2f2ee;
constexpr std::uint32_t kWing = 0x9aa3ad;
constexpr std::uint32_t kWingTip = 0x2b2b2b;
constexpr std::uint32_t kBeak = 0xf2c230;
constexpr std::uint32_t kEye = 0x1b1b1b;
constexpr std::uint32_t kDolphinBack = 0x5f7d95;
constexpr std::uint32_t kDolphinBelly = 0xc9d3da;

constexpr float kWingSpan = 0.85f;  // shoulder to tip, metres, before kBirdScale
constexpr float kBirdScale = 2;
constexpr float kShoulderX = 0.12f;
constexpr float kDolphinRadius = 0.35f;
constexpr float kDolphinLength = 2.4f;
constexpr float kTailZ = -0.9f;  // where the tail stock hinges
constexpr double kEffectLifetime = 2;  // seconds: the last feather or drop has gone

Mat4 Place(Vec3 position, Quat rotation = engine::QuatIdentity(), Vec3 scale = Vec3(1.0f)) {
  return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation) *
         glm::scale(Mat4(1.0f), scale);
}
Quat About(float degrees, Vec3 axis) { return engine::AngleAxis(degrees, axis); }
// Cones point up (+y); this turns one to point forward (+z).
Quat PointForward() { return engine::FromToRotation(engine::Vec3Up(), engine::Vec3Forward()); }

GameObject& Part(GameObject& parent, const char* name, Vec3 localPosition, const MeshPtr& mesh) {
  GameObject& part = parent.GetScene().CreateObject(name, &parent);
  part.SetLayer(missions::kBirdLayer);
  part.GetTransform().SetLocalPosition(localPosition);
  if (mesh) part.AddComponent<engine::MeshRenderer>().mesh = mesh;
  return part;
}

// ------------------------------------------------------------------ bird

struct BirdMeshes {
  MeshPtr body, wingLeft, wingRight;
};

// A gull about its centre, beak towards +z.
engine::Mesh BirdBody() {
  engine::Mesh mesh;
  MeshBuilder::Merge(mesh, MeshBuilder::Sphere(0.18f, 6, 8, Hex(kFeather)),
                     Place(Vec3(0), engine::QuatIdentity(), {1.0f, 0.9f, 2.2f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Sphere(0.12f, 6, 8, Hex(kFeather)), Place({0, 0.1f, 0.38f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Cone(0.035f, 0.16f, 6, Hex(kBeak)),
                     Place({0, 0.08f, 0.55f}, PointForward()));
  for (float x : {-0.07f, 0.07f})
    MeshBuilder::Merge(mesh, MeshBuilder::Sphere(0.02f, 4, 6, Hex(kEye)), Place({x, 0.14f, 0.46f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.26f, 0.03f, 0.22f}, Hex(kFeather)),
                     Place({0, 0.02f, -0.46f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.24f, 0.032f, 0.06f}, Hex(kWingTip)),
                     Place({0, 0.02f, -0.58f}));
  return mesh;
}

// One wing from its shoulder (the origin) out along `side` (-1 left, +1 right): a grey inner
// wing and a dark swept-back tip.
engine::Mesh BirdWing(float side) {
  engine::Mesh mesh;
  const float inner = kWingSpan * 0.7f, outer = kWingSpan - inner;
  MeshBuilder::Merge(mesh, MeshBuilder::Box({inner, 0.04f, 0.32f}, Hex(kWing)),
                     Place({side * inner * 0.5f, 0, 0}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({outer, 0.035f, 0.22f}, Hex(kWingTip)),
                     Place({side * (inner + outer * 0.5f), 0, -0.05f}, About(side * 12, {0, 1, 0})));
  return mesh;
}

// Wings beat between up and down twice a second, the body rising a little on the downstroke.
engine::AnimationClip FlyClip() {
  engine::AnimationClip clip("flyNormal", engine::WrapMode::Loop, engine::KeyInterpolation::Smooth);
  constexpr float kUp = 35, kDown = -25;
  // A turn about z lifts a tip at +x and lowers one at -x: the left wing turns the other way.
  clip.Track("Body/Wing L").Rotation(0, Vec3(0, 0, -kUp)).Rotation(0.25f, Vec3(0, 0, -kDown))
      .Rotation(0.5f, Vec3(0, 0, -kUp));
  clip.Track("Body/Wing R").Rotation(0, Vec3(0, 0, kUp)).Rotation(0.25f, Vec3(0, 0, kDown))
      .Rotation(0.5f, Vec3(0, 0, kUp));
  clip.Track("Body").Position(0, Vec3(0)).Position(0.25f, Vec3(0, 0.06f, 0))
      .Position(0.5f, Vec3(0));
  return clip;
}

// Shot: the wings fold up over the back and the body rolls over as it drops.
engine::AnimationClip FallClip() {
  engine::AnimationClip clip("deathGoToFallNormal", engine::WrapMode::Once);
  constexpr float kFolded = 80;
  constexpr float kRaised = 35;
  clip.Track("Body/Wing L").Rotation(0, Vec3(0, 0, -kRaised)).Rotation(0.4f, Vec3(0, 0, -kFolded));
  clip.Track("Body/Wing R").Rotation(0, Vec3(0, 0, kRaised)).Rotation(0.4f, Vec3(0, 0, kFolded));
  clip.Track("Body").Rotation(0, Vec3(0)).Rotation(0.6f, Vec3(20, 0, 160));
  return clip;
}

void BuildBird(GameObject& root, const BirdMeshes& meshes, Vec3 releasePoint,
               const engine::Template* deathEffect) {
  root.SetLayer(missions::kBirdLayer);
  root.GetTransform().SetPosition(releasePoint);
  // Twice a gull's size: a bird is shot at from tens of metres away, where life size is a speck.
  root.GetTransform().SetLocalScale(Vec3(kBirdScale));
  GameObject& body = Part(root, "Body", Vec3(0), meshes.body);
  Part(body, "Wing L", {-kShoulderX, 0.05f, 0.02f}, meshes.wingLeft);
  Part(body, "Wing R", {kShoulderX, 0.05f, 0.02f}, meshes.wingRight);
  // Wings and body together, a little generous: the player shoots them from far below.
  auto& box = root.AddComponent<engine::BoxCollider>();
  box.SetSize({2 * (kShoulderX + kWingSpan), 0.5f, 1.0f});
  // The bird flies itself; shot, the body takes over and it falls.
  auto& rb = root.AddComponent<engine::Rigidbody>();
  rb.SetKinematic(true);
  auto& anim = root.AddComponent<engine::Animation>();
  anim.AddClip(FlyClip());
  anim.AddClip(FallClip());
  root.AddComponent<missions::bird>().DeathEffect = deathEffect;
}

// ------------------------------------------------------------------ dolphin

struct DolphinMeshes {
  MeshPtr body, tail;
};

// About its centre, nose towards +z: a long grey back over a pale belly, the beak, the dorsal
// fin and two flippers.
engine::Mesh DolphinBody() {
  engine::Mesh mesh;
  const float r = kDolphinRadius;
  MeshBuilder::Merge(mesh, MeshBuilder::Sphere(r, 8, 10, Hex(kDolphinBack)),
                     Place(Vec3(0), engine::QuatIdentity(), {0.9f, 0.85f, 2.9f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Sphere(r * 0.85f, 8, 10, Hex(kDolphinBelly)),
                     Place({0, -0.08f, 0.1f}, engine::QuatIdentity(), {0.85f, 0.7f, 2.6f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Cone(0.09f, 0.4f, 6, Hex(kDolphinBack)),
                     Place({0, -0.05f, 1.05f}, PointForward()));
  MeshBuilder::Merge(mesh, MeshBuilder::Cone(0.13f, 0.38f, 4, Hex(kDolphinBack)),
                     Place({0, r * 0.85f + 0.12f, -0.1f}, About(-25, {1, 0, 0})));
  for (float side : {-1.0f, 1.0f})
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.36f, 0.04f, 0.18f}, Hex(kDolphinBack)),
                       Place({side * 0.36f, -0.16f, 0.4f}, About(side * -25, {0, 0, 1})));
  for (float side : {-1.0f, 1.0f})
    MeshBuilder::Merge(mesh, MeshBuilder::Sphere(0.03f, 4, 6, Hex(kEye)),
                       Place({side * 0.2f, 0.06f, 0.78f}));
  return mesh;
}

// From its hinge (the origin) backwards: the tail stock and the flukes.
engine::Mesh DolphinTail() {
  engine::Mesh mesh;
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.16f, 0.2f, 0.5f}, Hex(kDolphinBack)),
                     Place({0, 0, -0.22f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.75f, 0.04f, 0.24f}, Hex(kDolphinBack)),
                     Place({0, 0, -0.52f}));
  return mesh;
}

// Quick strokes of the tail, the body rocking against them.
engine::AnimationClip SwimClip() {
  engine::AnimationClip clip("fastswim2", engine::WrapMode::Loop, engine::KeyInterpolation::Smooth);
  clip.Track("Body/Tail").Rotation(0, Vec3(-22, 0, 0)).Rotation(0.3f, Vec3(22, 0, 0))
      .Rotation(0.6f, Vec3(-22, 0, 0));
  clip.Track("Body").Rotation(0, Vec3(4, 0, 0)).Rotation(0.3f, Vec3(-4, 0, 0))
      .Rotation(0.6f, Vec3(4, 0, 0));
  return clip;
}

void BuildDolphin(GameObject& root, const DolphinMeshes& meshes,
                  const engine::Template* deathEffect) {
  root.SetLayer(missions::kBirdLayer);
  // The leap carries it west (-x): it faces that way.
  root.GetTransform().SetEulerAngles(Vec3(0, -90, 0));
  GameObject& body = Part(root, "Body", Vec3(0), meshes.body);
  Part(body, "Tail", {0, 0, kTailZ}, meshes.tail);
  auto& capsule = root.AddComponent<engine::CapsuleCollider>();
  capsule.SetDirection(engine::Axis::Z);
  capsule.SetRadius(kDolphinRadius);
  capsule.SetHeight(kDolphinLength);
  // Mass 1: the leap's push for one step sends it about 13 m up, back in the water in 3.3 s.
  root.AddComponent<engine::Rigidbody>();
  root.AddComponent<engine::Animation>().AddClip(SwimClip());
  auto& animal = root.AddComponent<missions::bird>();
  animal.Dolphin = true;
  animal.DeathEffect = deathEffect;
}

// ------------------------------------------------------------------ effects

// A one-shot burst thrown all round that falls and fades.
engine::ParticleSettings Burst(int count, engine::ColorRange colors, engine::Range size,
                               engine::Range speed, float gravity) {
  engine::ParticleSettings s;
  s.duration = 0.2f;
  s.looping = false;
  s.rateOverTime = 0;
  s.bursts = {{0.0f, count, 1, 0.0f}};
  s.startLifetime = {0.7f, 1.4f};
  s.startSpeed = speed;
  s.startSize = size;
  s.startColor = colors;
  s.endTint = engine::Rgb(1, 1, 1, 0);
  s.gravityModifier = gravity;
  s.drag = 1.5f;
  s.shapeAngle = 180;
  s.shapeRadius = 0.3f;
  s.maxParticles = count;
  return s;
}

engine::Template MakeEffect(const char* name, engine::ParticleSettings settings) {
  return {name, [settings](GameObject& root) {
            root.AddComponent<engine::ParticleSystem>(settings);
            root.AddComponent<missions::SelfDestroy>().TimeToDestroy = kEffectLifetime;
          }};
}

// Feathers drifting down where a bird is hit.
engine::Template MakeFeathersTemplate() {
  return MakeEffect("Feathers", Burst(16, {Hex(kFeather), Hex(kWing)}, {0.12f, 0.24f},
                                      {1.5f, 3.5f}, 0.1f));
}

// Spray where a dolphin is hit.
engine::Template MakeSplashTemplate() {
  return MakeEffect("Splash", Burst(24, {Hex(0xeef6fa, 0.9f), Hex(0x9cc7de, 0.8f)},
                                    {0.15f, 0.35f}, {3.0f, 6.0f}, 1.0f));
}

}  // namespace

engine::Template MakeBirdTemplate(Vec3 releasePoint, const engine::Template* deathEffect) {
  BirdMeshes meshes{std::make_shared<const engine::Mesh>(BirdBody()),
                    std::make_shared<const engine::Mesh>(BirdWing(-1)),
                    std::make_shared<const engine::Mesh>(BirdWing(1))};
  return {"Bird", [meshes, releasePoint, deathEffect](GameObject& root) {
            BuildBird(root, meshes, releasePoint, deathEffect);
          }};
}

engine::Template MakeDolphinTemplate(const engine::Template* deathEffect) {
  DolphinMeshes meshes{std::make_shared<const engine::Mesh>(DolphinBody()),
                       std::make_shared<const engine::Mesh>(DolphinTail())};
  return {"Dolphin", [meshes, deathEffect](GameObject& root) {
            BuildDolphin(root, meshes, deathEffect);
          }};
}

// ------------------------------------------------------------------ DolphinSpawner

ENGINE_REGISTER(DolphinSpawner, c) { c.Op("ReleaseDolphin", &DolphinSpawner::ReleaseDolphin); }

void DolphinSpawner::Start() {
  if (!DolphinTemplate) {
    engine::log::Error("DolphinSpawner: no dolphin template");
    return;
  }
  InvokeRepeating("ReleaseDolphin", Every, Every);
}

void DolphinSpawner::ReleaseDolphin() {
  const game::canvas_handler* h = GetScene().Get<game::canvas_handler>();
  if (!h || !h->Player || !DolphinTemplate) return;
  const Vec3 player = h->Player->GetTransform().Position();
  if (glm::distance(player, GetTransform().Position()) > Reach) return;
  GetScene().Instantiate(*DolphinTemplate);  // the dolphin places itself
}

// ------------------------------------------------------------------ assembly

void AddAnimalTemplates(game::canvas_handler& h, GameObject& world) {
  TemplateShelf& shelf = ShelfOn(world);
  Vec3 goal(0.0f);
  if (h.PositionForBird) {
    goal = h.PositionForBird->GetTransform().Position();
  } else {
    engine::log::Error("content: no PositionForBird to release the birds from");
  }
  h.BirdTemplate = shelf.Add(MakeBirdTemplate(goal + kBirdReleaseOffset,
                                              shelf.Add(MakeFeathersTemplate())));

  using missions::bird;
  GameObject& dolphins = world.GetScene().CreateObject("Dolphins", &world);
  dolphins.GetTransform().SetPosition(Vec3((bird::kDolphinMinX + bird::kDolphinMaxX) * 0.5f,
                                           bird::kDolphinY,
                                           (bird::kDolphinMinZ + bird::kDolphinMaxZ) * 0.5f));
  dolphins.AddComponent<DolphinSpawner>().DolphinTemplate =
      shelf.Add(MakeDolphinTemplate(shelf.Add(MakeSplashTemplate())));
}

}  // namespace content
