// Level of detail: a vehicle's calculation mode by its distance from the nearest monitored
// transform, with its body set up to match, and the ground alignment: heading, height and tilt
// from rationed rays onto the road layer, and where an on-lane vehicle is to be placed.
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "traffic/car_handler_calls.h"
#include "traffic/traffic_lane_manager.h"

namespace traffic {

namespace {

// Squared distance limits of modes 0, 1 and 2 (about 31.6, 141.4 and 200 m); the lowest
// graphics tier shrinks them to a third, so fewer vehicles get the detailed modes.
constexpr float kMode0Limit = 1000.0f;
constexpr float kMode1Limit = 20000.0f;
constexpr float kMode2Limit = 40000.0f;
constexpr float kLowTierFactor = 0.333f;

// Heading and height blend by this times the step; the level-of-detail changes pass a step of
// 1 s, which snaps both.
constexpr float kSmoothingRate = 10.0f;
// Ground rays start this far above the wanted position and reach this far down.
constexpr float kRayLift = 10.0f;
constexpr float kRayLength = 30.0f;
constexpr float kWheelSpinDegreesPerSecond = 360.0f;

struct BodySetup {
  bool interpolate, kinematic, gravity, collisions, wheels;
};

void Apply(engine::Rigidbody* body, AICarHandler* handler, const BodySetup& setup) {
  if (body) {
    body->SetInterpolation(setup.interpolate ? engine::Interpolation::Interpolate
                                             : engine::Interpolation::None);
    body->SetKinematic(setup.kinematic);
    body->SetUseGravity(setup.gravity);
    body->SetDetectCollisions(setup.collisions);
  }
  SetCarHandlerWheelCollidersActive(handler, setup.wheels);
}

// A far vehicle's object is inactive: its body and colliders are out of the physics world,
// and nothing of it is drawn or updated, so thousands of far vehicles cost the frame nothing.
// Its record and slot stay, and the transform keeps the pose it was given.
void SetPresent(VehicleTrafficData& vehicle, bool present) {
  engine::GameObject* obj = vehicle.VehicleObj.Get();
  if (obj && obj->ActiveSelf() != present) obj->SetActive(present);
}

}  // namespace

float TrafficLaneManager::UpdateAICalculationMode(AIVehicleLaneData& LaneData,
                                                  TrafficLaneData& CurLane,
                                                  engine::Vec3 Position) {
  const float f = CachedGraphicsTier == 0 ? kLowTierFactor : 1.0f;
  const float d2 = NearestMonitoredDistanceSquared(Position);
  const int mode = d2 >= kMode2Limit * f ? 3 : d2 >= kMode1Limit * f ? 2 : d2 >= kMode0Limit * f ? 1 : 0;
  VehicleTrafficData& v = CarObjects[std::size_t(LaneData.VehicleID)];
  const bool onLane = v.IsOnRoad;

  if (mode == LaneData.CalculationMode) {
    if (mode == 2 && onLane) AlignToRoad(v, CurLane, LaneData, Position, 1.0f, false);
  } else {
    if (mode == 2 && TrafficActionWhenFar == ActionWhenFar::DisableVehicleObject &&
        !v.VehicleBody && v.VehicleObj)
      v.VehicleBody = &v.VehicleObj->AddComponent<engine::Rigidbody>();
    int* counters[] = {&CalcMode0Count, &CalcMode1Count, &CalcMode2Count, &CalcMode3Count};
    if (LaneData.CalculationMode >= 0 && LaneData.CalculationMode <= 3)
      --*counters[LaneData.CalculationMode];  // 4, not assigned yet, has no counter
    ++*counters[mode];
    LaneData.CalculationMode = mode;

    engine::Rigidbody* body = v.VehicleBody.Get();
    AICarHandler* handler = v.CarHandler.Get();
    // A far vehicle comes back into the world only once it stands on its lane: its body is
    // built there, instead of being swept there from its parking place over the next step
    // (at an enormous speed), and the ground ray does not meet its own collider.
    const auto placeOnLane = [&] {
      AlignToRoad(v, CurLane, LaneData, Position, 1.0f, true);
      if (body) body->GetTransform().SetPosition(v.LastTargetPosition);
      SetPresent(v, true);
    };
    if (mode == 3) {
      // Nobody sees a far car blend across: a lane change it had begun is over, or it would
      // come back near (or be relocated) a lane's width beside its lane.
      v.IsChangingLane = false;
      v.LaneChangePositionOffset = engine::Vec3Zero();
      Apply(body, handler, {false, true, false, false, false});
      // Until a spot near the player takes it, a vehicle to be relocated is parked out of
      // sight too: frozen where it turned far it would still be drawn.
      if (body && TrafficActionWhenFar != ActionWhenFar::DisableVehicleObject)
        body->GetTransform().SetPosition(DespawnCarPosition);
      SetPresent(v, false);
    } else if (!onLane) {
      SetPresent(v, true);
      // A free car is drawn between the physics steps at every distance it is simulated at.
      Apply(body, handler, {true, false, true, true, true});
    } else if (mode == 0) {
      placeOnLane();
      Apply(body, handler, {true, true, false, true, false});
    } else {
      Apply(body, handler, {false, true, false, mode == 1, false});
      placeOnLane();
    }
  }

  // Queued again at each distance check while far, so that one found no spot retries.
  if (mode == 3 && onLane && TrafficActionWhenFar == ActionWhenFar::RelocateNearMonitored &&
      d2 > kRelocateBeyond * kRelocateBeyond)
    QueueRelocation(LaneData, CurLane);

  if (mode == 3) return 0.5f;
  if (mode == 0) return 5.0f;
  if (!onLane) return 3.0f;
  return mode == 1 ? 0.05f : 0.2f;
}

void TrafficLaneManager::AlignToRoad(VehicleTrafficData& CurCarData, TrafficLaneData& CurLane,
                                     AIVehicleLaneData& CurVehicleLaneData,
                                     engine::Vec3 WantedVehiclePosition, float DeltaTime,
                                     bool ForceRaycast) {
  engine::GameObject* obj = CurCarData.VehicleObj.Get();
  if (!obj) return;
  const engine::Vec3 W = WantedVehiclePosition;
  const int mode = CurVehicleLaneData.CalculationMode;
  float y = W.y;
  if (mode < 3) {
    engine::Transform& transform = obj->GetTransform();
    const float blend = kSmoothingRate * DeltaTime;  // 1 or more snaps
    const float laneYaw = CurLane.Bezier
                              ? engine::EulerFromQuat(CurLane.Bezier->GetDirection(
                                    CurVehicleLaneData.VehicleProgress)).y
                              : transform.EulerAngles().y;
    const float fromYaw = transform.EulerAngles().y;
    const float yaw = fromYaw + engine::DeltaAngle(fromYaw, laneYaw) * engine::Clamp01(blend);

    if (!NeverRaycast) {
      CurCarData.LastYBezierPos = W.y;
      engine::RaycastHit hit;
      bool hitRoad = false;
      if (WantsGroundRay(CurCarData, mode, DeltaTime, ForceRaycast)) {
        ++RaycastsThisFrame;
        engine::PhysicsWorld* physics = GetServices().physics;
        hitRoad = physics && physics->Raycast(W + kRayLift * engine::Vec3Up(), engine::Vec3Down(),
                                              kRayLength, &hit, RoadLayer);
      }
      if (hitRoad) {
        if (CurCarData.IsOnRoad) transform.SetUp(hit.normal);
        y = ForceRaycast ? hit.point.y : engine::Lerp(CurCarData.LastYPoint, hit.point.y, blend);
        CurCarData.TimeSinceLastValidRaycast = 0;
        CurCarData.RaycastUpVector = hit.normal;
        CurCarData.RaycastYPoint = hit.point.y;
      } else {
        CurCarData.TimeSinceLastValidRaycast += DeltaTime;
        // Until a ray has found the road there is no ground to blend towards (the up vector
        // is still zero): the vehicle keeps to the lane's own height, upright.
        const bool groundKnown = CurCarData.RaycastUpVector != engine::Vec3Zero();
        if (CurCarData.IsOnRoad && groundKnown) transform.SetUp(CurCarData.RaycastUpVector);
        y = groundKnown ? engine::Lerp(CurCarData.LastYPoint, CurCarData.RaycastYPoint, blend)
                        : W.y;
      }
      CurCarData.LastYPoint = y;
    }

    if (CurCarData.IsOnRoad) {
      if (NeverRaycast && ForceRaycast) transform.SetUp(engine::Vec3Up());
      transform.Rotate(engine::Vec3Up(), engine::DeltaAngle(transform.EulerAngles().y, yaw),
                       engine::Space::Self);
    }

    if (mode == 0) {
      const float spin = kWheelSpinDegreesPerSecond * DeltaTime * CurVehicleLaneData.VehicleSpeed;
      for (const engine::ObjectRef& wheel : CarObjects[std::size_t(CurVehicleLaneData.VehicleID)].Wheels)
        if (wheel) wheel->GetTransform().Rotate(engine::Vec3Right(), spin, engine::Space::Self);
    }
  }
  CurCarData.LastTargetPosition = {W.x, y, W.z};
}

bool TrafficLaneManager::WantsGroundRay(const VehicleTrafficData& vehicle, int mode,
                                        float DeltaTime, bool ForceRaycast) const {
  if (ForceRaycast) return true;
  if (OnlyRaycastWhenActivated) return false;
  // Within the frame's budget a vehicle is probed about every mode + 1 steps; mode 0 may use a
  // second budget's worth, and one whose last hit is six steps old gets a ray regardless.
  const float tau = vehicle.TimeSinceLastValidRaycast;
  if (tau < float(mode + 1) * DeltaTime) return false;
  const int n = RaycastsThisFrame, m = MaxRaycastsPerFrame;
  const float overdue = (n == 0 ? 5.0f : 6.0f) * DeltaTime;
  return n < m || (n < 2 * m && mode == 0) || tau > overdue;
}

}  // namespace traffic
