// Buildings, trees and street furniture: a few shared meshes and materials, many objects.
//
// Lamp posts and traffic lights are fixed posts a car stops at. Benches, bins and the cones at
// some corners are loose props: each a frozen body under "LooseProps", whose UnfreezeManager
// lists them, knocked loose by the player's vehicle (traffic/unfreeze_on_collision.h).
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/city/city_builder.h"
#include "content/city/city_parts.h"
#include "engine/core/random.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/procedural_textures.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "traffic/unfreeze_manager.h"
#include "traffic/unfreeze_on_collision.h"

namespace content::city {

using engine::GameObject;
using engine::Hex;
using engine::MeshBuilder;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kWindowWidth = 3;  // metres of facade per window column
constexpr int kTileColumns = 4, kTileFloors = 4;  // windows in one repeat of a facade texture
constexpr float kPavementTop = kGroundY + kKerbHeight;
constexpr float kConeCornerShare = 0.15f;  // of the traffic-light corners

using MeshPtr = std::shared_ptr<const engine::Mesh>;

MeshPtr Share(engine::Mesh mesh) { return std::make_shared<const engine::Mesh>(std::move(mesh)); }

// A building's box with its facades tiled in whole windows: the texture repeats every
// kTileColumns windows across and kTileFloors storeys up, whatever the building's size. The
// roof takes the wall colour, darkened.
engine::Mesh BuildingMesh(const BuildingType& type) {
  const Vec3 size(type.width, float(type.floors) * kFloorHeight, type.depth);
  engine::Mesh mesh = MeshBuilder::Box(size);
  const Vec3 half = size * 0.5f;
  mesh.colors.resize(mesh.positions.size(), engine::White());
  mesh.uvs.resize(mesh.positions.size(), Vec2(0.0f));
  const float tileU = kWindowWidth * kTileColumns, tileV = kFloorHeight * kTileFloors;
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    const Vec3 p = mesh.positions[i] + half, n = mesh.normals[i];
    if (std::abs(n.y) > 0.5f) {
      mesh.uvs[i] = Vec2(0.01f, 0.01f);  // a wall pixel of the tile's corner
      mesh.colors[i] = engine::Color(0.62f, 0.62f, 0.64f, 1);
    } else {
      const float across = std::abs(n.x) > 0.5f ? p.z : p.x;
      mesh.uvs[i] = Vec2(across / tileU, p.y / tileV);
    }
  }
  mesh.name = "building";
  mesh.Changed();
  return mesh;
}

std::vector<std::shared_ptr<const engine::Material>> FacadeMaterials() {
  const std::array<engine::Color, kBuildingStyles> walls = {
      Hex(0xd9cbb3), Hex(0xb7c4cf), Hex(0xe0b9a0), Hex(0xa9b8a0), Hex(0xcfc6c0), Hex(0xc8a98f)};
  std::vector<std::shared_ptr<const engine::Material>> materials;
  for (int s = 0; s < kBuildingStyles; ++s) {
    engine::WindowTextureStyle facade;
    facade.wall = walls[s];
    facade.frame = walls[s] * 0.8f;
    facade.frame.a = 1;
    facade.columns = kTileColumns;
    facade.floors = kTileFloors;
    facade.litFraction = 0.06f;
    facade.seed = std::uint32_t(s + 1);
    auto material = std::make_shared<engine::Material>();
    material->name = "facade " + std::to_string(s);
    material->texture = std::make_shared<const engine::Texture>(engine::MakeWindowTexture(facade));
    materials.push_back(std::move(material));
  }
  return materials;
}

struct FurnitureMeshes {
  MeshPtr pine, broadleaf, lamp, bench, bin, trafficLight, cone;
};

FurnitureMeshes MakeFurnitureMeshes() {
  const engine::Color bark = Hex(0x6b4f35), steel = Hex(0x5d6268), wood = Hex(0x8a6240);
  FurnitureMeshes m;
  MeshBuilder b;
  b.Add(MeshBuilder::Cylinder(0.22f, 2.4f, 6, bark), Vec3(0, 1.2f, 0))
      .Add(MeshBuilder::Cone(2.0f, 3.6f, 7, Hex(0x3f7a3c)), Vec3(0, 3.6f, 0))
      .Add(MeshBuilder::Cone(1.5f, 2.8f, 7, Hex(0x4d8a43)), Vec3(0, 5.2f, 0));
  m.pine = Share(b.Build("pine"));
  b.Add(MeshBuilder::Cylinder(0.25f, 2.6f, 6, bark), Vec3(0, 1.3f, 0))
      .Add(MeshBuilder::Sphere(2.3f, 4, 7, Hex(0x5f9a45)), Vec3(0, 4.0f, 0));
  m.broadleaf = Share(b.Build("broadleaf"));
  b.Add(MeshBuilder::Cylinder(0.09f, 6, 6, steel), Vec3(0, 3, 0))
      .Add(MeshBuilder::Box(Vec3(0.08f, 0.08f, 1.5f), steel), Vec3(0, 5.95f, 0.7f))
      .Add(MeshBuilder::Box(Vec3(0.32f, 0.14f, 0.55f), Hex(0xfff1c4)), Vec3(0, 5.85f, 1.35f));
  m.lamp = Share(b.Build("lamp post"));
  b.Add(MeshBuilder::Box(Vec3(1.8f, 0.08f, 0.5f), wood), Vec3(0, 0.45f, 0))
      .Add(MeshBuilder::Box(Vec3(1.8f, 0.4f, 0.07f), wood), Vec3(0, 0.75f, -0.24f))
      .Add(MeshBuilder::Box(Vec3(0.08f, 0.45f, 0.45f), steel), Vec3(-0.8f, 0.22f, 0))
      .Add(MeshBuilder::Box(Vec3(0.08f, 0.45f, 0.45f), steel), Vec3(0.8f, 0.22f, 0));
  m.bench = Share(b.Build("bench"));
  b.Add(MeshBuilder::Cylinder(0.28f, 0.9f, 8, Hex(0x3d5a45)), Vec3(0, 0.45f, 0));
  m.bin = Share(b.Build("bin"));
  b.Add(MeshBuilder::Cylinder(0.1f, 3.6f, 6, steel), Vec3(0, 1.8f, 0))
      .Add(MeshBuilder::Box(Vec3(0.36f, 1.0f, 0.3f), Hex(0x26282b)), Vec3(0, 3.3f, 0))
      .Add(MeshBuilder::Box(Vec3(0.2f, 0.2f, 0.05f), Hex(0xd8382c)), Vec3(0, 3.62f, 0.16f))
      .Add(MeshBuilder::Box(Vec3(0.2f, 0.2f, 0.05f), Hex(0xe8a92c)), Vec3(0, 3.3f, 0.16f))
      .Add(MeshBuilder::Box(Vec3(0.2f, 0.2f, 0.05f), Hex(0x3cc45a)), Vec3(0, 2.98f, 0.16f));
  m.trafficLight = Share(b.Build("traffic light"));
  b.Add(MeshBuilder::Box(Vec3(0.42f, 0.04f, 0.42f), Hex(0x2b2b2b)), Vec3(0, 0.02f, 0))
      .Add(MeshBuilder::Cone(0.19f, 0.7f, 8, Hex(0xf0641e)), Vec3(0, 0.39f, 0))
      .Add(MeshBuilder::Cylinder(0.125f, 0.12f, 8, Hex(0xf2f2f2)), Vec3(0, 0.42f, 0));
  m.cone = Share(b.Build("traffic cone"));
  return m;
}

GameObject& Place(GameObject& parent, const char* name, Vec3 position, float heading,
                  const MeshPtr& mesh) {
  GameObject& o = parent.GetScene().CreateObject(name, &parent);
  o.SetLayer(kStreetPropLayer);
  o.GetTransform().SetPosition(position);
  o.GetTransform().SetEulerAngles(Vec3(0, heading, 0));
  Draw(o, mesh, nullptr);
  return o;
}

// A thin post a car stops at.
void AddPost(GameObject& o, float height) {
  auto& post = o.AddComponent<engine::BoxCollider>();
  post.SetSize(Vec3(0.25f, height, 0.25f));
  post.SetCenter(Vec3(0, height * 0.5f, 0));
}

// The shape and weight of a loose prop: a box standing on the object's origin.
struct LooseShape {
  Vec3 size;
  float centreZ;  // the bench's back sits behind its seat
  float mass;     // kg
};
constexpr LooseShape kBenchShape{{1.8f, 0.95f, 0.55f}, -0.02f, 45};
constexpr LooseShape kBinShape{{0.56f, 0.9f, 0.56f}, 0, 12};
constexpr LooseShape kConeShape{{0.4f, 0.75f, 0.4f}, 0, 3};

// A prop that stands frozen until the player's vehicle knocks it loose, named with its place
// among the loose props ("Bench 12") so that each has a path of its own. The body and collider
// go on before UnfreezeOnCollision, which finds them when it wakes.
void PlaceLoose(GameObject& parent, const char* kind, Vec3 position, float heading,
                const MeshPtr& mesh, const LooseShape& shape) {
  const std::string name = std::string(kind) + " " + std::to_string(parent.ChildCount());
  GameObject& o = Place(parent, name.c_str(), position, heading, mesh);
  auto& box = o.AddComponent<engine::BoxCollider>();
  box.SetSize(shape.size);
  box.SetCenter(Vec3(0, shape.size.y * 0.5f, shape.centreZ));
  o.AddComponent<engine::Rigidbody>().SetMass(shape.mass);
  o.AddComponent<traffic::UnfreezeOnCollision>();
}

// Cones along the kerb of the road coming into a crossing, behind its traffic light: the light
// faces the oncoming traffic, and the road lies to its right.
void PlaceCones(GameObject& parent, const Prop& light, const MeshPtr& cone) {
  const float h = glm::radians(light.heading);
  const Vec3 back(std::sin(h), 0, std::cos(h)), toRoad(back.z, 0, -back.x);
  for (int k = 0; k < 3; ++k)
    PlaceLoose(parent, "Cone", light.position + back * (2.5f + 1.4f * float(k)) + toRoad * 0.7f,
               0, cone, kConeShape);
}

// Shows the loose props once every one of them is awake (waking hides them).
class ShowLooseProps final : public engine::Component {
  ENGINE_COMPONENT(ShowLooseProps)
  // Every component of the scene is awake.
  void Start() override {
    if (auto* manager = Object().GetComponent<traffic::UnfreezeManager>())
      manager->ShowAllPhysicalObjects();
  }
};

}  // namespace

ENGINE_REGISTER(ShowLooseProps, c) {}

void BuildBuildings(GameObject& parent, const CityPlan& plan) {
  engine::Scene& scene = parent.GetScene();
  const auto& types = BuildingTypes();
  std::vector<MeshPtr> meshes;
  for (const BuildingType& type : types) meshes.push_back(Share(BuildingMesh(type)));
  const auto materials = FacadeMaterials();
  for (std::size_t i = 0; i < plan.buildings.size(); ++i) {
    const Building& b = plan.buildings[i];
    const BuildingType& type = types[std::size_t(b.type)];
    const float height = float(type.floors) * kFloorHeight;
    GameObject& o = scene.CreateObject("Building " + std::to_string(i), &parent);
    o.GetTransform().SetPosition(Vec3(b.centre.x, kPavementTop + height * 0.5f, b.centre.y));
    if (!b.alongX) o.GetTransform().SetEulerAngles(Vec3(0, 90, 0));
    Draw(o, meshes[std::size_t(b.type)], materials[std::size_t(b.style)]);
    o.AddComponent<engine::BoxCollider>().SetSize(Vec3(type.width, height, type.depth));
  }
}

void BuildStreetFurniture(GameObject& parent, const CityPlan& plan) {
  const FurnitureMeshes m = MakeFurnitureMeshes();
  // Tree kinds, turns and sizes are a matter of looks: drawn from the plan's seed, not stored.
  engine::Random random(plan.seed ^ 0x7ee5u);
  engine::Scene& scene = parent.GetScene();
  GameObject& trees = scene.CreateObject("Trees", &parent);
  for (const Vec3& at : plan.trees) {
    GameObject& tree = Place(trees, "Tree", at, random.Range(0.0f, 360.0f),
                             random.Chance(0.5f) ? m.pine : m.broadleaf);
    tree.GetTransform().SetLocalScale(Vec3(random.Range(0.8f, 1.3f)));
  }
  // Frozen props stand as still colliders, shown and hidden as cameras pass: a group of their
  // own keeps that coming and going away from the posts' cells.
  GameObject& loose = GroupStatics(scene.CreateObject("LooseProps", &parent));
  auto& manager = loose.AddComponent<traffic::UnfreezeManager>();
  for (const Prop& prop : plan.props) {
    switch (prop.kind) {
      case PropKind::LampPost:
        AddPost(Place(parent, "LampPost", prop.position, prop.heading, m.lamp), 6);
        break;
      case PropKind::TrafficLight:
        AddPost(Place(parent, "TrafficLight", prop.position, prop.heading, m.trafficLight), 3.6f);
        // Roadworks at some corners.
        if (random.Chance(kConeCornerShare)) PlaceCones(loose, prop, m.cone);
        break;
      case PropKind::Bench:
        PlaceLoose(loose, "Bench", prop.position, prop.heading, m.bench, kBenchShape);
        break;
      case PropKind::Bin: PlaceLoose(loose, "Bin", prop.position, prop.heading, m.bin, kBinShape); break;
    }
  }
  manager.PopulateList();
  loose.AddComponent<ShowLooseProps>();
}

}  // namespace content::city
