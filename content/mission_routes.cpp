// Mission routes: loops round rectangles of the city's grid along its lanes and turning paths,
// and the triggers along them.
#include "content/mission_routes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "content/city/city_plan.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "missions/layers.h"
#include "packages/waypoint_circuit.h"

namespace content {

// Turns the city's road plan into closed waypoint loops and works out where triggers stand along
// them. RoutePoints lays the plan's nodes on a grid, ranks the rectangles, walks the lanes round
// the best one that closes and resamples that line; BuildRoute makes waypoint objects and a
// WaypointCircuit of the result. From there on every place is a distance in metres along the
// circuit, which PoseAlongRoute turns into a position and rotation. BuildMissionRoutes hangs a
// MissionRouteLayout on each route, so it must run before PlaceMissionTriggers reads that layout
// for a mission. Each trigger keeps its route and distance in a RouteMarker, which sets its place
// again at Start.
ENGINE_REGISTER(RouteMarker, c) {}
ENGINE_REGISTER(MissionRouteLayout, c) {}

namespace {

using city::CityPlan;
using city::Lane;
using city::LaneLink;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr int kCurveSamples = 12;       // points along a turning path before resampling
constexpr float kJunctionPass = 8;      // a route this near a node's centre crosses it
constexpr float kLaneEnd = city::kJunctionReach;  // from a junction's centre to its lanes' ends

// The city's grid: every node stands on one of the x lines and one of the z lines.
struct Grid {
  std::vector<float> xs, zs;
  // Keyed by (index in xs, index in zs). A crossing of two lines without a node has no entry, so
  // Node gives -1 there.
  std::map<std::pair<int, int>, int> nodeAt;

  explicit Grid(const CityPlan& plan) {
    for (const city::Node& n : plan.nodes) {
      xs.push_back(n.position.x);
      zs.push_back(n.position.z);
    }
    // Sorted and without repeats, a value's index is its line's number. Lines are merged on exact
    // equality, so nodes of one street must share the very same coordinate.
    for (auto* v : {&xs, &zs}) {
      std::sort(v->begin(), v->end());
      v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    // Runs after the lines are final, since Index searches them by bisection.
    for (int n = 0; n < int(plan.nodes.size()); ++n) {
      const Vec3 p = plan.nodes[std::size_t(n)].position;
      nodeAt[{Index(xs, p.x), Index(zs, p.z)}] = n;
    }
  }
  static int Index(const std::vector<float>& lines, float v) {
    return int(std::lower_bound(lines.begin(), lines.end(), v) - lines.begin());
  }
  int Node(int i, int j) const {
    const auto it = nodeAt.find({i, j});
    return it == nodeAt.end() ? -1 : it->second;
  }
};

// Indices into the grid's x and z lines, not metres; i0 < i1 and j0 < j1 in the rectangles
// RoutePoints makes.
struct Rect {
  int i0, j0, i1, j1;
};

// Index of the road joining the two nodes, whichever way it was laid, or -1. Negative node numbers
// are accepted, so gaps in the grid from Grid::Node count as a missing road.
int RoadBetween(const CityPlan& plan, int a, int b) {
  if (a < 0 || b < 0) return -1;
  for (int r : plan.nodes[std::size_t(a)].roads) {
    const city::Road& road = plan.roads[std::size_t(r)];
    if ((road.from == a && road.to == b) || (road.from == b && road.to == a)) return r;
  }
  return -1;
}

// The rectangle's corner and side nodes, counter-clockwise from the south-west corner: east
// along the south side, north, west, south.
std::vector<int> Perimeter(const Grid& grid, const Rect& r) {
  // Each side leaves out its last corner, which the next side begins with, so every node appears
  // once. A 3 by 2 rectangle gives 3 + 2 + 3 + 2 = 10 nodes.
  std::vector<int> nodes;
  for (int i = r.i0; i < r.i1; ++i) nodes.push_back(grid.Node(i, r.j0));
  for (int j = r.j0; j < r.j1; ++j) nodes.push_back(grid.Node(r.i1, j));
  for (int i = r.i1; i > r.i0; --i) nodes.push_back(grid.Node(i, r.j1));
  for (int j = r.j1; j > r.j0; --j) nodes.push_back(grid.Node(r.i0, j));
  return nodes;
}

// The inner lane from a to b on the road between them.
LaneLink InnerLane(const CityPlan& plan, int road, int from) {
  // Lane 0 serves travel from the road's `from` node and lane 2 travel the other way, so the
  // `from` given here has to be one of the road's two ends.
  return {road, plan.roads[std::size_t(road)].from == from ? 0 : 2};
}

// Road lanes and the turning paths between them round the loop; empty when a road or a turn
// is missing.
std::vector<LaneLink> LaneChain(const CityPlan& plan, const std::vector<int>& nodes) {
  const std::size_t count = nodes.size();
  std::vector<LaneLink> roadLanes;
  for (std::size_t k = 0; k < count; ++k) {
    // The modulo joins the last node to the first and closes the loop.
    const int road = RoadBetween(plan, nodes[k], nodes[(k + 1) % count]);
    if (road < 0) return {};
    roadLanes.push_back(InnerLane(plan, road, nodes[k]));
  }
  std::vector<LaneLink> chain;
  for (std::size_t k = 0; k < count; ++k) {
    const LaneLink in = roadLanes[k], out = roadLanes[(k + 1) % count];
    chain.push_back(in);
    const std::vector<LaneLink>& ways = plan.LaneAt(in).next;
    // A turning path fits when it follows the incoming lane and itself leads on to the outgoing
    // one, hence the search two links deep.
    const auto through = std::find_if(ways.begin(), ways.end(), [&](const LaneLink& way) {
      const std::vector<LaneLink>& on = plan.LaneAt(way).next;
      return std::find(on.begin(), on.end(), out) != on.end();
    });
    if (through == ways.end()) return {};
    chain.push_back(*through);
  }
  // Road lanes and turning paths alternate, starting with the first road's lane: a one-block loop
  // gives 4 + 4 = 8 links. ChainPoints relies on a road lane coming first.
  return chain;
}

// Appends the stretch of a lane between two shares of it (0 its start, 1 its end). A lane without
// control points is straight and needs only its two ends; a curve gets 13 points. A point within a
// millimetre of the last is skipped, so the joint of two lanes is not doubled.
void AddLanePoints(const Lane& lane, float from, float to, std::vector<Vec3>& points) {
  const int samples = lane.controls.empty() ? 1 : kCurveSamples;
  for (int s = 0; s <= samples; ++s) {
    const Vec3 p = lane.PointAt(from + (to - from) * float(s) / float(samples));
    if (points.empty() || glm::distance(points.back(), p) > 1e-3f) points.push_back(p);
  }
}

// The loop's polyline, from the middle of its first lane round to it again.
std::vector<Vec3> ChainPoints(const CityPlan& plan, const std::vector<LaneLink>& chain) {
  std::vector<Vec3> points;
  // The first lane is split: its second half opens the line and its first half ends it, which puts
  // distance 0 at the lane's middle.
  AddLanePoints(plan.LaneAt(chain.front()), 0.5f, 1, points);
  for (std::size_t k = 1; k < chain.size(); ++k) AddLanePoints(plan.LaneAt(chain[k]), 0, 1, points);
  AddLanePoints(plan.LaneAt(chain.front()), 0, 0.5f, points);
  // The line comes back to its first point. Resample adds the closing segment itself, so the
  // repeat is dropped.
  if (points.size() > 1 && glm::distance(points.back(), points.front()) < 1e-3f) points.pop_back();
  return points;
}

// Points every `spacing` metres (evened out to fit the loop) along the closed polyline.
std::vector<Vec3> Resample(const std::vector<Vec3>& loop, float spacing) {
  // Running distance at each point, with one more entry than the loop has points: the last is the
  // full length, closing segment included.
  std::vector<float> at{0};
  for (std::size_t i = 0; i < loop.size(); ++i)
    at.push_back(at.back() + glm::distance(loop[i], loop[(i + 1) % loop.size()]));
  const float length = at.back();
  // A 400 m loop at 6 m spacing gives 66.7, rounded to 67 points about 5.97 m apart, so no short
  // gap is left at the end. Even a tiny loop gets 8 points.
  const int count = std::max(8, int(std::lround(length / std::max(spacing, 0.5f))));
  std::vector<Vec3> out;
  // Only moves forward, as the distances sampled below grow steadily.
  std::size_t segment = 0;
  for (int k = 0; k < count; ++k) {
    const float d = length * float(k) / float(count);
    while (segment + 1 < loop.size() && at[segment + 1] <= d) ++segment;
    // Two points in the same place make a span of 0; the check below avoids dividing by it.
    const float span = at[segment + 1] - at[segment];
    const float t = span > 0 ? (d - at[segment]) / span : 0.0f;
    out.push_back(loop[segment] + (loop[(segment + 1) % loop.size()] - loop[segment]) * t);
  }
  return out;
}

// The loop of the fitting rectangle for the request, as evenly spaced points; empty when the city
// has no rectangle with roads all round.
std::vector<Vec3> RoutePoints(const CityPlan& plan, const RouteSpec& request) {
  const Grid grid(plan);
  struct Candidate {
    float score;
    Rect rect;
  };
  std::vector<Candidate> candidates;
  const int nx = int(grid.xs.size()), nz = int(grid.zs.size());
  for (int i0 = 0; i0 < nx; ++i0)
    for (int i1 = i0 + 1; i1 < nx; ++i1)
      for (int j0 = 0; j0 < nz; ++j0)
        for (int j1 = j0 + 1; j1 < nz; ++j1) {
          // How many grid steps the size is off, both directions added: a 2 by 2 rectangle asked
          // for as 3 by 2 has misfit 1.
          const int misfit = std::abs(i1 - i0 - request.cellsX) + std::abs(j1 - j0 - request.cellsZ);
          const Vec2 centre((grid.xs[std::size_t(i0)] + grid.xs[std::size_t(i1)]) * 0.5f,
                            (grid.zs[std::size_t(j0)] + grid.zs[std::size_t(j1)]) * 0.5f);
          // One step of misfit costs a million metres, so size decides first and the distance to
          // `near` only ranks rectangles of equal misfit.
          candidates.push_back({float(misfit) * 1e6f + glm::distance(centre, request.near),
                                {i0, j0, i1, j1}});
        }
  // Stable, so equal scores keep the loops' order and the same plan gives the same route.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  // The first rectangle whose lanes and turns all exist wins; a missing node, road or turn just
  // passes on to the next.
  for (const Candidate& c : candidates) {
    const std::vector<LaneLink> chain = LaneChain(plan, Perimeter(grid, c.rect));
    if (!chain.empty()) return Resample(ChainPoints(plan, chain), request.spacing);
  }
  return {};
}

}  // namespace

// ------------------------------------------------------------------ routes

GameObject& BuildRoute(GameObject& parent, const CityPlan& plan, const RouteSpec& request) {
  engine::Scene& scene = parent.GetScene();
  GameObject& route = scene.CreateObject(request.name, &parent);
  const std::vector<Vec3> points = RoutePoints(plan, request);
  if (points.empty())
    engine::log::Error("content: route '" + request.name + "' finds no loop of roads in the city");
  for (std::size_t k = 0; k < points.size(); ++k) {
    GameObject& waypoint = scene.CreateObject("Waypoint " + std::to_string(k), &route);
    const std::size_t n = points.size();
    // From the waypoint before to the one after, so a corner's waypoint faces between its two
    // segments. Adding n before taking 1 keeps the unsigned index from wrapping at k = 0.
    const Vec3 ahead = points[(k + 1) % n] - points[(k + n - 1) % n];
    waypoint.GetTransform().SetPosition(points[k]);
    waypoint.GetTransform().SetRotation(engine::LookRotation(ahead));
  }
  route.AddComponent<packages::WaypointCircuit>().smoothRoute = true;
  return route;
}

RoutePose PoseAlongRoute(const packages::WaypointCircuit& route, float distance) {
  const packages::RoutePoint point = route.GetRoutePoint(distance);
  RoutePose pose;
  pose.position = point.position;
  // Slope is taken out so that cars and triggers stand upright. Without any flat direction the
  // pose faces forward with heading 0.
  const Vec3 flat = engine::SafeNormalize(Vec3(point.direction.x, 0, point.direction.z));
  pose.rotation = engine::LookRotation(flat == engine::Vec3Zero() ? engine::Vec3Forward() : flat);
  pose.heading = glm::degrees(std::atan2(flat.x, flat.z));
  return pose;
}

std::vector<float> JunctionsAlong(const packages::WaypointCircuit& route, const CityPlan& plan) {
  std::vector<float> out;
  for (const city::Node& node : plan.nodes) {
    // The nearest point exists for every node, however far off; the check below keeps those the
    // route really crosses, corners included.
    const float d = route.NearestDistance(node.position);
    if (glm::distance(route.GetRoutePosition(d), node.position) < kJunctionPass) out.push_back(d);
  }
  // Found in the plan's node order; the layouts need them in driving order.
  std::sort(out.begin(), out.end());
  return out;
}

// ------------------------------------------------------------------ triggers

void RouteMarker::Start() {
  // Without a route the object stays where it is.
  if (!route) return;
  const RoutePose pose = PoseAlongRoute(*route, distance);
  GetTransform().SetPosition(pose.position);
  GetTransform().SetRotation(pose.rotation);
}

GameObject& PlaceTriggerAlongRoute(GameObject& parent, packages::WaypointCircuit& route,
                                   float distance, std::string_view tag, Vec3 size) {
  GameObject& trigger = parent.GetScene().CreateObject(std::string(tag), &parent);
  trigger.SetTag(std::string(tag));
  const RoutePose pose = PoseAlongRoute(route, distance);
  trigger.GetTransform().SetPosition(pose.position);
  trigger.GetTransform().SetRotation(pose.rotation);
  auto& box = trigger.AddComponent<engine::BoxCollider>();
  box.SetSize(size);
  // Lifts the box by half its height so that it stands on the road: 4 m high, its centre is at 2
  // m.
  box.SetCenter(Vec3(0, size.y * 0.5f, 0));
  box.SetTrigger(true);
  auto& marker = trigger.AddComponent<RouteMarker>();
  marker.route = &route;
  // Together with the route this is all Start needs to find the place again after the parent has
  // moved.
  marker.distance = distance;
  return trigger;
}

void PlaceMissionTriggers(GameObject& missionRoot, const GameObject& route) {
  const auto* layout = route.GetComponent<MissionRouteLayout>();
  auto* circuit = route.GetComponent<packages::WaypointCircuit>();
  if (!layout || !circuit) {
    engine::log::Error("content: '" + route.Name() + "' is no mission route; mission '" +
                       missionRoot.Name() + "' gets no triggers");
    return;
  }
  // Slow and stop zones share a tag; only the length of the box tells them apart.
  for (float d : layout->slowZones)
    PlaceTriggerAlongRoute(missionRoot, *circuit, d, missions::kBrakeZoneTag, kSlowZoneSize);
  for (float d : layout->stopZones)
    PlaceTriggerAlongRoute(missionRoot, *circuit, d, missions::kBrakeZoneTag, kStopZoneSize);
  if (layout->finish >= 0)
    PlaceTriggerAlongRoute(missionRoot, *circuit, layout->finish, missions::kFinishTag,
                           kFinishSize);
}

// ------------------------------------------------------------------ the five mission routes

namespace {

// The stretches between the intersections the route crosses: [start, end] distances clear of
// the turning paths.
std::vector<std::pair<float, float>> Straights(const std::vector<float>& junctions, float length) {
  std::vector<std::pair<float, float>> out;
  for (std::size_t k = 0; k < junctions.size(); ++k) {
    const float from = junctions[k] + kLaneEnd;
    // The last stretch runs over the start, so its end lies beyond the route's length: with
    // crossings at 50 and 150 on a 200 m loop it goes from 150 to 250, before the ends are
    // trimmed.
    float to = k + 1 < junctions.size() ? junctions[k + 1] : junctions.front() + length;
    to -= kLaneEnd;
    if (to > from) out.push_back({from, to});
  }
  return out;
}

bool GoesStraightOn(const packages::WaypointCircuit& route, float junction) {
  return glm::dot(route.GetRoutePoint(junction - kLaneEnd - 2).direction,
                  route.GetRoutePoint(junction + kLaneEnd + 2).direction) > 0.95f;
}

MissionRouteLayout& EscortLayout(GameObject& route, const CityPlan& plan) {
  const auto& circuit = *route.GetComponent<packages::WaypointCircuit>();
  auto& layout = route.AddComponent<MissionRouteLayout>();
  const float length = circuit.Length();
  const float finish = 0.85f * length;
  for (float j : JunctionsAlong(circuit, plan)) {
    // Clear of the start, and a slow zone's length before the turning paths begin.
    const float zone = j - kLaneEnd - 6 - kSlowZoneSize.z * 0.5f;
    // Crossings come in driving order, so these are the first three that fit. On a 1000 m route
    // the finish is at 850 and a zone's middle must lie between 40 and 810.
    if (layout.slowZones.size() < 3 && zone > 40 && zone < finish - 40 &&
        GoesStraightOn(circuit, j))
      layout.slowZones.push_back(zone);
  }
  layout.finish = finish;
  return layout;
}

MissionRouteLayout& BlockedLayout(GameObject& route, const CityPlan& plan) {
  const auto& circuit = *route.GetComponent<packages::WaypointCircuit>();
  auto& layout = route.AddComponent<MissionRouteLayout>();
  const float length = circuit.Length();
  const auto straights = Straights(JunctionsAlong(circuit, plan), length);
  for (float share : {0.3f, 0.6f}) {
    // The end of the first straight long enough for a stop zone from that share on.
    for (const auto& [from, to] : straights) {
      // With a straight ending at 450, the blocker stands at 442 and the 90 m zone runs from 342
      // to 432, its middle at 387. The straight must therefore be at least 108 m long.
      const float blocker = to - 8;
      const float zoneStart = blocker - 10 - kStopZoneSize.z;
      if (blocker < share * length || zoneStart < from) continue;
      // A first blocker already past 60% would fit the second share too; this makes the second go
      // further along.
      if (!layout.blockerSpots.empty() && blocker <= layout.blockerSpots.back()) continue;
      layout.blockerSpots.push_back(blocker);
      layout.stopZones.push_back(zoneStart + kStopZoneSize.z * 0.5f);
      // One blocker for each share. When no straight fits, the list stays shorter, and CarMission
      // puts the block at 30% or 60% of the length instead.
      break;
    }
  }
  layout.finish = 0.9f * length;
  return layout;
}

}  // namespace

std::vector<GameObject*> BuildMissionRoutes(GameObject& world, const CityPlan& plan) {
  GameObject& holder = world.GetScene().CreateObject("MissionRoutes", &world);
  Vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (const city::Node& n : plan.nodes) {
    lo = glm::min(lo, Vec2(n.position.x, n.position.z));
    hi = glm::max(hi, Vec2(n.position.x, n.position.z));
  }
  // A point of the city's bounding box by shares from its south-west corner: in a box from -300 to
  // 300 both ways, (0.7, 0.3) is (120, -120).
  const auto part = [&](float x, float z) { return lo + (hi - lo) * Vec2(x, z); };
  const Vec2 spawn(plan.spawn.position.x, plan.spawn.position.z);
  const RouteSpec specs[5] = {
      {"Route Mission 5", 1, 1, spawn},
      {"Route Mission 6", 3, 2, part(0.3f, 0.3f)},
      {"Route Mission 7", 2, 2, part(0.7f, 0.7f)},
      {"Route Mission 8", 3, 3, part(0.7f, 0.3f)},
      {"Route Mission 9", 4, 2, part(0.3f, 0.7f)},
  };
  std::vector<GameObject*> routes;
  for (int k = 0; k < 5; ++k) {
    GameObject& route = BuildRoute(holder, plan, specs[k]);
    if (k == 1) EscortLayout(route, plan);
    if (k == 2) BlockedLayout(route, plan);
    // An empty layout places no triggers, but PlaceMissionTriggers logs an error for a route that
    // has none.
    if (k != 1 && k != 2) route.AddComponent<MissionRouteLayout>();
    routes.push_back(&route);
  }
  return routes;
}

void AddMissionRoutes(game::canvas_handler& h, GameObject& world, const CityPlan& plan) {
  // RouteOf finds a mission's route at entry number - 5, so older entries would shift them all.
  // The list has to be filled before a car mission is built.
  h.WaypointCircuit.clear();
  for (GameObject* route : BuildMissionRoutes(world, plan))
    h.WaypointCircuit.push_back(engine::ObjectRef(route));
}

}  // namespace content
