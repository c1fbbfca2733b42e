#include "content/world.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "content/city/city_builder.h"
#include "content/city/city_plan.h"
#include "content/city/lane_network.h"
#include "content/city/navigation_surfaces.h"
#include "content/sounds.h"
#include "content/traffic_vehicles.h"
#include "content/vehicle_templates.h"
#include "engine/audio/audio.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/render_settings.h"
#include "engine/core/log.h"
#include "engine/physics/layers.h"
#include "engine/platform/app_services.h"
#include "engine/scene/scene.h"
#include "traffic/limit_render_distance.h"
#include "traffic/navigation_mesh.h"
#include "traffic/traffic_lane_manager.h"

namespace content {

namespace {
constexpr float kTrafficCullDistance = 400;  // metres; the fog hides them from about 600 on
}  // namespace

using engine::GameObject;
using engine::Hex;
using engine::Vec3;

const city::CityPlan* CityPlanOf(const engine::Scene& scene) {
  GameObject* world = scene.Find("World");
  auto* map = world ? world->GetComponent<city::CityMap>() : nullptr;
  return map ? &map->plan : nullptr;
}

std::vector<packages::MiniMapView::Road> CityRoads(const engine::Scene& scene) {
  const city::CityPlan* plan = CityPlanOf(scene);
  return plan ? city::MiniMapRoads(*plan) : std::vector<packages::MiniMapView::Road>{};
}

std::vector<packages::MiniMapView::Area> CityMapAreas(const engine::Scene& scene) {
  const city::CityPlan* plan = CityPlanOf(scene);
  return plan ? city::MiniMapAreas(*plan) : std::vector<packages::MiniMapView::Area>{};
}

void AddGameCamera(GameObject& object) {
  city::NameCityLayers();
  object.SetTag("MainCamera");
  auto& camera = object.AddComponent<engine::Camera>();
  camera.fieldOfView = 60;
  camera.nearClipPlane = 0.2f;
  camera.farClipPlane = 1200;
  camera.clearColor = Hex(0x9cc3e4);
  // Benches, lamps and trees are lost in the fog long before the buildings are; traffic cars a
  // little later. Read when the camera wakes.
  NameTrafficLayer();
  object.AddComponent<traffic::LimitRenderDistance>(std::vector<traffic::LayerRenderLimitData>{
      {std::string(engine::LayerNames::LayerToName(city::kStreetPropLayer)),
       city::kStreetPropCullDistance},
      {std::string(kTrafficLayerName), kTrafficCullDistance},
  });
}

namespace {

// The traffic cars, their effects and sounds, and the layers the traffic tells apart.
void SetUpTraffic(traffic::TrafficLaneManager& manager, GameObject& templates) {
  NamePlayerLayer();
  AddTrafficVehicles(manager, templates);
  using engine::LayerMask;
  manager.RoadLayer = LayerMask::Of(city::kRoadLayer);
  manager.PlayerLayer = LayerMask::Of(kPlayerLayer);
  manager.AILayer = LayerMask::Of(kTrafficLayer);
  // What a car knocked off its lane steers round: buildings, posts, other cars and the player.
  manager.ObstacleLayer = LayerMask::Of(0) | LayerMask::Of(kTrafficLayer) |
                          LayerMask::Of(kPlayerLayer);
  // A car hit hard enough leaves its lane as a physical car, is pushed by the hit and drives
  // back to rejoin it.
  manager.TrafficActionWhenHit = traffic::ActionWhenHit::SmartAIDynamicallyRejoin;
  // A car that drives far from the player comes back on a hidden spot near it, so the hundred
  // cars fill the streets the player sees rather than the whole city; the buildings (default
  // layer) are what hides a spot.
  manager.TrafficActionWhenFar = traffic::ActionWhenFar::RelocateNearMonitored;
  manager.OcclusionLayer = LayerMask::Of(0);
  manager.HitSource = engine::Ref<engine::AudioSource>(
      &manager.Object().AddComponent<engine::AudioSource>());
  manager.BigHitSound = MakeClip("BigHit");
  manager.SmallHitSound = MakeClip("SmallHit");
}

}  // namespace

std::shared_ptr<const traffic::NavigationMesh> CityNavigationMesh(
    const city::CityPlan& plan, const std::filesystem::path& cacheFolder) {
  auto mesh = std::make_shared<traffic::NavigationMesh>();
  std::filesystem::path cache;
  if (!cacheFolder.empty())
    cache = cacheFolder / ("navmesh-" + city::NavigationKey(plan) + "-v" +
                           std::to_string(traffic::NavigationMesh::kBuilderVersion) + ".bin");
  std::error_code error;
  if (!cache.empty() && std::filesystem::exists(cache, error)) {
    std::ifstream in(cache, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (mesh->Load(bytes)) return mesh;
    engine::log::Error("traffic: the navigation mesh cache " + cache.string() +
                       " is unreadable; building the mesh again");
  }
  const city::DrivableSurfaces surfaces = city::MakeDrivableSurfaces(plan);
  traffic::NavMeshSettings settings;
  settings.cellSize = 1.0f;  // a lane is 3.5 m: coarse cells keep a whole city's build short
  std::string why;
  if (!mesh->Build(surfaces.vertices, surfaces.triangles, settings, &why)) {
    engine::log::Error("traffic: no navigation mesh (" + why + "); cars knocked off "
                       "their lanes drive straight back");
    return nullptr;
  }
  if (!cache.empty()) {
    std::filesystem::create_directories(cacheFolder, error);
    // Written aside and renamed, so that a file under the cache's name is always whole.
    const std::vector<std::uint8_t> bytes = mesh->Save();
    std::filesystem::path aside = cache;
    aside += ".part";
    {
      std::ofstream out(aside, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      if (!out) error = std::make_error_code(std::errc::io_error);
    }
    if (!error) std::filesystem::rename(aside, cache, error);
    if (error) {
      std::filesystem::remove(aside, error);
      engine::log::Error("traffic: the navigation mesh cache " + cache.string() +
                         " could not be written");
    }
  }
  return mesh;
}


const city::CityPlan& BuildWorld(GameObject& world, GameObject& mainCamera,
                                 std::uint32_t citySeed, int blocksPerSide) {
  engine::Scene& scene = world.GetScene();
  AddGameCamera(mainCamera);

  GameObject& sun = scene.CreateObject("Sun", &world);
  sun.AddComponent<engine::Light>().intensity = 1.05f;
  sun.GetTransform().SetEulerAngles(Vec3(50, 30, 0));
  auto& settings = world.AddComponent<engine::RenderSettings>();
  settings.fog = true;
  settings.fogColor = Hex(0xb9cde0);
  settings.fogStart = 160;
  settings.fogEnd = 900;

  const city::CityPlan& plan = city::BuildCity(world, city::MakeCityPlan(citySeed, blocksPerSide));
  traffic::TrafficLaneManager& traffic = city::BuildLaneNetwork(world, plan);
  SetUpTraffic(traffic, scene.CreateObject("TrafficTemplates", &world));
  const engine::AppServices* app = scene.GetServices().app;
  // Kept in the user's cache folder: it can always be built again.
  traffic.NavMesh = CityNavigationMesh(plan, app ? app->CacheFolder() : std::filesystem::path());
  // Behind and above the spawn point, looking along its lane, until a vehicle takes the camera.
  mainCamera.GetTransform().SetPosition(plan.spawn.position + Vec3(0, 3, -8));
  return plan;
}

}  // namespace content
