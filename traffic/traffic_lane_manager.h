// TrafficLaneManager: the one component that owns the traffic: the lane network of every map,
// the vehicle templates, the spawned vehicles and their lane slots, the spark pool and the
// transforms around which traffic is simulated. This header holds its data; the spawning,
// despawning, road closing, movement and level-of-detail operations are added beside it.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/layers.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "traffic/traffic_records.h"

namespace engine {
class AudioSource;
struct AudioClip;
struct Material;
struct Template;
}  // namespace engine

namespace traffic {

class TrafficLaneManager final : public engine::Component {
  ENGINE_COMPONENT(TrafficLaneManager)

  using ActionWhenHit = traffic::ActionWhenHit;
  using ActionWhenFar = traffic::ActionWhenFar;
  using UpdateModes = traffic::UpdateModes;
  using BlockageType = traffic::BlockageType;
  using TemplateRef = const engine::Template*;

  // The first manager created keeps the place.
  static engine::Ref<TrafficLaneManager> Instance;

  // --- Authored settings ---
  ActionWhenHit TrafficActionWhenHit = ActionWhenHit::NothingIgnoreCollisions;
  ActionWhenFar TrafficActionWhenFar = ActionWhenFar::MoveInactiveUnderground;
  UpdateModes UpdateMovementOn = UpdateModes::PerFrame;      // which pass places vehicles
  UpdateModes UpdateCalculationsOn = UpdateModes::PerFrame;  // which pass moves them on lanes
  float DistanceBetweenVehicles = 10.0f;  // stopping distance, metres
  float AveragePlayerMass = 1000.0f;      // spawned vehicles get mass * this / 6000
  bool StopForOffRoadCars = true;         // queue behind a vehicle knocked off its lane
  bool ShortRoadOptimization = false;     // a road's placement stops at its first far vehicle
  bool OnlyRaycastWhenActivated = false;
  bool NeverRaycast = false;
  bool EditorDebugMode = false;
  int MapCount = 0;

  // --- The network and the vehicles ---
  // The maps; the index is the map id. Left empty when the city's lane network fails its
  // check at load (traffic_map_check.h): there is then no map to make active, and no traffic.
  std::vector<MapTrafficData> TrafficData;
  std::vector<VehicleTrafficData> CarTemplates;  // only VehicleObj is used
  int TotalAIVehicles = 0;  // spawned since the last despawn

  engine::LayerMask RoadLayer;      // hit by the ground rays
  engine::LayerMask PlayerLayer;
  engine::LayerMask AILayer;
  engine::LayerMask ObstacleLayer;  // sensed by vehicles off their lanes
  TemplateRef HitParticle = nullptr;
  engine::Ref<engine::AudioSource> HitSource;
  std::shared_ptr<const engine::AudioClip> BigHitSound;
  std::shared_ptr<const engine::AudioClip> SmallHitSound;
  std::shared_ptr<const engine::Material> BurntMaterial;
  TemplateRef SmokeParticlesTemplate = nullptr;
  TemplateRef FireParticlesTemplate = nullptr;
  TemplateRef ExplosionParticlesTemplate = nullptr;
  std::vector<SparkData> SparkPool;

  // Vehicles per calculation mode.
  int CalcMode3Count = 0;
  int CalcMode2Count = 0;
  int CalcMode1Count = 0;
  int CalcMode0Count = 0;

  // Publishes Instance and reads the graphics tier; the manager's own object exists.
  void Awake() override;
  void OnDestroy() override;

  // The spawned vehicles; the index is the vehicle id.
  std::vector<VehicleTrafficData>& GetCarData() { return CarObjects; }

 private:
  std::vector<VehicleTrafficData> CarObjects;
  int SparkID = 0;             // next pool entry, 0 .. 4
  int CachedGraphicsTier = 0;  // 0 is the lowest
  engine::Vec3 DespawnCarPosition{0.0f, -10000.0f, 0.0f};  // far vehicles park here
  float LaneWidth = 2.0f;  // half-width of the band in which the player blocks a lane
  int CachedActiveMap = -1;  // -1: none
  // Points into TrafficData, which keeps its shape once loaded.
  MapTrafficData* ActiveMapTrafficData = nullptr;
  std::vector<engine::ObjectRef> TrafficMonitoredTransforms;
  int CachedTrafficMonitoredTransformCount = 0;
  int RaycastsThisFrame = 0;
  int MaxRaycastsPerFrame = 0;
};

}  // namespace traffic
