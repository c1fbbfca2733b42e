// The movement step of a far vehicle between its distance checks, on the slot alone. A city of
// thousands is mostly far vehicles, driving on unseen; their records (and the scene objects
// behind them) are not read, so a step costs a look along its own lane and a few sums. Whatever
// this step does not cover (a distance check, a blockage check at the lane's end) is left to the
// full movement step, which then finds the slot as it was; the lane's end itself is the full
// step's own (ReachLaneEnd).
#include "traffic/traffic_lane_manager.h"

namespace traffic {

TrafficLaneManager::FarStep TrafficLaneManager::MoveFarSlot(const TrafficLaneData& lane,
                                                            AIVehicleLaneData& slot,
                                                            float length,
                                                            float DeltaTime) const {
  // A far vehicle knocked off its lane (a shot from afar) drives on in its slot until its next
  // distance check, which puts it back on its lane: far is too far to be a free car.
  if (slot.CalculationMode != 3 || slot.TimeUntilNextDistanceCheck <= 0) return FarStep::Full;
  if (length <= 0) return FarStep::Full;
  const bool checkDue = slot.TimeUntilNextProgressCheck <= 0;
  // A blockage check made while standing at the lane's end sets the wait of the full step.
  if (checkDue && slot.VehicleProgress >= 1) return FarStep::Full;
  // What IsVehicleInProgress answers a far vehicle: its own lane, a stopping distance ahead.
  const float p = slot.VehicleProgress;
  const BlockageType b =
      checkDue ? GetTrafficBlockState(lane, p, p + DistanceBetweenVehicles / length * 1.0f)
               : BlockageType::None;
  float speed = slot.VehicleSpeed;
  // Held up, it stops at once. Nobody sees it: a lane change it had begun near the player
  // counts as over, and it queues like the rest.
  if (b != BlockageType::None) speed = 0;
  else if (checkDue && speed < 1.0f) speed += DeltaTime;  // not clamped, as in the full step
  const float progress = slot.VehicleProgress + speed / length * DeltaTime * kFullSpeed;

  slot.VehicleSpeed = speed;
  if (checkDue) slot.LastBlockageReason = b;
  if (progress >= 1) {
    // The lane's end: an exit to choose and to take or wait for, as in the full step. A
    // vehicle waiting there comes back here each step until its exit takes it.
    slot.VehicleProgress = 1.0f;
    return FarStep::AtLaneEnd;
  }
  slot.VehicleProgress = progress;
  slot.LowerTimers(DeltaTime);
  return FarStep::Moved;
}

}  // namespace traffic
