// The movement pass: what each vehicle does in one step of its road. An on-lane vehicle is no
// physical car; it is its slot: a progress along the lane's curve parameter and a speed factor.
// Each step it checks what stands ahead, speeds up, stops or honks, is aligned to the road,
// advances, and at the lane end draws one following lane at random and waits until that one
// would take it, then moves its slot there. A near vehicle with the player's horn right behind
// it moves over to the next lower lane of its road, when that one runs its way and has room, and
// is blended across from where it was.
#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "traffic/car_handler_calls.h"
#include "traffic/traffic_lane_manager.h"

namespace traffic {

namespace {

// Progress grows by speed factor * kFullSpeed * step / lane length.
constexpr float kProgressRate = TrafficLaneManager::kFullSpeed;
// Seconds to the next blockage check of a vehicle found stopped at its lane end, by mode.
constexpr float kLaneEndWait[] = {0.1f, 0.25f, 0.5f, 1.5f};
// A lane without following lanes postpones the check at every step: it never runs again.
constexpr float kDeadEndWait = 10.0f;
// A refused exit postpones the blockage check of the far modes 2 and 3.
constexpr float kRefusedExitWaitMode2 = 0.5f;
constexpr float kRefusedExitWaitMode3 = 1.0f;
constexpr float kHornCooldownMin = 1.0f, kHornCooldownMax = 5.0f;
constexpr float kHornPitchMin = 0.9f, kHornPitchMax = 1.1f;
// A lane change blends the vehicle across by this many metres a second, and ends within
// kLaneChangeDone of the new lane.
constexpr float kLaneChangeRate = 2.5f;
constexpr float kLaneChangeDone = 0.1f;
// The siren reaction's slow-down on a lane with no lane to give way to: it lowers only the
// vehicle's copy of its speed factor, which the next step writes over.
constexpr float kSirenSlowDownFloor = 0.3f;
// A neighbour lane the siren may send a vehicle to runs within about 45 degrees of its own way
// and lies within this of it, metres.
constexpr float kNeighbourSameWay = 0.7f;
constexpr float kNeighbourReach = 6.0f;

// An off-lane vehicle back on its slot: intact, and moved by the manager again.
void PutBackOnLane(VehicleTrafficData& vehicle) {
  vehicle.IsOnRoad = true;
  vehicle.IsAllowedOffRoadMovement = false;
  ResetCarHandlerVehicle(vehicle.CarHandler.Get());
  if (engine::Rigidbody* body = vehicle.VehicleBody.Get()) {
    body->SetKinematic(true);
    body->SetUseGravity(false);
  }
}

}  // namespace

void TrafficLaneManager::UpdateAIMovement(TrafficRoadData& CurRoad, float DeltaTime) {
  for (int l = 0; l < CurRoad.LaneCount; ++l) {
    TrafficLaneData& lane = CurRoad.Lanes[std::size_t(l)];
    if (lane.TotalActiveAIVehicles < 1 || !lane.Bezier) continue;
    LaneBezierHandler& curve = *lane.Bezier;
    const int f = EntryOf(lane);
    MoveLane(CurRoad, l, curve, curve.GetLength(10, false), DeltaTime,
             f < 0 ? nullptr : &nearLanes_[std::size_t(f)]);
  }
}

void TrafficLaneManager::MoveLane(TrafficRoadData& CurRoad, int l, LaneBezierHandler& curve,
                                  float L, float DeltaTime, std::uint8_t* nearMark) {
  TrafficLaneData& lane = CurRoad.Lanes[std::size_t(l)];
  engine::Random& random = Rng();
  // Last to first, so that a slot leaving the lane does not disturb the rest of the visit.
  for (int s = lane.TotalActiveAIVehicles - 1; s >= 0; --s) {
    AIVehicleLaneData& slot = lane.ActiveAIVehicles[std::size_t(s)];
    const FarStep far = MoveFarSlot(lane, slot, L, DeltaTime);
    if (far == FarStep::Moved) continue;
    if (far == FarStep::AtLaneEnd) {
      if (ReachLaneEnd(CurRoad, l, s, random)) continue;
      slot.LowerTimers(DeltaTime);
      continue;
    }
    VehicleTrafficData& vehicle = CarObjects[std::size_t(slot.VehicleID)];
    if (slot.CalculationMode <= 2) CarHandlerTrafficUpdate(vehicle.CarHandler.Get());

    // A vehicle knocked off its lane drives as a physical car; it is put back on its slot
    // once every monitored transform is far from it, or once it has given up driving back
    // and neither it nor its slot is in the main camera's view.
    if (!vehicle.IsOnRoad) {
      const engine::GameObject* obj = vehicle.VehicleObj.Get();
      const engine::Vec3 at = obj ? obj->GetTransform().Position() : vehicle.LastTargetPosition;
      if (slot.TimeUntilNextDistanceCheck > 0) {
        slot.TimeUntilNextDistanceCheck -= DeltaTime;
      } else {
        const float next = UpdateAICalculationMode(slot, lane, at);
        if (slot.CalculationMode < 3)
          slot.TimeUntilNextDistanceCheck = next;
        else
          PutBackOnLane(vehicle);
      }
      if (!vehicle.IsOnRoad && HasCarHandlerGivenUp(vehicle.CarHandler.Get())) {
        const int layer = obj ? obj->Layer() : 0;
        const engine::Camera* camera = MainCamera();
        if (HiddenFromCamera(camera, at, layer) &&
            HiddenFromCamera(camera, vehicle.LastTargetPosition, layer)) {
          PutBackOnLane(vehicle);
        }
      }
      // Its place waits where it left the lane: the way back stays short (a car chasing a
      // place that drives on would cut through the blocks), and the queue behind stands still
      // until it is back.
      slot.VehicleSpeed = 0;
      continue;
    }

    vehicle.Speed = slot.VehicleSpeed;
    engine::Vec3 P = vehicle.LastTargetPosition;
    const bool distanceCheckDue = slot.TimeUntilNextDistanceCheck <= 0;
    // Far vehicles take the straight line from start to end, and only at distance checks.
    if (slot.CalculationMode < 3 || distanceCheckDue)
      P = curve.GetPosition(slot.VehicleProgress, slot.CalculationMode < 3);
    if (vehicle.IsOnRoad && distanceCheckDue)
      slot.TimeUntilNextDistanceCheck = UpdateAICalculationMode(slot, lane, P);

    // The blockage check; moving and blocked vehicles make it every step.
    if (slot.TimeUntilNextProgressCheck <= 0) {
      const BlockageType ahead =
          IsVehicleInProgress(lane, slot.VehicleProgress, slot.CalculationMode, 1.0f);
      // Only a near vehicle on an ordinary road hears the horn, and not while it changes lane.
      const bool siren = slot.CalculationMode == 0 && slot.VehicleProgress < 1 &&
                         CurRoad.IntersectionID < 0 && !vehicle.IsChangingLane &&
                         SirenBehind(lane, slot.VehicleProgress);
      const BlockageType b = siren ? BlockageType::PlayerSiren : ahead;
      if (b == BlockageType::None && slot.VehicleProgress < 1) {
        if (slot.VehicleSpeed < 1.0f) slot.VehicleSpeed += DeltaTime;  // not clamped
      } else {
        if (slot.CalculationMode <= 1 && b == BlockageType::Player &&
            slot.TimeUntilHornCanBeUsedAgain <= 0) {
          slot.TimeUntilHornCanBeUsedAgain = random.Range(kHornCooldownMin, kHornCooldownMax);
          if (engine::AudioSource* horn = vehicle.HornAudio.Get()) {
            horn->pitch = random.Range(kHornPitchMin, kHornPitchMax);
            horn->Play();
          }
        }
        if (slot.VehicleProgress >= 1) {
          if (slot.VehicleSpeed <= 0)
            slot.TimeUntilNextProgressCheck =
                kLaneEndWait[std::clamp(slot.CalculationMode, 0, 3)];
        } else if (!vehicle.IsChangingLane && b != BlockageType::PlayerSiren) {
          slot.VehicleSpeed = 0;  // stops at once, no braking curve
        }
      }
      slot.LastBlockageReason = b;
      if (b == BlockageType::PlayerSiren) {
        // The slot has gone to the lower lane; that one was visited earlier in this pass.
        if (ChangeLaneForSiren(CurRoad, l, s)) continue;
        // No lane to give way to: it still stops for what stands ahead.
        if (ahead != BlockageType::None) slot.VehicleSpeed = 0;
        else if (vehicle.Speed >= kSirenSlowDownFloor) vehicle.Speed -= DeltaTime;
      }
    }

    // A stopped vehicle is not re-aligned.
    if (slot.CalculationMode <= 2 && slot.VehicleSpeed > 0)
      AlignToRoad(vehicle, lane, slot, P, DeltaTime, false);

    if (vehicle.IsChangingLane) {
      vehicle.LaneChangePositionOffset = engine::MoveTowards(
          vehicle.LaneChangePositionOffset, engine::Vec3Zero(), kLaneChangeRate * DeltaTime);
      if (glm::length(vehicle.LaneChangePositionOffset) <= kLaneChangeDone)
        vehicle.IsChangingLane = false;
    }

    // A lane without length (it cannot pass the map check, but a hand-made one could) is
    // crossed at once rather than dividing by zero.
    if (L > 0)
      slot.VehicleProgress = std::min(
          1.0f, slot.VehicleProgress + slot.VehicleSpeed / L * DeltaTime * kProgressRate);
    else
      slot.VehicleProgress = 1.0f;

    if (slot.VehicleProgress >= 1) {
      slot.VehicleProgress = 1.0f;
      if (ReachLaneEnd(CurRoad, l, s, random)) continue;
    }

    slot.LowerTimers(DeltaTime);
  }
  if (nearMark) {
    bool near = false;
    for (const AIVehicleLaneData& slot : lane.ActiveAIVehicles) near |= slot.CalculationMode < 3;
    *nearMark = near;
  }
}

bool TrafficLaneManager::ReachLaneEnd(TrafficRoadData& CurRoad, int l, int s,
                                      engine::Random& random) {
  TrafficLaneData& lane = CurRoad.Lanes[std::size_t(l)];
  AIVehicleLaneData& slot = lane.ActiveAIVehicles[std::size_t(s)];
  if (lane.JointLaneCount < 1) {
    slot.VehicleSpeed = 0;
    slot.TimeUntilNextProgressCheck = kDeadEndWait;
    return false;
  }
  if (slot.ChosenExit < 0 || slot.ChosenExit >= lane.JointLaneCount)
    slot.ChosenExit = random.Range(0, lane.JointLaneCount);
  const JointLaneData& exit = lane.JointLanes[std::size_t(slot.ChosenExit)];
  if (!ExitAccepts(slot, exit)) {
    // It waits only for the way it chose: a jam on another exit does not hold it.
    ClaimClearIntersection(slot, lane, l, exit);
    slot.VehicleSpeed = 0;
    if (slot.CalculationMode == 3) slot.TimeUntilNextProgressCheck = kRefusedExitWaitMode3;
    if (slot.CalculationMode == 2) slot.TimeUntilNextProgressCheck = kRefusedExitWaitMode2;
    return false;
  }
  // Its chosen exit takes the vehicle, at its speed and mode, with fresh timers. The old slot
  // goes last; the visit runs backwards, so that is safe.
  TrafficLaneData& next = GetLane(exit);
  next.ActiveAIVehicles.emplace_back(slot.VehicleID, 0.0f, slot.VehicleSpeed,
                                     slot.CalculationMode);
  ++next.TotalActiveAIVehicles;
  NoteSlotAdded(next, next.ActiveAIVehicles.back().CalculationMode);
  lane.ActiveAIVehicles.erase(lane.ActiveAIVehicles.begin() + s);
  --lane.TotalActiveAIVehicles;
  // The old slot's timers would be lowered by the caller; it is gone and the new slot keeps
  // its zero timers.
  return true;
}

bool TrafficLaneManager::ChangeLaneForSiren(TrafficRoadData& road, int laneId, int slotIndex) {
  if (laneId < 1 || road.IntersectionID >= 0) return false;
  TrafficLaneData& from = road.Lanes[std::size_t(laneId)];
  TrafficLaneData& to = road.Lanes[std::size_t(laneId - 1)];
  if (!from.Bezier || !to.Bezier) return false;
  const AIVehicleLaneData slot = from.ActiveAIVehicles[std::size_t(slotIndex)];
  const float p = slot.VehicleProgress;
  // The next lower lane may be the first of the other way on a two-way road: the same progress
  // there is at the road's other end, facing the other way.
  const engine::Vec3 oldAt = from.Bezier->GetPosition(p, true);
  const engine::Vec3 newAt = to.Bezier->GetPosition(p, true);
  const engine::Vec3 oldWay = from.Bezier->GetDirection(p) * engine::Vec3Forward();
  const engine::Vec3 newWay = to.Bezier->GetDirection(p) * engine::Vec3Forward();
  if (glm::dot(oldWay, newWay) < kNeighbourSameWay || glm::distance(oldAt, newAt) > kNeighbourReach)
    return false;
  const float length = ShapeOf(to).length;
  if (!(length > 0) || !CanJoinLane(to, slot, DistanceBetweenVehicles / length, false))
    return false;

  VehicleTrafficData& vehicle = CarObjects[std::size_t(slot.VehicleID)];
  vehicle.LaneChangePositionOffset = oldAt - newAt;
  vehicle.IsChangingLane = true;
  // Where it is to be placed, now measured from the new lane: with the offset it stays put.
  vehicle.LastTargetPosition -= vehicle.LaneChangePositionOffset;
  to.ActiveAIVehicles.emplace_back(slot.VehicleID, p, slot.VehicleSpeed, slot.CalculationMode);
  ++to.TotalActiveAIVehicles;
  NoteSlotAdded(to, slot.CalculationMode);
  from.ActiveAIVehicles.erase(from.ActiveAIVehicles.begin() + slotIndex);
  --from.TotalActiveAIVehicles;
  return true;
}

void TrafficLaneManager::ClaimClearIntersection(const AIVehicleLaneData& slot,
                                                 const TrafficLaneData& lane, int laneId,
                                                 const JointLaneData& exit) {
  TrafficRoadData& road = ActiveMapTrafficData->RoadData[std::size_t(exit.RoadID)];
  const TrafficLaneData& next = road.Lanes[std::size_t(exit.LaneID)];
  const bool neverHeld = next.DontWaitForThisLane && !next.WaitForClearIntersection;
  if (road.IntersectionID < 0 || road.RoadClosed || neverHeld ||
      road.ClaimVehicle == slot.VehicleID || ClaimedByOther(road, slot.VehicleID))
    return;
  // Holding the intersection for a vehicle that could not leave it anyway helps nobody.
  for (const JointLaneData& after : next.JointLanes) {
    const TrafficLaneData& out = GetLane(after);
    const float length = ShapeOf(after).length;
    if (ActiveMapTrafficData->RoadData[std::size_t(after.RoadID)].IntersectionID < 0 &&
        !CanJoinLane(out, slot, length > 0 ? DistanceBetweenVehicles / length : 1.0f, true))
      return;
  }
  road.ClaimVehicle = slot.VehicleID;
  road.ClaimFrom = JointLaneData(lane.RoadID, laneId);
}

bool TrafficLaneManager::ExitAccepts(const AIVehicleLaneData& slot,
                                     const JointLaneData& exit) const {
  const auto& roads = ActiveMapTrafficData->RoadData;
  const auto laneOf = [&](const JointLaneData& link) -> const TrafficLaneData& {
    return roads[std::size_t(link.RoadID)].Lanes[std::size_t(link.LaneID)];
  };
  const auto isOrdinary = [&](const JointLaneData& link) {
    return roads[std::size_t(link.RoadID)].IntersectionID < 0;
  };
  // CarDistance is not read when passing on to another road.
  const auto joins = [&](const JointLaneData& link) {
    const float length = ShapeOf(link).length;
    return CanJoinLane(laneOf(link), slot, length > 0 ? DistanceBetweenVehicles / length : 1.0f,
                       true);
  };

  const TrafficLaneData& next = laneOf(exit);
  if (!joins(exit)) return false;
  if (isOrdinary(exit)) {
    // The look-ahead from the lane start is strict, so a vehicle that joined this lane in this
    // very pass (at progress exactly 0) would not hold back a second one coming from another
    // lane; the two would share one place and never part again.
    for (const AIVehicleLaneData& other : next.ActiveAIVehicles)
      if (other.VehicleProgress <= 0) return false;
    return true;
  }
  // Far vehicles do not look into the following lanes, and the turning paths check no spacing:
  // without this, one would follow another onto a turning path a few metres behind it and the
  // two would stand in one place.
  const float length = ShapeOf(exit).length;
  for (const AIVehicleLaneData& other : next.ActiveAIVehicles)
    if (other.VehicleProgress * length < DistanceBetweenVehicles) return false;
  // Nobody enters an intersection without room to leave it. A vehicle waiting inside holds
  // back the lanes that wait for a clear intersection; where such a lane is the only way out of
  // the lane it waits for, the two would wait for each other for ever.
  for (const JointLaneData& after : next.JointLanes)
    if (isOrdinary(after) && !joins(after)) return false;
  return true;
}

}  // namespace traffic
