// TrafficLaneManager: the one component that owns the traffic: the lane network of every map,
// the vehicle templates, the spawned vehicles and their lane slots, the spark pool and the
// transforms around which traffic is simulated.
//
// Sources by concern: traffic_lane_manager.cpp (creation, sparks, maps, monitored transforms,
// roads, the two passes and the despawn), traffic_lane_spawn.cpp (spawning and filling),
// traffic_lane_lookahead.cpp (what stands ahead of a place on a lane), traffic_lane_movement.cpp
// (the movement pass), traffic_far_movement.cpp (its step for far vehicles),
// traffic_level_of_detail.cpp (calculation modes and ground alignment) and
// traffic_far_relocation.cpp (far vehicles brought back near).
//
// Frame: each physics step runs the off-lane vehicles' physics driving and, when configured, the
// movement pass and the placement; each frame sets the ground-ray budget and, when configured,
// runs them instead. Both passes are idle until a map is active, a transform is monitored and a
// vehicle has been spawned.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/physics/layers.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "traffic/traffic_records.h"

namespace engine {
class AudioSource;
struct AudioClip;
class Camera;
struct Material;
struct Template;
}  // namespace engine

namespace traffic {

class NavigationMesh;

// A vehicle template of the manager's CarTemplates: the builder of the vehicle's object tree,
// whose root carries VehicleRefData and AICarHandler.
struct TrafficCarTemplate {
  const engine::Template* VehicleObj = nullptr;
  float FleeWhenHitChance = 0;  // 0 .. 1; authored, not used by the traffic
};

class TrafficLaneManager final : public engine::Component {
  ENGINE_COMPONENT(TrafficLaneManager)

  using ActionWhenHit = traffic::ActionWhenHit;
  using ActionWhenFar = traffic::ActionWhenFar;
  using UpdateModes = traffic::UpdateModes;
  using BlockageType = traffic::BlockageType;
  using TemplateRef = const engine::Template*;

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
  std::vector<TrafficCarTemplate> CarTemplates;
  int TotalAIVehicles = 0;  // spawned since the last despawn

  engine::LayerMask RoadLayer;      // hit by the ground rays
  engine::LayerMask PlayerLayer;
  engine::LayerMask AILayer;
  engine::LayerMask ObstacleLayer;  // sensed by vehicles off their lanes
  // What hides a lane spot from the main camera (buildings) when far vehicles are relocated.
  engine::LayerMask OcclusionLayer;
  TemplateRef HitParticle = nullptr;
  engine::Ref<engine::AudioSource> HitSource;
  std::shared_ptr<const engine::AudioClip> BigHitSound;
  std::shared_ptr<const engine::AudioClip> SmallHitSound;
  std::shared_ptr<const engine::Material> BurntMaterial;
  TemplateRef SmokeParticlesTemplate = nullptr;
  TemplateRef FireParticlesTemplate = nullptr;
  TemplateRef ExplosionParticlesTemplate = nullptr;
  std::vector<SparkData> SparkPool;
  // Where cars knocked off their lanes plan their way back; without one (or one not built)
  // they drive straight back to their lane position.
  std::shared_ptr<const NavigationMesh> NavMesh;

  // Vehicles per calculation mode.
  int CalcMode3Count = 0;
  int CalcMode2Count = 0;
  int CalcMode1Count = 0;
  int CalcMode0Count = 0;

  // Claims the scene's place, reads the graphics tier and fills the spark pool; the manager's own
  // object exists, and HitParticle is authored when the scene is loaded as a whole.
  void Awake() override;
  // The per-frame pass: the ground-ray budget, then the work configured PerFrame.
  void Update() override;
  // The per-physics-step pass: off-lane vehicles drive, then the work configured PerPhysicsStep.
  void FixedUpdate() override;
  // A despawn cut short by the manager going away finishes at once.
  void OnDisable() override;

  // --- Sparks ---
  // Appends five silent copies of HitParticle (none without a template).
  void CreateSparkPool();
  // Plays pool entries 0 .. 4 in strict rotation; a sixth impact restarts the first.
  void ActivateSparkAt(engine::Vec3 InPos);

  // The spawned vehicles; the index is the vehicle id. A deque, so that a record keeps its
  // address while vehicles are added: each vehicle's controller holds its own.
  std::deque<VehicleTrafficData>& GetCarData() { return CarObjects; }

  // --- Maps and roads ---
  // Makes map MapID active and reopens its roads. An id TrafficData does not hold (a network
  // that failed its check leaves none) is logged and leaves no map active.
  void SetActiveMap(int MapID);
  // -1 when no map is active.
  int ActiveMap() const { return CachedActiveMap; }
  MapTrafficData* ActiveMapData() { return ActiveMapTrafficData; }
  // Closed roads refuse vehicles coming from preceding lanes; those already on them drive on.
  // A road id the active map does not hold, or no active map, is logged and changes nothing.
  void CloseRoad(int RoadID);
  void CloseIntersection(int IntersectionID);
  void ResetAllClosedRoads();
  // Lanes()[LaneID] of road RoadID of the active map; the link must name an existing lane.
  TrafficLaneData& GetLane(const JointLaneData& LaneData);

  // --- Monitored transforms (traffic is simulated around them) ---
  void ClearMonitoredTransforms();
  void AddMonitoredTransform(engine::ObjectRef InTransform);  // duplicates count twice
  void RemoveMonitoredTransform(const engine::ObjectRef& InTransform);  // every entry of it
  int MonitoredTransformCount() const { return CachedTrafficMonitoredTransformCount; }

  // --- Spawning and despawning ---
  // One attempt to put a vehicle on a free spot of a lane of an ordinary road, away from the
  // monitored transforms; a negative ForceRoad or ForceLane is chosen at random. A refusal is
  // silent and changes nothing. Refused while a despawn is still clearing the lanes.
  void SpawnRandomTrafficVehicle(int ForceRoad, int ForceLane);
  // Spawn attempts at random places until TotalAIVehicles reaches WantedVehicles, giving up
  // after kFillAttemptsWithoutSpawn attempts in a row that add nothing (the network is full
  // near enough, or has no ordinary road). Returns the number of vehicles added.
  int FillTraffic(int WantedVehicles);
  static constexpr int kFillAttemptsWithoutSpawn = 2000;
  // The same fill spread over frames, so that a city of thousands fills without a long frame:
  // each frame (this one first) makes attempts until FillSecondsPerFrame of it are spent or
  // FillSpawnsPerFrame vehicles were added, and the fill ends as FillTraffic does. A fill already
  // running takes the new count; a despawn ends it.
  void StartFillTraffic(int WantedVehicles);
  bool IsFilling() const { return filling_; }
  // How far the fill has come, 0 .. 1: 1 when none runs.
  float FillProgress() const;
  // The most seconds one frame of the last fill over frames spent spawning.
  float LongestFillFrame() const { return longestFillFrame_; }
  // 1.5 ms, so that with one attempt slower than any before it (a lane's slots or the car
  // records growing) a frame still spends less than 2 ms on spawning.
  float FillSecondsPerFrame = 0.0015f;
  int FillSpawnsPerFrame = 200;
  // Metres a second an on-lane vehicle covers at speed factor 1.
  static constexpr float kFullSpeed = 15.0f;
  // Destroys every vehicle over several frames (DoDespawnAllTraffic); at once, TotalAIVehicles
  // is 0 and both passes are idle. Nothing happens without vehicles or an active map.
  void DespawnAllTraffic();
  bool IsDespawning() const { return despawning_; }

  // --- What lies ahead on a lane (used by the spawn and the movement pass) ---
  // The first vehicle strictly between the two progresses: Player when the player holds it up
  // (its last blockage was Player), AI otherwise; None when there is none.
  BlockageType GetTrafficBlockState(const TrafficLaneData& SelectedLane, float MinProgress,
                                    float MaxProgress) const;
  // Looks DistanceMultiplier stopping distances ahead of MinProgress: the lane itself, then
  // (mode 0 and 1) the start of the following lanes and (mode 0) the player beside the lane.
  BlockageType IsVehicleInProgress(const TrafficLaneData& SelectedLane, float MinProgress,
                                   int CalculationMode, float DistanceMultiplier) const;
  // Whether a vehicle may enter NewLane: closed roads refuse; ordinary roads need their first
  // stopping distance free; intersections go by their lanes' wait flags.
  bool CanJoinLane(const TrafficLaneData& NewLane, const AIVehicleLaneData& CurVehicleLaneData,
                   float CarDistance, bool IsRoadChange) const;

  // --- Movement and level of detail ---
  // Advances the vehicles of one road along their lanes by DeltaTime seconds.
  void UpdateAIMovement(TrafficRoadData& CurRoad, float DeltaTime);
  // Sorts a slot's vehicle into a calculation mode by its distance from the nearest monitored
  // transform, sets its body up for it, and returns the seconds to its next distance check.
  float UpdateAICalculationMode(AIVehicleLaneData& LaneData, TrafficLaneData& CurLane,
                                engine::Vec3 Position);
  // Turns and lifts an on-lane vehicle onto the road at WantedVehiclePosition and records
  // LastTargetPosition, where the placement moves it.
  void AlignToRoad(VehicleTrafficData& CurCarData, TrafficLaneData& CurLane,
                   AIVehicleLaneData& CurVehicleLaneData, engine::Vec3 WantedVehiclePosition,
                   float DeltaTime, bool ForceRaycast);

  // --- Far vehicles brought back near (RelocateNearMonitored) ---
  // Vehicles moved per frame at most, so that a crowd turning far at once costs no frame.
  static constexpr int kRelocationsPerFrame = 2;
  // Random lane spots tried for one vehicle before it waits for its next distance check.
  static constexpr int kRelocationAttempts = 24;
  // A far vehicle further than this from every monitored transform is relocated, metres.
  static constexpr float kRelocateBeyond = 280.0f;
  // The band round the first monitored transform where relocated vehicles go, metres: within
  // kRelocateBeyond, so a relocated vehicle stays put, and wide, so that a standing player is
  // not crowded by all of them at once.
  static constexpr float kRelocationInner = 160.0f;
  static constexpr float kRelocationOuter = 260.0f;
  // Moves up to kRelocationsPerFrame queued far vehicles; part of the per-frame pass.
  void RelocateFarVehicles();
  // Far vehicles waiting for a spot.
  int PendingRelocations() const { return int(relocationQueue_.size()); }
  // Vehicles moved near since the manager was created.
  int RelocatedVehicles() const { return relocatedCount_; }

  // Ground rays allowed this frame.
  int RaycastBudget() const { return MaxRaycastsPerFrame; }
  // Ground rays cast so far this frame.
  int RaycastsCast() const { return RaycastsThisFrame; }

 private:
  // Both passes run only with vehicles, a monitored transform and an active map.
  bool PassesMayRun() const;

  // What the passes read of one lane of the active map, packed by lane: a road's lanes in
  // order, the roads in order, road r's first at laneStart_[r]. A city holds tens of thousands
  // of lanes; reading these in one array instead of through each lane's curve handle keeps a
  // pass over thousands of far vehicles from waiting on memory.
  struct LaneEntry {
    TrafficLaneData* lane = nullptr;
    LaneBezierHandler* curve = nullptr;  // null: the curve is gone, the lane is not moved on
    float length = 0;  // the curve's baked length; 0 or less: not baked, asked of the curve
    int road = 0;
  };
  // The entries are made again when another map is active, the map's roads were replaced or a
  // lane curve was destroyed or measured anew (LaneBezierHandler::ShapeStamp), and then each
  // empty lane gets room for a few slots; the walk marks are made again when the vehicle count
  // changed too.
  void RefreshLanes();
  // The passes walk only the lanes marked as holding a slot, and the placement only those
  // marked as holding a near one (calculation mode 0 to 2). Every add of a slot by the manager
  // marks its lane (NoteSlotAdded), the movement of a lane marks it near again by what it
  // holds afterwards, and a walk drops the marks of lanes it finds empty. All lanes are looked
  // at again when the vehicle count or the map changed since the last look, which is when code
  // outside the manager puts slots in lanes (a fixture, a tool); a calculation mode is the
  // manager's to change.
  void NoteSlotAdded(const TrafficLaneData& lane, int mode);
  // The entry of a lane of the active map by its index; -1 when the entries are not those of
  // the active map or it holds no such lane.
  int EntryOf(const TrafficLaneData& lane) const;
  int EntryOf(const JointLaneData& link) const;
  // A lane's curve (null: none) and its length as the curve's GetLength(10, false) gives it:
  // from the lane's entry while the entries are current, else from the lane itself.
  struct LaneShape {
    LaneBezierHandler* curve;
    float length;
  };
  LaneShape ShapeAt(int entry, const TrafficLaneData& lane) const;
  LaneShape ShapeOf(const TrafficLaneData& lane) const { return ShapeAt(EntryOf(lane), lane); }
  LaneShape ShapeOf(const JointLaneData& link) const;
  // The lanes of the roads holding a marked lane, road by road in order: on each such road,
  // with `move`, the movement of its marked lanes, then with `place` the placement of its near
  // ones. The physics step's walk (inPhysicsStep) places only when UpdateMovementOn says so,
  // drives the vehicles knocked off their lanes, and ends at a near vehicle without a body.
  void WalkRoads(bool move, bool place, bool inPhysicsStep, float DeltaTime);
  // Moves the vehicles of lane `l` of `road` along it (the movement pass of one lane), then
  // marks the lane near by what it holds, at `nearMark` when it has an entry.
  void MoveLane(TrafficRoadData& road, int l, LaneBezierHandler& curve, float length,
                float DeltaTime, std::uint8_t* nearMark);
  // The placement loop of the lanes of one road from its entry `first`; inPhysicsStep adds the
  // physics driving of off-lane vehicles. False when a vehicle without a body ends the physics
  // step's pass.
  bool PlaceRoad(TrafficRoadData& road, std::size_t first, bool inPhysicsStep);
  void PlaceVehicle(VehicleTrafficData& vehicle);
  // One movement step of a far vehicle's slot on its lane, without its record, when no
  // distance check is due (traffic_far_movement.cpp): Moved when it drove on along the lane,
  // AtLaneEnd when it stands at the lane's end (its progress at 1, its timers not yet lowered)
  // and is to take or wait for its exit, Full, with the slot untouched, when the full step is
  // needed.
  enum class FarStep { Full, Moved, AtLaneEnd };
  FarStep MoveFarSlot(const TrafficLaneData& lane, AIVehicleLaneData& slot, float length,
                      float DeltaTime) const;
  // The end of lane `l` of `road` for its slot `s`, standing at progress 1: a dead end stops it,
  // otherwise it draws its exit when it has none and moves there when the exit takes it, or
  // waits. True when the slot has left the lane (the reference to it is then gone).
  bool ReachLaneEnd(TrafficRoadData& road, int l, int s, engine::Random& random);
  // Whether the following lane `exit` takes the vehicle of `slot` at its lane's end:
  // CanJoinLane accepts, an ordinary lane has nobody at its very start (joined in this pass),
  // and an intersection lane's own ordinary exits would accept too, so nobody waits inside one.
  bool ExitAccepts(const AIVehicleLaneData& slot, const JointLaneData& exit) const;
  // The lane of the intersection road that another vehicle than `vehicleId` has claimed and
  // still waits for at the end of its own lane; null when there is no such claim.
  const TrafficLaneData* ClaimedByOther(const TrafficRoadData& road, int vehicleId) const;
  // A vehicle refused by a turning path that waits for a clear intersection, or by an ordinary
  // one that waits for the former to empty, claims the intersection when its way out would take
  // it: the lanes that hold it up take nobody new until it is in, so that it is not kept out
  // for ever by crossing traffic.
  void ClaimClearIntersection(const AIVehicleLaneData& slot, const TrafficLaneData& lane,
                              int laneId, const JointLaneData& exit);
  // Whether a monitored transform sounds its vehicle's horn a little behind `progress` of the
  // lane: in the lane, facing its way.
  bool SirenBehind(const TrafficLaneData& lane, float progress) const;
  // Makes way for a siren: the slot moves to the road's next lower lane when that one runs the
  // same way and takes it beside and behind its place, and the vehicle blends across.
  bool ChangeLaneForSiren(TrafficRoadData& road, int laneId, int slotIndex);
  // Whether this alignment of a vehicle in `mode` casts a ground ray, by the frame's budget.
  bool WantsGroundRay(const VehicleTrafficData& vehicle, int mode, float DeltaTime,
                      bool ForceRaycast) const;
  engine::Routine DoDespawnAllTraffic();
  engine::Routine DoFillTraffic();
  // Spawn attempts towards WantedVehicles until the fill's streak of refusals ends it, at most
  // maxSpawns added and, when timed, no attempt started after `deadline`.
  void FillAttempts(int WantedVehicles, int maxSpawns, bool timed,
                    std::chrono::steady_clock::time_point deadline);
  void StopFill();
  void FinishDespawn();
  // The scene's random source, or the manager's own in a scene without one.
  engine::Random& Rng();
  // Smallest squared distance from a point to a monitored transform that still exists.
  float NearestMonitoredDistanceSquared(engine::Vec3 point) const;

  // A far vehicle waiting for a spot, with the lane it was in when it was queued.
  struct PendingRelocation {
    int VehicleID, RoadID, LaneID;
  };
  // A place on a lane of an ordinary road about the relocation band's distance from the player.
  struct RelocationCandidate {
    int RoadID, LaneID;
    float Progress;
  };
  // Samples the ordinary lanes every few metres for places in the band round `centre`; kept
  // until the player has moved on a little, so a frame of relocations costs one sampling.
  void GatherRelocationCandidates(engine::Vec3 centre, float inner, float outer);
  void QueueRelocation(const AIVehicleLaneData& slot, const TrafficLaneData& lane);
  // Moves one queued vehicle onto a spot near the first monitored transform hidden from the
  // main camera (null: none looks); false when none of the spots tried would do.
  bool RelocateVehicle(const PendingRelocation& pending, const engine::Camera* camera);
  // The scene's main camera (null: none), kept from one frame to the next.
  const engine::Camera* MainCamera();
  // Whether `camera` (null: none looks) cannot see a vehicle standing at `spot`.
  bool HiddenFromCamera(const engine::Camera* camera, engine::Vec3 spot, int layer) const;
  // The way the first monitored transform travels (unit, flat), from its moves between frames.
  engine::Vec3 MonitoredTravelDirection();

  std::deque<VehicleTrafficData> CarObjects;
  int SparkID = 0;             // next pool entry, 0 .. 4
  int CachedGraphicsTier = 0;  // 0 is the lowest
  engine::Vec3 DespawnCarPosition{0.0f, -10000.0f, 0.0f};  // far vehicles park here
  float LaneWidth = 2.0f;  // half-width of the band in which the player blocks a lane
  int CachedActiveMap = -1;  // -1: none
  // Points into TrafficData, which keeps its shape once loaded.
  MapTrafficData* ActiveMapTrafficData = nullptr;
  // By lane of the active map, road by road (RefreshLanes).
  std::vector<LaneEntry> lanes_;
  std::vector<int> laneStart_;  // by road, and one past the last road: the lane count
  // By lane, as lanes_: 1 when it may hold a slot, 0 when it holds none; and 1 when it may hold
  // a slot in mode 0 to 2, 0 when it holds none.
  std::vector<std::uint8_t> occupiedLanes_;
  std::vector<std::uint8_t> nearLanes_;
  const MapTrafficData* lanesMap_ = nullptr;  // whose lanes lanes_ holds
  const TrafficRoadData* lanesRoads_ = nullptr;  // its roads then
  int lanesRoadCount_ = -1;
  std::uint64_t lanesShapeStamp_ = 0;
  int occupiedForCount_ = -1;  // TotalAIVehicles at the last look at every lane
  std::vector<engine::ObjectRef> TrafficMonitoredTransforms;
  int CachedTrafficMonitoredTransformCount = 0;
  int RaycastsThisFrame = 0;
  int MaxRaycastsPerFrame = 0;

  bool despawning_ = false;  // DoDespawnAllTraffic has not cleared the lanes yet
  engine::RoutineId despawnRoutine_ = 0;
  std::size_t despawnNext_ = 0;  // next vehicle the despawn destroys

  bool filling_ = false;  // DoFillTraffic runs
  engine::RoutineId fillRoutine_ = 0;
  int fillWanted_ = 0;
  int fillFrom_ = 0;           // TotalAIVehicles when the fill started
  int fillRefusedInARow_ = 0;  // attempts in a row that added nothing
  float longestFillFrame_ = 0;  // seconds

  std::deque<PendingRelocation> relocationQueue_;
  std::vector<bool> relocationQueued_;  // by vehicle id
  int relocatedCount_ = 0;
  // Relocation draws its spots from a stream of its own: how many it takes depends on the view,
  // and the rest of the traffic's choices should not follow from that.
  engine::Random relocationRandom_{0x5eed};
  engine::Ref<engine::Camera> mainCamera_;
  std::vector<RelocationCandidate> relocationCandidates_;
  engine::Vec3 candidatesCentre_ = engine::Vec3Zero();
  bool candidatesValid_ = false;
  bool travelKnown_ = false;
  engine::Vec3 lastMonitoredPosition_ = engine::Vec3Zero();
  engine::Vec3 travelDirection_ = engine::Vec3Zero();
};

}  // namespace traffic
