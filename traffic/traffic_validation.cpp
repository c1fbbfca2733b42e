/*
 * Walks the manager's maps, then its vehicle records, and appends one line of text per broken
 * invariant instead of stopping at the first. Maps other than the active one only have to be empty
 * of vehicles; the active one gets the network check and then a slot check per lane. The two
 * halves meet in placesOf: the slot checks file lane names under each vehicle id, and the record
 * loop then reads there how many slots each vehicle has, so the lanes must be walked first.
 */
#include "traffic/traffic_validation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "traffic/ai_car_handler.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_map_check.h"

namespace traffic {

namespace {

std::string LaneName(int road, int lane) {
  return "road " + std::to_string(road) + " lane " + std::to_string(lane);
}

// Six significant digits in the general format: 0.25 prints as 0.25, and even a long value such as
// -1.17549e-38 fits the buffer.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", double(value));
  return text;
}

// The slots of one lane: ids that name a record, progresses in range, no shared place.
void CheckSlots(const TrafficLaneData& lane, int road, int laneId, std::size_t vehicles,
                std::vector<std::vector<std::string>>& placesOf,
                std::vector<std::string>& problems) {
  const std::string where = "traffic: " + LaneName(road, laneId) + ": ";
  if (lane.TotalInactiveAIVehicles != 0)
    problems.push_back(where + "counts " + std::to_string(lane.TotalInactiveAIVehicles) +
                       " inactive vehicles, never anything but 0");
  std::vector<std::pair<float, int>> progresses;
  for (const AIVehicleLaneData& slot : lane.ActiveAIVehicles) {
    const std::string vehicle = "vehicle " + std::to_string(slot.VehicleID);
    // The negative test comes first because -1 cast to size_t would become a huge number. Skipping
    // the rest of a bad slot keeps the index into placesOf in range.
    if (slot.VehicleID < 0 || std::size_t(slot.VehicleID) >= vehicles) {
      problems.push_back(where + "a slot names " + vehicle + ", the manager holds " +
                         std::to_string(vehicles));
      continue;
    }
    placesOf[std::size_t(slot.VehicleID)].push_back(LaneName(road, laneId));
    // Written as a negated range so that a NaN, which fails both comparisons, is reported too.
    if (!(slot.VehicleProgress >= 0 && slot.VehicleProgress <= 1))
      problems.push_back(where + vehicle + " at progress " + Number(slot.VehicleProgress) +
                         ", outside 0 .. 1");
    if (!std::isfinite(slot.VehicleSpeed))
      problems.push_back(where + vehicle + " has speed factor " + Number(slot.VehicleSpeed));
    if (slot.CalculationMode < 0 || slot.CalculationMode > 4)
      problems.push_back(where + vehicle + " in calculation mode " +
                         std::to_string(slot.CalculationMode));
    progresses.emplace_back(slot.VehicleProgress, slot.VehicleID);
  }
  // The look-ahead is strict: two slots at one progress never see each other, so they would
  // drive through each other for ever.
  std::sort(progresses.begin(), progresses.end());
  // After the sort equal progresses are neighbours, so one pass finds them. Vehicles 2, 5 and 9
  // all at 0.5 give two lines: 2 and 5, then 5 and 9.
  for (std::size_t i = 1; i < progresses.size(); ++i)
    if (progresses[i].first == progresses[i - 1].first)
      problems.push_back(where + "vehicles " + std::to_string(progresses[i - 1].second) +
                         " and " + std::to_string(progresses[i].second) + " share progress " +
                         Number(progresses[i].first));
}

}  // namespace

std::vector<std::string> ValidateTraffic(TrafficLaneManager& manager) {
  std::vector<std::string> problems;
  const std::deque<VehicleTrafficData>& records = manager.GetCarData();
  const std::size_t vehicles = records.size();
  const bool despawning = manager.IsDespawning();
  const MapTrafficData* active = manager.ActiveMapData();

  for (std::size_t m = 0; m < manager.TrafficData.size(); ++m) {
    const MapTrafficData& map = manager.TrafficData[m];
    // The active map is recognised by its address, not its content. With no active map nothing is
    // skipped, so every map must be empty.
    if (&map == active) continue;
    for (std::size_t r = 0; r < map.RoadData.size(); ++r)
      for (std::size_t l = 0; l < map.RoadData[r].Lanes.size(); ++l)
        if (!map.RoadData[r].Lanes[l].ActiveAIVehicles.empty())
          problems.push_back("traffic: map " + std::to_string(m) + " is not active but its " +
                             LaneName(int(r), int(l)) + " holds vehicles");
  }

  // One list per record, indexed by vehicle id. Without an active map the lists stay empty and
  // each record is reported as having no slot.
  std::vector<std::vector<std::string>> placesOf(vehicles);
  if (active) {
    std::vector<std::string> network = CheckTrafficMap(*active);
    problems.insert(problems.end(), network.begin(), network.end());
    for (std::size_t r = 0; r < active->RoadData.size(); ++r)
      for (std::size_t l = 0; l < active->RoadData[r].Lanes.size(); ++l)
        CheckSlots(active->RoadData[r].Lanes[l], int(r), int(l), vehicles, placesOf, problems);
  }

  for (std::size_t id = 0; id < vehicles; ++id) {
    const std::string vehicle = "traffic: vehicle " + std::to_string(id);
    const std::vector<std::string>& places = placesOf[id];
    if (places.empty()) {
      problems.push_back(vehicle + " has no slot in the active map");
    } else if (places.size() > 1) {
      // A vehicle 3 found twice yields "has 2 slots: road 0 lane 1, road 2 lane 0"; two slots in
      // the same lane name that lane twice.
      std::string where;
      for (const std::string& place : places) where += (where.empty() ? "" : ", ") + place;
      problems.push_back(vehicle + " has " + std::to_string(places.size()) + " slots: " + where);
    }
    // The despawn destroys the objects a few a frame before it clears the records.
    if (despawning) continue;
    const VehicleTrafficData& record = records[id];
    if (!record.VehicleObj) problems.push_back(vehicle + "'s object is gone");
    // Compares addresses, so the record above must stay a reference to the deque's own element; a
    // copy would make every controller look wrong. A record without a controller passes.
    if (const AICarHandler* handler = record.CarHandler.Get();
        handler && handler->GetSelfVehicleData() != &record)
      problems.push_back(vehicle + "'s controller holds another record than its own");
  }

  // With 12 records the count must be 12, but 0 once a despawn has begun, even while the records
  // are still there.
  const int expected = despawning ? 0 : int(vehicles);
  if (manager.TotalAIVehicles != expected)
    problems.push_back("traffic: the manager counts " + std::to_string(manager.TotalAIVehicles) +
                       " vehicles but holds " + std::to_string(expected) +
                       (despawning ? " while despawning" : ""));
  return problems;
}

}  // namespace traffic
