// The validate pass over the lane manager's run-time records: the invariants traffic_records.h
// states, checked all at once. Too costly for every frame; tests and the soak run call it
// between frames, where every invariant must hold.
#pragma once

#include <string>
#include <vector>

namespace traffic {

class TrafficLaneManager;

// One line per problem, each naming its map, road, lane or vehicle; empty when the records are
// consistent. Checks the network as CheckTrafficMap does (every road and lane id a record holds
// names a lane that exists), then the vehicles: every slot's vehicle id names a record, each
// record has exactly one slot, in a lane of the active map, at a progress in 0 .. 1, no two
// slots of a lane stand at one progress (neither would ever hold the other back), the manager
// counts what it holds, each vehicle's object exists and its controller points at its own
// record. While a despawn is clearing the lanes the objects may be gone already and the count
// is 0. Reads only: the manager gives its records out without const.
std::vector<std::string> ValidateTraffic(TrafficLaneManager& manager);

}  // namespace traffic
