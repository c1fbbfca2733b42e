// The check a lane network must pass before traffic may use it: the counts match their lists,
// every lane knows its own road and has a baked curve, and every link names an existing lane
// that starts where the linking lane ends. The lane manager assumes all of this, so a network
// that fails is not handed to it.
#pragma once

#include <string>
#include <vector>

#include "traffic/traffic_records.h"

namespace traffic {

// How far a following lane's start may lie from the end of the lane it continues, in metres.
constexpr float kJointLaneTolerance = 0.05f;

// One line per problem, each naming its road (and lane, where the problem is a lane's); empty
// when the map is sound. Reads the lanes' cached curve points, never a transform.
std::vector<std::string> CheckTrafficMap(const MapTrafficData& map,
                                         float jointTolerance = kJointLaneTolerance);

}  // namespace traffic
