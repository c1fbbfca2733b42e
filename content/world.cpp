#include "content/world.h"

#include <memory>
#include <string>

#include "engine/core/random.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/procedural_textures.h"
#include "engine/graphics/render_settings.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/scene/scene.h"

namespace content {

using engine::GameObject;
using engine::Hex;
using engine::MeshBuilder;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr int kRoadLayerNumber = 8;
constexpr float kRoadWidth = 14;     // two lanes each way
constexpr float kRoadLength = 900;
constexpr float kLandHalfSize = 1200;  // the land runs from -1200 to the shore in z, +-1200 in x
constexpr float kShoreZ = 500;         // 50 m past the end of the north road
constexpr float kSeaEndZ = 1500;
constexpr float kSeaSurfaceY = -1.2f;
constexpr float kSeaDepth = 6;
constexpr int kBuildings = 48;
constexpr float kSlabDepth = 1;  // of the ground's and the roads' colliders, below their surface

engine::MeshRenderer& Draw(GameObject& o, engine::Mesh mesh,
                           std::shared_ptr<const engine::Material> material) {
  auto& renderer = o.AddComponent<engine::MeshRenderer>();
  renderer.mesh = std::make_shared<const engine::Mesh>(std::move(mesh));
  renderer.material = std::move(material);
  return renderer;
}

std::shared_ptr<const engine::Material> Textured(const engine::Texture& texture) {
  auto material = std::make_shared<engine::Material>();
  material->texture = std::make_shared<const engine::Texture>(texture);
  return material;
}

// The layer of road surfaces, named once here at scene assembly.
int RoadLayer() {
  static const int layer = [] {
    engine::LayerNames::SetLayerName(kRoadLayerNumber, "Road");
    return kRoadLayerNumber;
  }();
  return layer;
}

}  // namespace

namespace {

// The sea north of the shore: a sandy bed, a see-through surface and the water volume, a
// trigger tagged "Water" that sends whatever falls in back to a respawn point.
void BuildSea(GameObject& world) {
  engine::Scene& scene = world.GetScene();
  const float seaLength = kSeaEndZ - kShoreZ;
  const float middleZ = (kShoreZ + kSeaEndZ) * 0.5f;
  GameObject& sea = scene.CreateObject("Sea", &world);
  sea.SetTag("Water");
  sea.SetLayer(engine::LayerNames::NameToLayer("Water"));
  sea.GetTransform().SetPosition(Vec3(0, kSeaSurfaceY, middleZ));
  auto water = std::make_shared<engine::Material>();
  water->color = engine::Color(0.16f, 0.42f, 0.62f, 0.78f);
  water->blend = engine::BlendMode::Alpha;
  water->doubleSided = true;
  Draw(sea, MeshBuilder::Plane(Vec2(2 * kLandHalfSize, seaLength), Hex(0xffffff)), water);
  auto& volume = sea.AddComponent<engine::BoxCollider>();
  volume.SetTrigger(true);
  volume.SetSize(Vec3(2 * kLandHalfSize, kSeaDepth, seaLength));
  volume.SetCenter(Vec3(0, -kSeaDepth * 0.5f + 0.2f, 0));

  GameObject& bed = scene.CreateObject("SeaBed", &world);
  bed.GetTransform().SetPosition(Vec3(0, kSeaSurfaceY - kSeaDepth, middleZ));
  Draw(bed, MeshBuilder::Plane(Vec2(2 * kLandHalfSize, seaLength), Hex(0xc9b98a)), nullptr);
  auto& bedSlab = bed.AddComponent<engine::BoxCollider>();
  bedSlab.SetSize(Vec3(2 * kLandHalfSize, kSlabDepth, seaLength));
  bedSlab.SetCenter(Vec3(0, -kSlabDepth * 0.5f, 0));
}

}  // namespace

std::vector<packages::MiniMapView::Road> StreetRoads() {
  const float half = kRoadLength * 0.5f;
  return {{{0, -half}, {0, half}, kRoadWidth}, {{-half, 0}, {half, 0}, kRoadWidth}};
}

void AddGameCamera(GameObject& object) {
  object.SetTag("MainCamera");
  auto& camera = object.AddComponent<engine::Camera>();
  camera.fieldOfView = 60;
  camera.nearClipPlane = 0.2f;
  camera.farClipPlane = 1200;
  camera.clearColor = Hex(0x9cc3e4);
}

void BuildWorld(GameObject& world, GameObject& mainCamera, engine::Random& random) {
  engine::Scene& scene = world.GetScene();
  AddGameCamera(mainCamera);
  mainCamera.GetTransform().SetPosition(Vec3(0, 3, -8));

  GameObject& sun = scene.CreateObject("Sun", &world);
  sun.AddComponent<engine::Light>().intensity = 1.05f;
  sun.GetTransform().SetEulerAngles(Vec3(50, 30, 0));
  auto& settings = world.AddComponent<engine::RenderSettings>();
  settings.fog = true;
  settings.fogColor = Hex(0xb9cde0);
  settings.fogStart = 120;
  settings.fogEnd = 700;

  // The land ends at the shore, a little past the end of the north road; the sea lies beyond.
  const float landLength = kShoreZ + kLandHalfSize;
  GameObject& ground = scene.CreateObject("Ground", &world);
  ground.GetTransform().SetPosition(Vec3(0, -0.05f, (kShoreZ - kLandHalfSize) * 0.5f));
  Draw(ground, MeshBuilder::Plane(Vec2(2 * kLandHalfSize, landLength), Hex(0x6d8f55)), nullptr);
  auto& groundSlab = ground.AddComponent<engine::BoxCollider>();
  groundSlab.SetSize(Vec3(2 * kLandHalfSize, kSlabDepth, landLength));
  groundSlab.SetCenter(Vec3(0, -kSlabDepth * 0.5f, 0));
  BuildSea(world);

  const int roadLayer = RoadLayer();

  const auto road = Textured(engine::MakeRoadTexture({}));
  for (int axis = 0; axis < 2; ++axis) {
    GameObject& strip = scene.CreateObject(axis == 0 ? "Road NS" : "Road EW", &world);
    const Vec3 along = axis == 0 ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
    const Vec3 path[] = {along * -kRoadLength * 0.5f, along * kRoadLength * 0.5f};
    engine::StripStyle style;
    style.width = kRoadWidth;
    style.color = Hex(0xffffff);
    style.uvLength = kRoadWidth;
    Draw(strip, MeshBuilder::Strip(path, style), road);
    strip.GetTransform().SetPosition(Vec3(0, axis * 0.01f, 0));  // the crossing does not flicker
    strip.SetLayer(roadLayer);
    auto& slab = strip.AddComponent<engine::BoxCollider>();
    slab.SetSize(axis == 0 ? Vec3(kRoadWidth, kSlabDepth, kRoadLength)
                           : Vec3(kRoadLength, kSlabDepth, kRoadWidth));
    // Both surfaces at y = 0 to the wheels: the strip lifted above for drawing is no kerb.
    slab.SetCenter(Vec3(0, -kSlabDepth * 0.5f - axis * 0.01f, 0));
  }

  // Blocks set back from both roads, heights and wall colours from the seed.
  const engine::Color walls[] = {Hex(0xc9bfae), Hex(0xb7c4cf), Hex(0xd8c7a8), Hex(0xa9b3a0),
                                 Hex(0xcfb3a3)};
  GameObject& blocks = scene.CreateObject("Buildings", &world);
  for (int i = 0; i < kBuildings; ++i) {
    const float side = (i % 2 == 0) ? 1.0f : -1.0f;
    const float along = float((i / 4) - 6) * 36.0f + random.Range(-6.0f, 6.0f);
    const bool northSouth = (i / 2) % 2 == 0;
    const float offset = side * (kRoadWidth * 0.5f + 18 + random.Range(0.0f, 10.0f));
    if (std::abs(along) < 26) continue;  // keep the crossing open
    const Vec3 at = northSouth ? Vec3(offset, 0, along) : Vec3(along, 0, offset);
    const float height = random.Range(12.0f, 60.0f);
    const Vec3 size(random.Range(16.0f, 26.0f), height, random.Range(16.0f, 26.0f));
    engine::WindowTextureStyle facade;
    facade.wall = walls[random.Range(0, int(std::size(walls)))];
    facade.floors = int(height / 4);
    facade.columns = int(size.x / 4);
    facade.seed = std::uint32_t(i + 1);
    GameObject& block = scene.CreateObject("Building " + std::to_string(i), &blocks);
    block.GetTransform().SetPosition(at + Vec3(0, height * 0.5f, 0));
    Draw(block, MeshBuilder::Box(size), Textured(engine::MakeWindowTexture(facade)));
    block.AddComponent<engine::BoxCollider>().SetSize(size);
  }
}

}  // namespace content
