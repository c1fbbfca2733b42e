// The movement pass: what each on-lane vehicle does in one step of its road. For now it holds
// every vehicle at its place on its lane, keeps its level of detail current and gives its
// controller its step; advancing along the lanes, keeping distance, honking and passing on to
// the following lanes come with the lane driving.
#include "engine/scene/game_object.h"
#include "traffic/car_handler_calls.h"
#include "traffic/traffic_lane_manager.h"

namespace traffic {

void TrafficLaneManager::UpdateAIMovement(TrafficRoadData& CurRoad, float DeltaTime) {
  for (int l = 0; l < CurRoad.LaneCount; ++l) {
    TrafficLaneData& lane = CurRoad.Lanes[std::size_t(l)];
    if (lane.TotalActiveAIVehicles < 1 || !lane.Bezier) continue;
    // Last to first, so that a slot leaving the lane does not disturb the rest of the visit.
    for (int s = lane.TotalActiveAIVehicles - 1; s >= 0; --s) {
      AIVehicleLaneData& slot = lane.ActiveAIVehicles[std::size_t(s)];
      VehicleTrafficData& vehicle = CarObjects[std::size_t(slot.VehicleID)];
      if (slot.CalculationMode <= 2) CarHandlerTrafficUpdate(vehicle.CarHandler.Get());
      if (!vehicle.IsOnRoad) continue;
      vehicle.Speed = slot.VehicleSpeed;
      const bool distanceCheckDue = slot.TimeUntilNextDistanceCheck <= 0;
      if (slot.CalculationMode < 3 || distanceCheckDue) {
        const engine::Vec3 P =
            lane.Bezier->GetPosition(slot.VehicleProgress, slot.CalculationMode < 3);
        if (distanceCheckDue) slot.TimeUntilNextDistanceCheck = UpdateAICalculationMode(slot, lane, P);
        if (slot.CalculationMode <= 2) AlignToRoad(vehicle, lane, slot, P, DeltaTime, false);
      }
      slot.TimeUntilNextProgressCheck -= DeltaTime;
      slot.TimeUntilNextDistanceCheck -= DeltaTime;
      slot.TimeUntilHornCanBeUsedAgain -= DeltaTime;
    }
  }
}

}  // namespace traffic
