// AICarHandler: the controller on every traffic vehicle.
//
// While the vehicle rides in its lane the lane manager moves its body kinematically, and the
// handler only keeps the damage state, the hazard lights and the impact timer. Once a hit takes
// it off its lane it becomes a simplified physical car: the driving inputs turn into motor,
// brake and steer values and tyre grip on its wheel colliders, the body is pushed against roll,
// and a fan of sphere casts senses obstacles ahead. As damage grows it smokes, burns, explodes
// and shows a burnt body.
//
// The scene's lane manager (scene.Get<TrafficLaneManager>()) drives it: Setup at spawn, TrafficAIUpdate in
// each movement pass, TrafficAIFixedUpdate in each physics step while off the lane,
// SetWheelCollidersActive with the level of detail, ResetVehicle when putting it back. Effect
// templates, the burnt material, the obstacle mask and the action on a hit are read from the
// manager; without a manager none of them applies.
//
// Frame time is the scene's delta time: the frame's in a movement pass, the fixed step in a
// physics step.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "traffic/ai_car_records.h"

namespace engine {
class AudioSource;
class MeshRenderer;
class ParticleSystem;
struct Material;
struct Template;
}  // namespace engine

namespace traffic {

class NavigationMesh;
class TrafficLaneManager;
struct AIVehicleLaneData;
struct TrafficLaneData;
struct VehicleTrafficData;

class AICarHandler final : public engine::Component {
  ENGINE_COMPONENT(AICarHandler)

  using MaterialRef = std::shared_ptr<const engine::Material>;

  // --- Properties (no side effects) ---
  engine::Ref<engine::Rigidbody> GetSelfBody() const { return SelfBody; }
  void SetSelfBody(engine::Ref<engine::Rigidbody> body) { SelfBody = body; }
  // The vehicle's record in the manager's CarObjects, which keeps its address while the vehicle
  // lives; null before Setup.
  VehicleTrafficData* GetSelfVehicleData() const { return SelfVehicleData; }
  void SetSelfVehicleData(VehicleTrafficData* data) { SelfVehicleData = data; }
  const std::vector<MaterialRef>& GetVehicleBodyMaterials() const { return VehicleBodyMaterials; }
  void SetVehicleBodyMaterials(std::vector<MaterialRef> materials) {
    VehicleBodyMaterials = std::move(materials);
  }

  // --- Authored and public state ---
  AICarVehicleData PathData;
  AICarVehicleConfig Config;
  AICarInputs Inputs;
  float VehicleHealth = 1;  // 1 intact; at 0 or less it burns
  bool IsDestroyed = false;  // it has exploded; stays so until ResetVehicle
  engine::Ref<engine::AudioSource> BurningAudioSource;  // may be absent: silent burning
  engine::Ref<engine::MeshRenderer> VehicleBodyRenderer;  // may be absent: never looks burnt

  // --- Called by the lane manager ---
  // Binds the handler to its vehicle, once, right after the spawn copies the template.
  void Setup(engine::Ref<engine::Rigidbody> NewBody, VehicleTrafficData* NewVehicleData,
             engine::ObjectRef NewHazardsOffTransform, engine::ObjectRef NewHazardsOnTransform);
  // Intact again: own materials back, full health, hazards off, effects gone, a pinned wreck's
  // body free to move again, the watch on the drive back cleared. Leaves the wheel colliders,
  // the inputs and the route alone.
  void ResetVehicle();
  void SetWheelCollidersActive(bool WantActive);
  // The movement pass, for vehicles in calculation modes 0 to 2.
  void TrafficAIUpdate();
  // The physics step, for off-lane vehicles in calculation modes 0 to 2.
  void TrafficAIFixedUpdate();

  // --- Damage and lights ---
  void DamageVehicle(float DamageAmount);
  // Applies the damage stages to the current health: smoke at 0.75, fire and the burn at 0,
  // the explosion at -0.5 (each needs its template on the manager).
  void UpdateVehicleStatus();
  void SetHazardsActive(bool WantActive);
  // The angle of the opposite direction, folded into [-180, 180).
  static float FixDegrees(float Input);

  // --- Leaving the lane and the drive back ---
  // A shot of the on-foot weapon (0.1 per hit): five times the damage, then off the lane.
  void OnWeaponAttack(float Damage);
  // Leaves the lane as the manager's TrafficActionWhenHit says.
  void DetachVehicleFromRails();
  // Follows the route back to the lane and rejoins it; runs in the movement pass while off the
  // lane in the rejoin mode.
  void UpdateAIInputs();
  // The inputs towards one target point: steering at it, the obstacle sensor's corrections and
  // the reverse manoeuvre when blocked or stuck. Distance gets the 3D distance to the target.
  void AIInputCalculation(engine::Vec3 SourcePos, engine::Vec3 TargetPos, float& Distance);
  // On to the next route point; its mesh path is computed in the next pass.
  void UpdateDestination();
  // The drive back has not brought the car nearer its lane position for kNoProgressSeconds: it
  // will not get back by itself. It stands, braking, with its hazards on, and the lane manager
  // puts it back on its lane where nobody sees it happen; still seen after
  // kRetryAfterGivingUpSeconds, it tries again. A car that has lain on its side or roof for
  // kTippedSeconds is first put back on its wheels, where it lies, and drives on.
  bool HasGivenUpDriveBack() const { return DriveBackGivenUp; }
  static constexpr float kNoProgressSeconds = 20;
  static constexpr float kRetryAfterGivingUpSeconds = 10;
  static constexpr float kTippedSeconds = 3;
  // Hook for the player's vehicle after it hit traffic: only logs.
  void RestorePlayerVelocity();
  void RestoreAIVelocity();
  // The collision reaction without a collision: off the lane, no sound, sparks or damage.
  void DebugBringOffRoad();

  // After the physics step that found the contact; the other side may go later this frame.
  void OnCollisionEnter(const engine::Collision& collision) override;

  // --- Read-only views for tools and tests ---
  bool HazardsActive() const { return IsHazardsActive; }
  // A wreck that has come to rest is held where it lies, whatever runs into it.
  bool IsWreckPinned() const { return WreckPinned; }
  // "intact", "smoking", "burning" or "wreck", by the damage stages.
  std::string_view DamageStage() const;
  float TimeSinceImpact() const { return TimeSinceLastImpact; }
  const std::vector<float>& RaycastDistances() const { return RaycastHitDistance; }
  engine::Ref<engine::ParticleSystem> SmokeEffect() const { return SmokeParticles; }
  engine::Ref<engine::ParticleSystem> FireEffect() const { return FireParticles; }
  engine::ObjectRef ExplosionEffect() const { return Explosion; }

 private:
  // The manager the handler reads its settings from; null when the scene has none.
  const TrafficLaneManager* Manager() const;

  void UpdateHazards();
  void ShowHazardLight(bool lit);
  void UpdateVehicle();
  void UpdateFrontWheels();
  void UpdateRearWheels();
  void CalculateAntiRoll();
  void UpdateRaycasts();
  void OnVehicleDestroyed();
  // A wreck at rest for a moment is pinned: every axis frozen, so that cars running into it
  // bounce off instead of shoving it along the street.
  void SettleWreck();
  // Keeps the watch on the drive back: the nearest the car has come to its lane position, for
  // how long it has not come nearer, and for how long it has lain tipped over.
  void WatchDriveBack();
  void ClearDriveBackWatch();
  // Whether the car backs up to its target rather than turning round: the target lies behind
  // it (steer, degrees from straight ahead) and its lane position is near. Keeps its state.
  bool BacksUpTo(float steer);
  // Back in its own lane, facing its way, with room there: its slot moves to where it stands
  // and true; the rejoin follows (ai_car_rejoin.cpp).
  bool RejoinWhereItStands();
  // Before each plan: a car that has gone on along its lane (rolled on after the knock, or
  // driven on) has its place moved up to beside it, when there is room, so the way back is
  // short instead of a turn round in the street.
  void MovePlaceNearCar();
  // The slot of this car in the active map, with its lane and the manager; nulls when none.
  struct OwnSlot {
    TrafficLaneManager* manager = nullptr;
    TrafficLaneData* lane = nullptr;
    AIVehicleLaneData* slot = nullptr;
  };
  OwnSlot FindOwnSlot();
  // The car's index in the manager's CarObjects (its slots' VehicleID), -1 when not found.
  int OwnVehicleId(TrafficLaneManager& manager);
  // Back onto the lane: kinematic, on its slot, moved by the manager again.
  void RejoinLane();
  // No way to drive: throttle and steering off, brakes on.
  void HoldStill();
  // Throttle, steering, drive demand and the reverse manoeuvre back to nothing.
  void ForgetDrivingInputs();
  // Upright on its heading, lifted a little, at rest.
  void PutBackOnWheels();
  void Explode();
  void HandleCollision(const engine::Collision* collision);
  // A blow from a moving body that took the car out of its lane: the two share it by their
  // masses, as two free cars would, instead of the other having met an immovable car.
  // laneVelocity is how the car moved in its lane before the hit.
  void ShareImpact(const engine::Collision& collision, engine::Vec3 laneVelocity);
  // The drive back without a navigation mesh: straight at the lane position, rejoining once
  // close to it.
  void DriveStraightBack();
  engine::Routine InitialRejoinPathDelay();
  // Plans the route towards the record's LastTargetPosition; without a navigation mesh the route
  // is that one point, driven to in a straight line.
  void GenerateRejoinPath();
  // The route planning routine (ai_car_route.cpp): a few queries a frame, then the route is
  // stored in one step and planning starts again while the car is off its lane.
  engine::Routine GeneratePath(engine::Vec3 Destination);
  // Route following on the mesh: the mesh path to the current route point, its corners.
  void FollowRoute();
  int NearestRoutePoint(engine::Vec3 point) const;
  // The scene's built navigation mesh, or null.
  std::shared_ptr<const NavigationMesh> Mesh() const;
  // A copy of an effect template as a child of the vehicle, at a local pose, scale 1.
  engine::GameObject& CreateEffect(const engine::Template& templ, engine::Vec3 localPosition,
                                   engine::Vec3 localEuler);

  engine::Ref<engine::Rigidbody> SelfBody;
  VehicleTrafficData* SelfVehicleData = nullptr;
  bool IsHazardsActive = false;
  engine::ObjectRef HazardsActiveTransform;
  engine::ObjectRef HazardsDisabledTrasform;
  bool HazardsCurrentlyActive = false;  // blink phase: the lit object is shown
  engine::Vec3 HazardsActivePos = engine::Vec3Zero();
  engine::Vec3 HazardsDisabledPos{0.0f, -10000.0f, 0.0f};  // far below the vehicle
  float TimeSinceHazardsChanged = 0;
  engine::Vec3 LastVelocity = engine::Vec3Zero();
  engine::Vec3 LastAngularVelocity = engine::Vec3Zero();
  float TimeSinceLastImpact = 0;
  std::vector<float> RaycastHitDistance;  // per sensor ray; -1: no hit
  int CurRaycastId = 0;
  bool CacheIsWheelColliderActive = true;
  // The emission and main modules of the effects are their ParticleSystem's settings.
  engine::Ref<engine::ParticleSystem> SmokeParticles;
  engine::Ref<engine::ParticleSystem> FireParticles;
  engine::ObjectRef Explosion;
  std::vector<MaterialRef> VehicleBodyMaterials;  // the body's own, saved by Setup
  float NearestRejoinDistance = -1;  // -1: the watch has not started
  float TimeWithoutProgress = 0;
  float TimeTipped = 0;
  bool DriveBackGivenUp = false;
  bool BackingUp = false;      // backing up to a target behind
  float BackingStuckTime = 0;  // backing, for how long it has hardly moved
  // Seconds of driving on before it may back up to a target again; the rest pauses while it
  // reverses out of a stuck place, has given up or has no route.
  float BackUpRest = 0;
  float TimeToLaneLook = 0;    // until it next looks for its place where it stands
  int VehicleId = -1;          // cached by OwnVehicleId
  bool HoldingStill = false;   // this pass: the brakes are held
  float TimeGivenUp = 0;       // standing, given up, for this long
  float TimeOffLane = 0;       // since it left its lane
  float TimeWreckAtRest = 0;
  bool WreckPinned = false;
  engine::Freeze ConstraintsBeforePin = engine::Freeze::None;
  float VisionAngle = 80;  // whole fan of the obstacle sensor, degrees
  float AngleInc = 20;     // between neighbouring rays
};

}  // namespace traffic
