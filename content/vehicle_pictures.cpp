#include "content/vehicle_pictures.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/graphics/bounds.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"

namespace content {
namespace {

using engine::Vec3;

// Where the camera stands, seen from the vehicle: turned this far from the nose towards the
// vehicle's right side (so the nose points right in the picture), and raised this far.
constexpr float kAzimuth = 52;    // degrees
constexpr float kElevation = 17;  // degrees
// A long lens flattens the perspective the way product shots do.
constexpr float kFieldOfView = 22;
constexpr float kMargin = 0.04f;
// The key light comes from above, behind the camera's left shoulder: the top brightest, then
// the side facing the camera, the nose a little darker.
const Vec3 kLightTravels = engine::SafeNormalize(Vec3(-0.55f, -1.0f, -0.35f));
constexpr engine::Color kLight{1.0f, 0.97f, 0.9f, 1.0f};
constexpr engine::Color kAmbient{0.46f, 0.48f, 0.54f, 1.0f};
// The shadow spreads this much beyond the vehicle's footprint and is this dark under it.
constexpr float kShadowSpread = 1.35f;
constexpr float kShadowDarkness = 0.7f;

// A soft rounded blot, dark in the middle and gone at the edges (only the alpha matters).
std::shared_ptr<const engine::Texture> ShadowTexture() {
  static const std::shared_ptr<const engine::Texture> texture = [] {
    auto t = std::make_shared<engine::Texture>();
    t->name = "vehicle picture shadow";
    t->width = t->height = 64;
    t->rgba.assign(std::size_t(64 * 64 * 4), 0);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const float u = (float(x) + 0.5f) / 32 - 1, v = (float(y) + 0.5f) / 32 - 1;
        // A superellipse: square-ish like a footprint, round at the corners.
        const float d = std::pow(std::pow(std::abs(u), 4.0f) + std::pow(std::abs(v), 4.0f), 0.25f);
        const float edge = std::clamp((1 - d) / 0.45f, 0.0f, 1.0f);
        t->rgba[std::size_t(y * 64 + x) * 4 + 3] =
            std::uint8_t(255 * kShadowDarkness * edge * edge * (3 - 2 * edge));
      }
    return t;
  }();
  return texture;
}

std::shared_ptr<const engine::Material> ShadowMaterial() {
  static const std::shared_ptr<const engine::Material> material = [] {
    auto m = std::make_shared<engine::Material>();
    m->name = "vehicle picture shadow";
    m->color = engine::Color(0, 0, 0, 1);
    m->texture = ShadowTexture();
    m->repeatTexture = false;
    m->unlit = true;
    m->blend = engine::BlendMode::Alpha;
    return m;
  }();
  return material;
}

engine::Bounds MeshBoundsOf(const engine::GameObject& root) {
  engine::Bounds box;
  const engine::GameObject* roots[] = {&root};
  engine::ForEachShownMesh(roots, [&box](const engine::MeshRenderer& r, const engine::Mat4& world) {
    box.Encapsulate(engine::TransformBounds(world, r.mesh->LocalBounds()));
  });
  return box;
}

}  // namespace

std::string VehicleSpriteName(int vehicle) { return "vehicle_" + std::to_string(vehicle); }

VehiclePictureStage::VehiclePictureStage() { scene_.BeginLoad(); }

VehiclePictureShot VehiclePictureStage::Show(const engine::Template& vehicle) {
  if (vehicle_) scene_.DestroyImmediate(*vehicle_);
  if (shadow_) scene_.DestroyImmediate(*shadow_);
  vehicle_ = &scene_.Instantiate(vehicle);
  shadow_ = nullptr;

  VehiclePictureShot shot;
  shot.objects.push_back(vehicle_);
  const engine::Bounds box = MeshBoundsOf(*vehicle_);
  if (!box.Empty()) {
    shadow_ = &scene_.CreateObject("Shadow");
    const Vec3 size = box.Size();
    // Just above the lowest point (the tyres' contact), so the floor does not fight the tyres.
    shadow_->GetTransform().SetPosition({box.Center().x, box.min.y + 0.01f, box.Center().z});
    const engine::Vec2 footprint =
        engine::Vec2(size.x, size.z) + engine::Vec2(std::min(size.x, size.z) * (kShadowSpread - 1));
    shadow_->AddComponent<engine::MeshRenderer>(
        std::make_shared<const engine::Mesh>(engine::MeshBuilder::Plane(footprint)), ShadowMaterial());
    shot.objects.push_back(shadow_);
  }

  const float az = glm::radians(kAzimuth), el = glm::radians(kElevation);
  const Vec3 towardsCamera{std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
  engine::PictureView view;
  view.rotation = engine::LookRotation(-towardsCamera);
  view.fieldOfView = kFieldOfView;
  view.lightDirection = kLightTravels;
  view.lightColor = kLight;
  view.ambient = kAmbient;
  // Framed on the vehicle alone: the shadow may run off the edges, the vehicle never does.
  shot.view = engine::FrameObjects(std::span<const engine::GameObject* const>(shot.objects.data(), 1),
                                   view, float(kVehiclePictureWidth) / kVehiclePictureHeight, kMargin);
  return shot;
}

}  // namespace content
