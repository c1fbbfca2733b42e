// Level of detail: a vehicle's calculation mode by its distance from the nearest monitored
// transform, with its body set up to match, and the alignment that says where an on-lane
// vehicle is to be placed.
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
    const auto placeOnLane = [&] {
      AlignToRoad(v, CurLane, LaneData, Position, 1.0f, true);
      if (body) body->GetTransform().SetPosition(v.LastTargetPosition);
    };
    if (mode == 3) {
      Apply(body, handler, {false, true, false, false, false});
      if (body && TrafficActionWhenFar == ActionWhenFar::MoveInactiveUnderground)
        body->GetTransform().SetPosition(DespawnCarPosition);
    } else if (!onLane) {
      Apply(body, handler, {mode == 0, false, true, true, true});
    } else if (mode == 0) {
      placeOnLane();
      Apply(body, handler, {true, true, false, true, false});
    } else {
      Apply(body, handler, {false, true, false, mode == 1, false});
      placeOnLane();
    }
  }

  if (mode == 3) return 0.5f;
  if (mode == 0) return 5.0f;
  if (!onLane) return 3.0f;
  return mode == 1 ? 0.05f : 0.2f;
}

void TrafficLaneManager::AlignToRoad(VehicleTrafficData& CurCarData, TrafficLaneData& CurLane,
                                     AIVehicleLaneData& CurVehicleLaneData,
                                     engine::Vec3 WantedVehiclePosition, float,
                                     bool) {
  // The lane's own height and heading for now; the ground rays and the smoothing of height,
  // tilt and turn come with the ground alignment.
  if (!CurCarData.VehicleObj) return;
  if (CurVehicleLaneData.CalculationMode < 3 && CurCarData.IsOnRoad && CurLane.Bezier)
    CurCarData.VehicleObj->GetTransform().SetRotation(
        CurLane.Bezier->GetDirection(CurVehicleLaneData.VehicleProgress));
  CurCarData.LastYPoint = WantedVehiclePosition.y;
  CurCarData.LastTargetPosition = WantedVehiclePosition;
}

}  // namespace traffic
