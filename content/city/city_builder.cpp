/*
 * Builds the town's scene objects from a plan and hands the minimap its roads and areas. BuildCity
 * stores the plan in a CityMap, then works in two passes: the road and block builders put their
 * colliders on an object for each road and block, but gather the visible surfaces in shared
 * Districts, which DrawDistricts later turns into merged meshes. Both builders must therefore
 * finish before the drawing pass. Land, sea, buildings and furniture don't go through the
 * districts and follow afterwards.
 */
#include "content/city/city_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "content/city/city_parts.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/procedural_textures.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/static_collider_group.h"
#include "engine/scene/scene.h"

namespace content::city {

using engine::GameObject;
using engine::Hex;
using engine::MeshBuilder;
using engine::Vec2;
using engine::Vec3;

ENGINE_REGISTER(CityMap, c) {}

namespace {

constexpr float kSlabDepth = 1;        // of the colliders, below their surface
// Lower than the roads, because the grass plane runs under the whole town and would flicker
// through any surface at its own height.
constexpr float kGrassY = kGroundY - 0.1f;
constexpr float kDistrictSize = 400;   // surfaces and still colliders are merged per square
constexpr float kPavementTop = kGroundY + kKerbHeight;
constexpr float kSeaBedY = kSeaSurfaceY - kSeaDepth;

const engine::Color kAsphalt = Hex(0x3a3d42);
const engine::Color kPavement = Hex(0xb9b5ab);
const engine::Color kKerb = Hex(0x9c988f);
const engine::Color kLawn = Hex(0x78a25a);
const engine::Color kParkLawn = Hex(0x6c9a4c);
const engine::Color kGrass = Hex(0x7f9b5c);

std::shared_ptr<const engine::Material> Textured(const engine::Texture& texture) {
  auto material = std::make_shared<engine::Material>();
  material->texture = std::make_shared<const engine::Texture>(texture);
  return material;
}

// A static box collider on `object`, from `top` down by kSlabDepth, over the area.
void AddSlab(GameObject& object, const Area& area, float top, float depth = kSlabDepth) {
  auto& slab = object.AddComponent<engine::BoxCollider>();
  const Vec2 c = area.Centre(), s = area.Size();
  slab.SetSize(Vec3(s.x, depth, s.y));
  // The centre is relative to the object, so the object must already stand at its final position,
  // unrotated and unscaled. With top 0 and depth 1 on an object at the origin, the centre's height
  // is -0.5.
  slab.SetCenter(Vec3(c.x, top - depth * 0.5f, c.y) - object.GetTransform().Position());
}

// A box between two heights over an area, merged into `into`.
void AddBlockBox(MeshBuilder& into, const Area& area, float bottom, float top,
                 engine::Color color) {
  const Vec2 c = area.Centre(), s = area.Size();
  into.Add(MeshBuilder::Box(Vec3(s.x, top - bottom, s.y), color),
           Vec3(c.x, (top + bottom) * 0.5f, c.y));
}

// The merged surfaces of one district.
struct District {
  MeshBuilder roads;      // textured asphalt with markings
  MeshBuilder junctions;  // plain asphalt
  MeshBuilder pavements;  // vertex-coloured slabs
  bool hasRoads = false, hasJunctions = false, hasPavements = false;
};

// Sorts surfaces into squares of kDistrictSize counted from the land's lowest corner.
class Districts {
 public:
  explicit Districts(const Area& land) : origin_(land.min) {}
  District& At(Vec2 p) {
    // Rounds down rather than towards zero, so that points on either side of the origin don't
    // share a square: 399 gives 0, 400 gives 1 and -1 gives -1.
    const int i = int(std::floor((p.x - origin_.x) / kDistrictSize));
    const int j = int(std::floor((p.y - origin_.y) / kDistrictSize));
    // Creates an empty district on first use. Map entries stay put when others are added, so
    // callers may keep the reference across later calls.
    return districts_[{i, j}];
  }
  std::map<std::pair<int, int>, District>& All() { return districts_; }

 private:
  Vec2 origin_;
  std::map<std::pair<int, int>, District> districts_;
};

void BuildRoads(GameObject& parent, const CityPlan& plan, Districts& districts) {
  engine::Scene& scene = parent.GetScene();
  const float half = kRoadWidth * 0.5f;
  engine::StripStyle style;
  style.width = kRoadWidth;
  style.uvLength = kRoadWidth;
  for (int r = 0; r < plan.ordinaryRoads; ++r) {
    const Road& road = plan.roads[r];
    const Vec3 a = plan.nodes[road.from].position, b = plan.nodes[road.to].position;
    // The two nodes must lie apart, since a zero length has no direction to normalise.
    const Vec3 d = glm::normalize(b - a);
    // The surface stops at the intersections' squares; the slab runs node to node, so the
    // squares have solid ground under them from both crossing roads.
    const Vec3 path[] = {a + d * half, b - d * half};
    // The midpoint picks the district, so a road that crosses a boundary is still drawn whole in
    // one mesh.
    District& district = districts.At(Vec2(a.x + b.x, a.z + b.z) * 0.5f);
    district.roads.Add(MeshBuilder::Strip(path, style));
    district.hasRoads = true;

    GameObject& slab = scene.CreateObject("Road " + std::to_string(r), &parent);
    slab.SetLayer(kRoadLayer);
    // Sorted because a road may run towards lower coordinates. The box is axis-aligned, so it fits
    // only roads along x or z. With a half width of 5, nodes at (0, 0) and (100, 0) give (-5, -5)
    // to (105, 5), which covers both crossings.
    const Vec2 lo(std::min(a.x, b.x), std::min(a.z, b.z)), hi(std::max(a.x, b.x), std::max(a.z, b.z));
    AddSlab(slab, {lo - Vec2(half), hi + Vec2(half)}, kGroundY);
  }
  for (const Node& node : plan.nodes) {
    District& district = districts.At(Vec2(node.position.x, node.position.z));
    // Fills the square the strips leave open. It is drawn at the node's own height while the slabs
    // lie at kGroundY, so the nodes must be at that height for wheels to meet the visible surface.
    district.junctions.Add(MeshBuilder::Plane(Vec2(kRoadWidth), kAsphalt), node.position);
    district.hasJunctions = true;
  }
}

// `a` less the part `cut` covers, as up to four rectangles given to `add` (a itself when they do
// not overlap).
template <typename Add>
void AroundCut(const Area& a, const Area& cut, Add add) {
  const Area c{glm::max(a.min, cut.min), glm::min(a.max, cut.max)};
  // Areas that merely touch count as apart, and so does an empty cut, so a plan without a spawn
  // bay keeps its blocks whole.
  if (c.min.x >= c.max.x || c.min.y >= c.max.y) {
    add(a);
    return;
  }
  // Full-height pieces on either side, then the parts below and above the cut between them, so no
  // two overlap. For a square from 0 to 10 and a cut of x 4 to 6, y -5 to 3, the clipped cut
  // starts at y 0: the lower piece has no height and is dropped, and the upper one runs from y 3
  // to 10.
  const Area pieces[] = {{a.min, {c.min.x, a.max.y}},
                         {{c.max.x, a.min.y}, a.max},
                         {{c.min.x, a.min.y}, {c.max.x, c.min.y}},
                         {{c.min.x, c.max.y}, {c.max.x, a.max.y}}};
  for (const Area& piece : pieces)
    if (piece.min.x < piece.max.x && piece.min.y < piece.max.y) add(piece);
}

// Each block: a pavement ring with a kerb round a lawn, all at pavement height, one slab; the
// spawn bay is cut out of its pavement and laid at road height.
void BuildBlocks(GameObject& parent, const CityPlan& plan, Districts& districts) {
  engine::Scene& scene = parent.GetScene();
  // Reaches just under the grass so that no gap shows at the foot of the blocks.
  const float bottom = kGrassY - 0.05f;
  for (std::size_t i = 0; i < plan.blocks.size(); ++i) {
    const Block& block = plan.blocks[i];
    const Area& a = block.area;
    const float w = kPavementWidth;
    MeshBuilder& mesh = districts.At(a.Centre()).pavements;
    districts.At(a.Centre()).hasPavements = true;
    // The first two strips take the corners and the other two are shortened by w, so nothing is
    // laid twice. A block must be wider than 2w each way for the ring and lawn to have a positive
    // size.
    const Area strips[] = {{a.min, {a.max.x, a.min.y + w}},
                           {{a.min.x, a.max.y - w}, a.max},
                           {{a.min.x, a.min.y + w}, {a.min.x + w, a.max.y - w}},
                           {{a.max.x - w, a.min.y + w}, {a.max.x, a.max.y - w}}};
    for (const Area& strip : strips)
      AroundCut(strip, plan.spawnBay, [&](const Area& piece) {
        AddBlockBox(mesh, piece, bottom, kPavementTop, kPavement);
      });
    // The lawn is not cut, so the spawn bay has to stay within the pavement ring.
    AddBlockBox(mesh, {a.min + Vec2(w), a.max - Vec2(w)}, bottom, kPavementTop,
                block.park ? kParkLawn : kLawn);
    GameObject& slab = scene.CreateObject("Block " + std::to_string(i), &parent);
    AroundCut(a, plan.spawnBay, [&](const Area& piece) { AddSlab(slab, piece, kPavementTop); });
  }
  const Area& bay = plan.spawnBay;
  if (bay.min.x < bay.max.x && bay.min.y < bay.max.y) {
    GameObject& bayObj = scene.CreateObject("Spawn Bay", &parent);
    bayObj.SetLayer(kRoadLayer);
    AddSlab(bayObj, bay, kGroundY);
    District& district = districts.At(bay.Centre());
    // Joins the plain asphalt of the junctions, which is drawn on the road layer, so the bay
    // object itself needs only its collider.
    district.junctions.Add(MeshBuilder::Plane(bay.Size(), kAsphalt),
                           Vec3(bay.Centre().x, kGroundY, bay.Centre().y));
    district.hasJunctions = true;
  }
}

// The ground round the town, the promenade and quay along the coast, the sea bed, the
// see-through sea and its water volume.
void BuildLandAndSea(GameObject& parent, const CityPlan& plan) {
  engine::Scene& scene = parent.GetScene();
  GameObject& ground = scene.CreateObject("Ground", &parent);
  {
    const Vec2 c = plan.land.Centre(), s = plan.land.Size();
    // Placed before AddSlab, which subtracts this position; moving the object afterwards would
    // carry the collider away with it.
    ground.GetTransform().SetPosition(Vec3(c.x, kGrassY, c.y));
    Draw(ground, std::make_shared<const engine::Mesh>(MeshBuilder::Plane(s, kGrass)), nullptr);
    AddSlab(ground, plan.land, kGrassY);
  }

  // The promenade runs from the coastal road's kerb to the water; its front is the quay wall.
  float coastalKerb = plan.land.min.y;
  // The coast lies towards greater z, so the furthest node marks the coastal road. A greatest z of
  // 500 with a half width of 5 puts the kerb at 505.
  for (const Node& n : plan.nodes) coastalKerb = std::max(coastalKerb, n.position.z + kRoadWidth * 0.5f);
  const Area promenade{Vec2(plan.land.min.x, coastalKerb), Vec2(plan.land.max.x, kCoastZ)};
  {
    GameObject& quay = scene.CreateObject("Promenade", &parent);
    MeshBuilder mesh;
    AddBlockBox(mesh, promenade, kSeaBedY, kPavementTop, kPavement);
    Draw(quay, std::make_shared<const engine::Mesh>(mesh.Build("promenade")), nullptr);
    AddSlab(quay, promenade, kPavementTop);
  }

  const Vec2 c = plan.sea.Centre(), s = plan.sea.Size();
  GameObject& sea = scene.CreateObject("Sea", &parent);
  sea.SetTag("Water");
  sea.SetLayer(engine::LayerNames::NameToLayer("Water"));
  sea.GetTransform().SetPosition(Vec3(c.x, kSeaSurfaceY, c.y));
  auto water = std::make_shared<engine::Material>();
  water->color = engine::Color(0.16f, 0.42f, 0.62f, 0.72f);
  water->blend = engine::BlendMode::Alpha;
  water->doubleSided = true;
  Draw(sea, std::make_shared<const engine::Mesh>(MeshBuilder::Plane(s, Hex(0xffffff))), water);
  // The volume reaches a little above the surface, so a car rolling in is caught at once.
  auto& volume = sea.AddComponent<engine::BoxCollider>();
  // A trigger lets bodies sink through the surface instead of resting on it; the sea bed's slab is
  // what stops them.
  volume.SetTrigger(true);
  volume.SetSize(Vec3(s.x, kSeaDepth + 0.2f, s.y));
  // Keeps the bottom on the sea bed and puts all the extra height on top: a depth of 10 gives a
  // height of 10.2 centred at -4.9, so the box spans -10 to 0.2 from the surface.
  volume.SetCenter(Vec3(0, -kSeaDepth * 0.5f + 0.1f, 0));

  GameObject& bed = scene.CreateObject("SeaBed", &parent);
  bed.GetTransform().SetPosition(Vec3(c.x, kSeaBedY, c.y));
  Draw(bed, std::make_shared<const engine::Mesh>(MeshBuilder::Plane(s, Hex(0xc9b98a))), nullptr);
  AddSlab(bed, plan.sea, kSeaBedY);
}

void DrawDistricts(GameObject& parent, Districts& districts) {
  engine::Scene& scene = parent.GetScene();
  engine::RoadTextureStyle roadStyle;
  roadStyle.lanes = kLanesPerRoad;
  roadStyle.asphalt = kAsphalt;
  const auto roadMaterial = Textured(engine::MakeRoadTexture(roadStyle));
  int n = 0;
  for (auto& [key, district] : districts.All()) {
    // One number per district, whichever surfaces it has, so "Roads 3" and "Pavements 3" cover the
    // same square and a kind's numbers may have gaps.
    const std::string suffix = " " + std::to_string(n++);
    if (district.hasRoads) {
      GameObject& o = scene.CreateObject("Roads" + suffix, &parent);
      o.SetLayer(kRoadLayer);
      Draw(o, std::make_shared<const engine::Mesh>(district.roads.Build("roads")), roadMaterial);
    }
    if (district.hasJunctions) {
      GameObject& o = scene.CreateObject("Intersections" + suffix, &parent);
      o.SetLayer(kRoadLayer);
      Draw(o, std::make_shared<const engine::Mesh>(district.junctions.Build("intersections")),
           nullptr);
    }
    if (district.hasPavements) {
      GameObject& o = scene.CreateObject("Pavements" + suffix, &parent);
      Draw(o, std::make_shared<const engine::Mesh>(district.pavements.Build("pavements")),
           nullptr);
    }
  }
}

}  // namespace

// Returns the object it was given, so a parent can be created, grouped and passed on in one
// expression.
GameObject& GroupStatics(GameObject& object) {
  object.AddComponent<engine::StaticColliderGroup>().SetCellSize(kDistrictSize);
  return object;
}

// Adds a new renderer on each call, so call it once per object. Meshes coloured by their vertices
// pass a null material.
void Draw(GameObject& object, std::shared_ptr<const engine::Mesh> mesh,
          std::shared_ptr<const engine::Material> material) {
  auto& renderer = object.AddComponent<engine::MeshRenderer>();
  renderer.mesh = std::move(mesh);
  renderer.material = std::move(material);
}

void NameCityLayers() {
  engine::LayerNames::SetLayerName(kRoadLayer, "Road");
  engine::LayerNames::SetLayerName(kStreetPropLayer, "StreetProps");
}

const CityPlan& BuildCity(GameObject& world, CityPlan plan) {
  NameCityLayers();
  engine::Scene& scene = world.GetScene();
  auto& map = world.AddComponent<CityMap>();
  map.plan = std::move(plan);
  // The parameter has been moved from, so everything below reads the stored plan. The returned
  // reference lasts only as long as the CityMap.
  const CityPlan& p = map.plan;

  Districts districts(p.land);
  GameObject& roads = GroupStatics(scene.CreateObject("Roads", &world));
  BuildRoads(roads, p, districts);
  GameObject& blocks = GroupStatics(scene.CreateObject("Blocks", &world));
  BuildBlocks(blocks, p, districts);
  // Needs the roads and the blocks done first, since the spawn bay adds to the junction meshes
  // too; geometry gathered after this call would not be drawn.
  DrawDistricts(roads, districts);
  // The ground, the promenade and the sea bed stay apart, each as wide as the town.
  BuildLandAndSea(world, p);
  BuildBuildings(GroupStatics(scene.CreateObject("Buildings", &world)), p);
  BuildStreetFurniture(GroupStatics(scene.CreateObject("StreetFurniture", &world)), p);
  return p;
}

std::vector<packages::MiniMapView::Road> MiniMapRoads(const CityPlan& plan) {
  std::vector<packages::MiniMapView::Road> roads;
  for (int r = 0; r < plan.ordinaryRoads; ++r) {
    const Road& road = plan.roads[r];
    const Vec3 a = plan.nodes[road.from].position, b = plan.nodes[road.to].position;
    // World z becomes the map's y. The width comes from the plan, whereas BuildRoads lays
    // kRoadWidth, so the two must agree for the map to match the streets.
    roads.push_back({Vec2(a.x, a.z), Vec2(b.x, b.z), road.width});
  }
  return roads;
}

std::vector<packages::MiniMapView::Area> MiniMapAreas(const CityPlan& plan) {
  using packages::MiniMapView;
  std::vector<MiniMapView::Area> areas;
  const auto rectangle = [](const Area& a) {
    // Goes round the outline so that neighbouring corners share an edge: (0, 0), (10, 0), (10, 5),
    // (0, 5). Any order that jumps across the diagonal would make the shape cross itself.
    return std::vector<Vec2>{a.min, {a.max.x, a.min.y}, a.max, {a.min.x, a.max.y}};
  };
  areas.push_back({rectangle(plan.sea), MiniMapView::AreaKind::Water});
  for (const Block& block : plan.blocks)
    if (block.park) areas.push_back({rectangle(block.area), MiniMapView::AreaKind::Park});
  return areas;
}

}  // namespace content::city
