// The city as data, made from a seed: a road graph (intersections, straight roads of two lanes
// each way, the turning paths through every intersection), the blocks of land between the roads
// with their building lots, the coast, the spawn and respawn points, and where trees and street
// furniture stand. No scene objects and no GL here: city_builder.h turns a plan into the scene,
// the minimap draws its roads and the traffic reads its lanes.
//
// Axes as in the scene: x east, z north, y up. The whole land lies at kGroundY; the sea north of
// the coast has its surface at kSeaSurfaceY.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace content::city {

constexpr float kGroundY = 280;        // road surfaces; every lane point lies at this height
constexpr float kSeaSurfaceY = 279;
constexpr float kSeaDepth = 6;         // the sea bed lies this far below the surface
constexpr float kKerbHeight = 0.12f;   // pavements stand this much above the roads
constexpr float kRoadWidth = 14;
constexpr float kLaneWidth = 3.5f;
constexpr int kLanesPerRoad = 4;
// Lanes of an ordinary road end this far from the intersection's centre; the turning paths
// fill the gap. More than half the road width, so a right turn has room to swing.
constexpr float kJunctionReach = 12;
constexpr float kPavementWidth = 3;
constexpr float kBayLength = 26;      // the spawn bay, along its lane
constexpr float kBayBehind = 6;       // of it behind the spawn point
constexpr int kMaxRespawnPoints = 6;
// The coast runs east-west along this z; the land lies south of it, the sea north. The town's
// north-east corner stays put whatever its size, so the coast and the sea off it do too.
constexpr float kCoastZ = 1120;
// The town's size: the ring road spans blocksPerSide blocks of about 150 m each way (the default:
// 1220 x 1160 m). The streets between are drawn from the seed, 125 to 175 m apart with the last
// gap up to 300 m, so a side holds about that many blocks (seed 1's default town: 8 by 7).
constexpr int kDefaultBlocksPerSide = 8;
constexpr int kMinBlocksPerSide = 3;
// The traffic's navigation mesh is one tile: a town much past 30 blocks overflows it and the
// cars knocked off their lanes would have no mesh to find their way back on.
constexpr int kMaxBlocksPerSide = 30;
constexpr bool IsValidBlocksPerSide(int blocks) {
  return blocks >= kMinBlocksPerSide && blocks <= kMaxBlocksPerSide;
}

// A lane that continues another: its road's index in CityPlan::roads and its index there.
struct LaneLink {
  int road = -1;
  int lane = -1;
  bool operator==(const LaneLink&) const = default;
};

enum class Turn { None, Straight, Left, Right };

// One directed lane, travelled from start (t = 0) to end (t = 1). No control point: straight;
// one: a quadratic curve. A lane's end is the start of every lane in `next`.
struct Lane {
  engine::Vec3 start{0.0f};
  engine::Vec3 end{0.0f};
  std::vector<engine::Vec3> controls;
  std::vector<LaneLink> next;
  Turn turn = Turn::None;  // how a turning path crosses its intersection; None on roads

  engine::Vec3 PointAt(float t) const;
  // Unit heading at t (flat, as every lane is).
  engine::Vec3 DirectionAt(float t) const;
};

// An ordinary road joins two intersections; its lanes 0 and 1 run from `from` to `to` (0 next to
// the centre line, 1 by the kerb), lanes 2 and 3 back (2 inner, 3 outer). Traffic drives on the
// right. An intersection road (intersectionId >= 0) holds the turning paths of one intersection;
// both its ends are that intersection's node.
struct Road {
  int from = -1;
  int to = -1;
  float width = kRoadWidth;
  int intersectionId = -1;
  std::vector<Lane> lanes;

  bool IsIntersection() const { return intersectionId >= 0; }
};

struct Node {
  engine::Vec3 position{0.0f};
  std::vector<int> roads;  // the ordinary roads meeting here
  int intersectionRoad = -1;
};

// A rectangle of the ground plan, x and z.
struct Area {
  engine::Vec2 min{0.0f};
  engine::Vec2 max{0.0f};
  engine::Vec2 Centre() const { return (min + max) * 0.5f; }
  engine::Vec2 Size() const { return max - min; }
  bool Contains(engine::Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

// The land between roads, kerb to kerb; a pavement runs round its edge.
struct Block {
  Area area;
  bool park = false;
};

// A building's lot: footprint centre (x, z), its type and wall style. Types and styles are
// shared by many buildings so that they can share meshes and materials.
struct Building {
  engine::Vec2 centre{0.0f};
  int type = 0;   // index into BuildingTypes()
  int style = 0;  // index of the wall colour, 0..kBuildingStyles-1
  bool alongX = true;  // the type's width runs along x (else along z)
};

struct BuildingType {
  float width;   // metres
  float depth;
  int floors;
};
constexpr float kFloorHeight = 3.5f;
constexpr int kBuildingStyles = 6;
const std::vector<BuildingType>& BuildingTypes();

enum class PropKind { LampPost, Bench, Bin, TrafficLight };

struct Prop {
  PropKind kind = PropKind::LampPost;
  engine::Vec3 position{0.0f};
  float heading = 0;  // degrees about y; 0 faces +z
};

// A place and a heading (degrees about y, 0 = +z, 90 = +x) on a lane of an ordinary road.
struct RoadPoint {
  engine::Vec3 position{0.0f};
  float heading = 0;
  LaneLink lane;
};

struct CityPlan {
  std::uint32_t seed = 0;
  int blocksPerSide = kDefaultBlocksPerSide;
  std::vector<Node> nodes;
  // Ordinary roads first (0 .. ordinaryRoads - 1), then one intersection road per node.
  std::vector<Road> roads;
  int ordinaryRoads = 0;
  std::vector<Block> blocks;
  std::vector<Building> buildings;
  // The shore, west to east; the land lies south of it.
  std::vector<engine::Vec2> coast;
  Area land;  // the ground, from the south-west corner to the coast
  Area sea;   // open water north of the coast
  // The player's spawn: in a kerb-side bay beside the outer northbound lane of the avenue, off
  // the traffic lanes (its lane link names the lane it stands beside), facing along that lane.
  RoadPoint spawn;
  // The bay: cut into the pavement at road height, as long as kBayLength along the lane.
  Area spawnBay;
  std::vector<RoadPoint> respawnPoints;  // at most kMaxRespawnPoints, near the coast
  std::vector<engine::Vec3> trees;
  std::vector<Prop> props;

  const Lane& LaneAt(LaneLink link) const { return roads[link.road].lanes[link.lane]; }
};

// The seeds of the plan's random streams, one per stage of its making, each drawn by its stage
// alone: another prop or tree moves no road, block or building.
struct CityStreams {
  // Where the streets run and which inner roads are left out: the city's seed itself, so that
  // every seed keeps the streets it has always had (the traffic and the mission routes are
  // tried on them).
  std::uint32_t roads = 0;
  std::uint32_t blocks = 0;  // parks, courtyards and buildings
  std::uint32_t props = 0;   // street furniture, the benches in parks too
  std::uint32_t woods = 0;   // the trees round the town
  bool operator==(const CityStreams&) const = default;
};
// The stages' seeds for a city's seed; all but the roads' are mixed from it, so neighbouring
// seeds give unrelated streams.
CityStreams StreamsOf(std::uint32_t seed);

// A size outside kMinBlocksPerSide..kMaxBlocksPerSide is logged and the default size made.
CityPlan MakeCityPlan(std::uint32_t seed, int blocksPerSide = kDefaultBlocksPerSide);
// The same from given streams; `seed` is what the plan is known by (its navigation key).
CityPlan MakeCityPlan(std::uint32_t seed, const CityStreams& streams, int blocksPerSide);

}  // namespace content::city
