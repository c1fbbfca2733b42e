#include "content/city/city_plan.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace content::city {

using engine::Vec2;
using engine::Vec3;

namespace {

// The ring road's north and east lines; the ring's other two lie kBlockX and kBlockZ per block
// west and south of them (the default town: 1220 x 1160 m), the grid between is drawn.
constexpr float kEastX = 1180, kNorthZ = 1080;
constexpr float kBlockX = 152.5f, kBlockZ = 145;
constexpr float kMinSpacing = 125, kMaxSpacing = 175;
constexpr float kRemoveChance = 0.2f;  // of each inner road, for larger blocks and T-junctions
constexpr float kParkChance = 0.15f;
constexpr float kLotSize = 25;         // building lots are about this wide
constexpr float kSetback = 1;          // between the pavement and a facade
constexpr float kLampSpacing = 45;
constexpr float kGrassY = kGroundY - 0.1f;

Vec3 RightOf(Vec3 heading) { return Vec3(heading.z, 0, -heading.x); }
float HeadingDegrees(Vec3 d) { return glm::degrees(std::atan2(d.x, d.z)); }

// Lines from first to last, kMinSpacing to kMaxSpacing apart (the last gap up to their sum).
std::vector<float> GridLines(engine::Random& random, float first, float last) {
  std::vector<float> lines{first};
  for (;;) {
    const float next = lines.back() + random.Range(kMinSpacing, kMaxSpacing);
    if (last - next < kMinSpacing) break;
    lines.push_back(std::round(next));
  }
  lines.push_back(last);
  return lines;
}

// Where the line through p0 along d0 meets the line through p1 along d1 (flat, not parallel).
Vec3 Meet(Vec3 p0, Vec3 d0, Vec3 p1, Vec3 d1) {
  const float det = d0.x * d1.z - d0.z * d1.x;
  if (std::abs(det) < 1e-4f) return (p0 + p1) * 0.5f;
  const Vec3 w = p1 - p0;
  const float a = (w.x * d1.z - w.z * d1.x) / det;
  return p0 + d0 * a;
}

// The grid of candidate roads: nodes at every crossing of an x line and a z line, a road
// between neighbours unless removed.
struct Grid {
  std::vector<float> xs, zs;
  int Nx() const { return int(xs.size()); }
  int Nz() const { return int(zs.size()); }
  int NodeAt(int i, int j) const { return j * Nx() + i; }
};

struct Edge {
  int a, b;          // node indices, a west or south of b
  bool alongX;
  int i, j;          // grid position of a
  bool present = true;
};

// Cells merge at most once, so every block stays a rectangle.
struct Cells {
  int nx, nz;
  std::vector<int> mergedWith;  // -1: alone
  int At(int i, int j) const { return j * nx + i; }
};

void MakeLanes(CityPlan& plan, Road& road) {
  const Vec3 pa = plan.nodes[road.from].position, pb = plan.nodes[road.to].position;
  const Vec3 d = glm::normalize(pb - pa);
  const Vec3 right = RightOf(d);
  road.lanes.resize(kLanesPerRoad);
  for (int k = 0; k < 2; ++k) {
    const float offset = kLaneWidth * (float(k) + 0.5f);
    Lane& forward = road.lanes[k];
    forward.start = pa + d * kJunctionReach + right * offset;
    forward.end = pb - d * kJunctionReach + right * offset;
    Lane& back = road.lanes[2 + k];
    back.start = pb - d * kJunctionReach - right * offset;
    back.end = pa + d * kJunctionReach - right * offset;
  }
}

// The turning paths of one intersection: straight on from either lane into either lane, a left
// turn from the inner lane and a right turn from the outer lane into either lane of the new
// road. Changing lanes on the way through keeps every lane reachable from every other: with
// lanes kept, the ring road's outer lane would circle the town for ever.
void MakeIntersection(CityPlan& plan, int nodeIndex) {
  const Node& node = plan.nodes[nodeIndex];
  const int roadIndex = int(plan.roads.size());
  Road junction;
  junction.from = junction.to = nodeIndex;
  junction.intersectionId = nodeIndex;

  struct Path {
    LaneLink in, out;
    Turn turn;
  };
  std::vector<Path> paths;
  for (int r : node.roads) {
    const Road& in = plan.roads[r];
    const int inFirst = in.to == nodeIndex ? 0 : 2;  // lanes arriving here
    const Vec3 dIn = plan.LaneAt({r, inFirst}).DirectionAt(1);
    bool hasLeft = false, hasRight = false;
    const std::size_t firstPath = paths.size();
    for (int s : node.roads) {
      if (s == r) continue;
      const Road& out = plan.roads[s];
      const int outFirst = out.from == nodeIndex ? 0 : 2;  // lanes leaving here
      const Vec3 dOut = plan.LaneAt({s, outFirst}).DirectionAt(0);
      const float side = glm::dot(dOut, RightOf(dIn));
      const LaneLink inInner{r, inFirst}, inOuter{r, inFirst + 1};
      const LaneLink outInner{s, outFirst}, outOuter{s, outFirst + 1};
      if (glm::dot(dOut, dIn) > 0.5f) {
        paths.push_back({inInner, outInner, Turn::Straight});
        paths.push_back({inOuter, outOuter, Turn::Straight});
        paths.push_back({inInner, outOuter, Turn::Straight});
        paths.push_back({inOuter, outInner, Turn::Straight});
      } else if (side < -0.5f) {
        hasLeft = true;
        paths.push_back({inInner, outInner, Turn::Left});
        paths.push_back({inInner, outOuter, Turn::Left});
      } else if (side > 0.5f) {
        hasRight = true;
        paths.push_back({inOuter, outOuter, Turn::Right});
        paths.push_back({inOuter, outInner, Turn::Right});
      }
    }
    // Where the only way on is a turn to the other side (a corner), both lanes take it.
    const bool straight = std::any_of(paths.begin() + long(firstPath), paths.end(),
                                      [](const Path& p) { return p.turn == Turn::Straight; });
    if (!straight && hasLeft != hasRight) {
      const std::size_t end = paths.size();
      for (std::size_t p = firstPath; p < end; ++p) {
        Path other = paths[p];
        other.in.lane = other.in.lane == inFirst ? inFirst + 1 : inFirst;
        if (other.out.lane % 2 == other.in.lane % 2) paths.push_back(other);
      }
    }
  }
  for (const Path& p : paths) {
    const Lane& in = plan.LaneAt(p.in);
    const Lane& out = plan.LaneAt(p.out);
    Lane lane;
    lane.start = in.end;
    lane.end = out.start;
    lane.turn = p.turn;
    lane.controls.push_back(p.turn == Turn::Straight
                                ? (lane.start + lane.end) * 0.5f
                                : Meet(lane.start, in.DirectionAt(1), lane.end, out.DirectionAt(0)));
    lane.next.push_back(p.out);
    plan.roads[p.in.road].lanes[p.in.lane].next.push_back({roadIndex, int(junction.lanes.size())});
    junction.lanes.push_back(std::move(lane));
  }
  plan.roads.push_back(std::move(junction));
  plan.nodes[nodeIndex].intersectionRoad = roadIndex;
}

// A well-mixed 64-bit step (splitmix64's finaliser).
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

float SurfaceHeight(const CityPlan& plan, const Area& promenade, Vec2 p) {
  if (promenade.Contains(p)) return kGroundY + kKerbHeight;
  for (const Block& b : plan.blocks)
    if (b.area.Contains(p)) return kGroundY + kKerbHeight;
  return kGrassY;
}

}  // namespace

const std::vector<BuildingType>& BuildingTypes() {
  static const std::vector<BuildingType> types = {
      {12, 12, 3},  {16, 12, 4},  {24, 20, 4},  {20, 16, 5},  {16, 16, 6},  {12, 12, 8},
      {20, 20, 8},  {24, 16, 10}, {20, 20, 12}, {16, 16, 14}, {20, 20, 18}, {24, 24, 24}};
  return types;
}

Vec3 Lane::PointAt(float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1 - t;
  switch (controls.size()) {
    case 0: return start + (end - start) * t;
    case 1: return u * u * start + 2 * u * t * controls[0] + t * t * end;
    default:
      return u * u * u * start + 3 * u * u * t * controls[0] + 3 * u * t * t * controls[1] +
             t * t * t * end;
  }
}

Vec3 Lane::DirectionAt(float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1 - t;
  Vec3 d;
  switch (controls.size()) {
    case 0: d = end - start; break;
    case 1: d = 2 * u * (controls[0] - start) + 2 * t * (end - controls[0]); break;
    default:
      d = 3 * u * u * (controls[0] - start) + 6 * u * t * (controls[1] - controls[0]) +
          3 * t * t * (end - controls[1]);
  }
  d.y = 0;
  const float length = glm::length(d);
  return length > 1e-6f ? d / length : Vec3(0, 0, 1);
}

CityStreams StreamsOf(std::uint32_t seed) {
  // The stage's number in the low byte: every (seed, stage) pair is a different input.
  const auto stream = [seed](std::uint64_t stage) {
    return std::uint32_t(Mix((std::uint64_t(seed) << 8) | stage) >> 32);
  };
  return {seed, stream(1), stream(2), stream(3)};
}

CityPlan MakeCityPlan(std::uint32_t seed, int blocksPerSide) {
  return MakeCityPlan(seed, StreamsOf(seed), blocksPerSide);
}

CityPlan MakeCityPlan(std::uint32_t seed, const CityStreams& streams, int blocksPerSide) {
  if (!IsValidBlocksPerSide(blocksPerSide)) {
    engine::log::Error("city: " + std::to_string(blocksPerSide) + " blocks per side is outside " +
                       std::to_string(kMinBlocksPerSide) + ".." +
                       std::to_string(kMaxBlocksPerSide) + "; making the default " +
                       std::to_string(kDefaultBlocksPerSide));
    blocksPerSide = kDefaultBlocksPerSide;
  }
  engine::Random roadRandom(streams.roads), blockRandom(streams.blocks);
  engine::Random propRandom(streams.props), woodRandom(streams.woods);
  CityPlan plan;
  plan.seed = seed;
  plan.blocksPerSide = blocksPerSide;
  const float westX = kEastX - kBlockX * float(blocksPerSide);
  const float southZ = kNorthZ - kBlockZ * float(blocksPerSide);

  Grid grid;
  grid.xs = GridLines(roadRandom, westX, kEastX);
  grid.zs = GridLines(roadRandom, southZ, kNorthZ);
  const int nx = grid.Nx(), nz = grid.Nz();
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      Node node;
      node.position = Vec3(grid.xs[i], kGroundY, grid.zs[j]);
      plan.nodes.push_back(node);
    }

  std::vector<Edge> edges;
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      if (i + 1 < nx) edges.push_back({grid.NodeAt(i, j), grid.NodeAt(i + 1, j), true, i, j});
      if (j + 1 < nz) edges.push_back({grid.NodeAt(i, j), grid.NodeAt(i, j + 1), false, i, j});
    }
  std::vector<int> degree(plan.nodes.size(), 0);
  for (const Edge& e : edges) ++degree[e.a], ++degree[e.b];

  // The avenue the player starts on runs unbroken from the south ring to the north ring.
  const int spawnColumn = nx / 2;
  Cells cells{nx - 1, nz - 1, std::vector<int>(std::size_t((nx - 1) * (nz - 1)), -1)};
  std::vector<int> order(edges.size());
  std::iota(order.begin(), order.end(), 0);
  for (std::size_t k = order.size(); k > 1; --k)
    std::swap(order[k - 1], order[std::size_t(roadRandom.Range(0, int(k)))]);
  for (int index : order) {
    Edge& e = edges[std::size_t(index)];
    const bool inner = e.alongX ? (e.j > 0 && e.j < nz - 1) : (e.i > 0 && e.i < nx - 1);
    if (!inner || (!e.alongX && e.i == spawnColumn)) continue;
    if (!roadRandom.Chance(kRemoveChance)) continue;
    // Interior crossings keep at least three roads: no dead ends, no bends in a straight road.
    if (degree[e.a] <= 3 || degree[e.b] <= 3) continue;
    const int c0 = e.alongX ? cells.At(e.i, e.j - 1) : cells.At(e.i - 1, e.j);
    const int c1 = cells.At(e.i, e.j);
    if (cells.mergedWith[c0] >= 0 || cells.mergedWith[c1] >= 0) continue;
    cells.mergedWith[c0] = c1;
    cells.mergedWith[c1] = c0;
    e.present = false;
    --degree[e.a], --degree[e.b];
  }

  for (const Edge& e : edges) {
    if (!e.present) continue;
    Road road;
    road.from = e.a;
    road.to = e.b;
    MakeLanes(plan, road);
    const int index = int(plan.roads.size());
    plan.nodes[e.a].roads.push_back(index);
    plan.nodes[e.b].roads.push_back(index);
    plan.roads.push_back(std::move(road));
  }
  plan.ordinaryRoads = int(plan.roads.size());
  for (int n = 0; n < int(plan.nodes.size()); ++n) MakeIntersection(plan, n);

  // Blocks: each cell, or two merged cells, from kerb to kerb.
  const float half = kRoadWidth * 0.5f;
  for (int j = 0; j < cells.nz; ++j)
    for (int i = 0; i < cells.nx; ++i) {
      const int c = cells.At(i, j);
      const int other = cells.mergedWith[c];
      if (other >= 0 && other < c) continue;  // the pair was made from its first cell
      int i1 = i + 1, j1 = j + 1;
      if (other >= 0) {
        i1 = std::max(i1, other % cells.nx + 1);
        j1 = std::max(j1, other / cells.nx + 1);
      }
      Block block;
      block.area.min = Vec2(grid.xs[i] + half, grid.zs[j] + half);
      block.area.max = Vec2(grid.xs[i1] - half, grid.zs[j1] - half);
      block.park = blockRandom.Chance(kParkChance);
      plan.blocks.push_back(block);
    }

  const Vec2 centre((westX + kEastX) * 0.5f, (southZ + kNorthZ) * 0.5f);
  const auto& types = BuildingTypes();
  for (const Block& block : plan.blocks) {
    const Area inner{block.area.min + Vec2(kPavementWidth + kSetback),
                     block.area.max - Vec2(kPavementWidth + kSetback)};
    const Vec2 size = inner.Size();
    const int cx = std::max(1, int(size.x / kLotSize)), cz = std::max(1, int(size.y / kLotSize));
    const Vec2 cell(size.x / float(cx), size.y / float(cz));
    for (int j = 0; j < cz; ++j)
      for (int i = 0; i < cx; ++i) {
        const Vec2 lotMin = inner.min + Vec2(float(i), float(j)) * cell;
        const Vec2 lotCentre = lotMin + cell * 0.5f;
        const bool edge = i == 0 || j == 0 || i == cx - 1 || j == cz - 1;
        if (block.park || (!edge && blockRandom.Chance(0.35f))) {
          // A park, or a courtyard: trees instead of a building.
          const int count = block.park ? 6 : 3;
          for (int t = 0; t < count; ++t) {
            const Vec2 p = lotMin + Vec2(blockRandom.Range(0.15f, 0.85f) * cell.x,
                                         blockRandom.Range(0.15f, 0.85f) * cell.y);
            plan.trees.push_back(Vec3(p.x, kGroundY + kKerbHeight, p.y));
          }
          if (block.park && propRandom.Chance(0.5f))
            plan.props.push_back({PropKind::Bench,
                                  Vec3(lotCentre.x, kGroundY + kKerbHeight, lotCentre.y),
                                  float(propRandom.Range(0, 4)) * 90});
          continue;
        }
        // Taller towards the middle of town.
        const float downtown = 1 - std::min(glm::length(lotCentre - centre) / 650.0f, 1.0f);
        std::vector<int> fits;
        for (int t = 0; t < int(types.size()); ++t) {
          const bool small = types[t].floors <= 6;
          if (!small && !blockRandom.Chance(0.25f + 0.75f * downtown)) continue;
          fits.push_back(t);
        }
        int chosen = -1;
        bool alongX = true;
        for (int attempt = 0; attempt < 8 && chosen < 0 && !fits.empty(); ++attempt) {
          const int t = fits[std::size_t(blockRandom.Range(0, int(fits.size())))];
          const bool ax = blockRandom.Chance(0.5f);
          const Vec2 footprint = ax ? Vec2(types[t].width, types[t].depth)
                                    : Vec2(types[t].depth, types[t].width);
          if (footprint.x <= cell.x - 2 && footprint.y <= cell.y - 2) {
            chosen = t;
            alongX = ax;
          }
        }
        if (chosen < 0) continue;
        const Vec2 footprint = alongX ? Vec2(types[chosen].width, types[chosen].depth)
                                      : Vec2(types[chosen].depth, types[chosen].width);
        // Facades on the block's edge line up with the pavement.
        Vec2 at = lotCentre;
        if (i == 0) at.x = lotMin.x + footprint.x * 0.5f;
        if (i == cx - 1 && cx > 1) at.x = lotMin.x + cell.x - footprint.x * 0.5f;
        if (j == 0) at.y = lotMin.y + footprint.y * 0.5f;
        if (j == cz - 1 && cz > 1) at.y = lotMin.y + cell.y - footprint.y * 0.5f;
        plan.buildings.push_back({at, chosen, blockRandom.Range(0, kBuildingStyles), alongX});
      }
  }

  // The ground, the coast and the sea: the ring road's north side runs along the shore with a
  // promenade between it and the water.
  plan.land = {Vec2(westX - 260, southZ - 260), Vec2(kEastX + 320, kCoastZ)};
  plan.coast = {Vec2(plan.land.min.x, kCoastZ), Vec2(plan.land.max.x, kCoastZ)};
  plan.sea = {Vec2(plan.land.min.x - 300, kCoastZ), Vec2(plan.land.max.x + 300, kCoastZ + 700)};
  const Area promenade{Vec2(plan.land.min.x, kNorthZ + half), Vec2(plan.land.max.x, kCoastZ)};

  // Spawn: the outer northbound lane of the unbroken avenue, in the middle of town.
  for (int r = 0; r < plan.ordinaryRoads; ++r) {
    const Road& road = plan.roads[r];
    const Vec3 a = plan.nodes[road.from].position, b = plan.nodes[road.to].position;
    if (a.x != grid.xs[spawnColumn] || b.x != a.x) continue;
    if (!(a.z <= centre.y && b.z > centre.y)) continue;
    const Lane& lane = road.lanes[1];
    // Beside the outer lane, across the kerb, in a bay as deep as the pavement: a car waiting
    // there holds up no traffic.
    const Vec3 d = lane.DirectionAt(0.5f), right(d.z, 0, -d.x);
    const Vec3 at = lane.PointAt(0.5f) + right * (kLaneWidth + kPavementWidth) * 0.5f;
    plan.spawn = {at, HeadingDegrees(d), {r, 1}};
    // Mostly ahead of the car: the character who leaves it stands 15 m on, in the bay too.
    const Vec3 back = at - d * kBayBehind, ahead = at + d * (kBayLength - kBayBehind);
    const Vec3 across = right * (kPavementWidth * 0.5f);
    const Vec3 lo = glm::min(back - across, ahead + across);
    const Vec3 hi = glm::max(back - across, ahead + across);
    plan.spawnBay = {Vec2(lo.x, lo.z), Vec2(hi.x, hi.z)};
  }

  // Respawn points: spread along the coastal stretch of the ring, on its lane by the shore.
  std::vector<int> coastal;
  for (int r = 0; r < plan.ordinaryRoads; ++r) {
    const Road& road = plan.roads[r];
    if (plan.nodes[road.from].position.z == kNorthZ && plan.nodes[road.to].position.z == kNorthZ)
      coastal.push_back(r);
  }
  const int points = std::min(kMaxRespawnPoints, int(coastal.size()));
  for (int k = 0; k < points; ++k) {
    const int pick = points == 1 ? 0 : int(std::lround(float(k) * float(coastal.size() - 1) /
                                                        float(points - 1)));
    const int r = coastal[std::size_t(pick)];
    const Lane& lane = plan.roads[r].lanes[3];
    plan.respawnPoints.push_back(
        {lane.PointAt(0.5f), HeadingDegrees(lane.DirectionAt(0.5f)), {r, 3}});
  }

  // Street furniture: lamps along every road on the pavements, a bin or a bench now and then,
  // traffic lights on the corners of every crossing.
  const auto onRoute = [&](Vec2 p) {  // keep the way from a respawn point into the sea clear
    for (const RoadPoint& point : plan.respawnPoints)
      if (std::abs(p.x - point.position.x) < 8) return true;
    return false;
  };
  for (int r = 0; r < plan.ordinaryRoads; ++r) {
    const Road& road = plan.roads[r];
    const Vec3 a = plan.nodes[road.from].position, b = plan.nodes[road.to].position;
    const Vec3 d = glm::normalize(b - a);
    const float length = glm::length(b - a);
    const int lamps = std::max(1, int((length - 2 * (kJunctionReach + 4)) / kLampSpacing));
    for (int k = 0; k < lamps; ++k) {
      const float along = kJunctionReach + 4 + (float(k) + 0.5f) *
                                                   (length - 2 * (kJunctionReach + 4)) / float(lamps);
      const float side = (k + r) % 2 == 0 ? 1.0f : -1.0f;
      const Vec3 right = RightOf(d) * side;
      const Vec3 base = a + d * along + right * (half + 0.6f);
      const Vec2 flat(base.x, base.z);
      const float y = SurfaceHeight(plan, promenade, flat);
      if (promenade.Contains(flat) && onRoute(flat)) continue;
      plan.props.push_back({PropKind::LampPost, Vec3(base.x, y, base.z),
                            HeadingDegrees(-right)});
      if (y == kGrassY) continue;  // furniture only on pavements
      if (propRandom.Chance(0.3f)) {
        const Vec3 bin = base + d * 2.0f;
        plan.props.push_back({PropKind::Bin, Vec3(bin.x, y, bin.z), 0});
      } else if (propRandom.Chance(0.3f)) {
        const Vec3 bench = base + d * 5.0f + right * 1.4f;
        if (!(promenade.Contains(Vec2(bench.x, bench.z)) && onRoute(Vec2(bench.x, bench.z))))
          plan.props.push_back({PropKind::Bench, Vec3(bench.x, y, bench.z), HeadingDegrees(-right)});
      }
    }
  }
  for (const Node& node : plan.nodes) {
    if (node.roads.size() < 3) continue;
    for (int r : node.roads) {
      const Road& road = plan.roads[r];
      const int inFirst = plan.nodes[road.to].position == node.position ? 0 : 2;
      const Vec3 dIn = road.lanes[inFirst].DirectionAt(1);
      const Vec3 corner = node.position - dIn * (half + 1.2f) + RightOf(dIn) * (half + 1.2f);
      const Vec2 flat(corner.x, corner.z);
      plan.props.push_back({PropKind::TrafficLight,
                            Vec3(corner.x, SurfaceHeight(plan, promenade, flat), corner.z),
                            HeadingDegrees(-dIn)});
    }
  }

  // Woods on the land round the town, clear of the ring road's verges.
  const Area town{Vec2(westX - half - 6, southZ - half - 6), Vec2(kEastX + half + 6, kCoastZ)};
  for (int k = 0; k < 420; ++k) {
    const Vec2 p(woodRandom.Range(plan.land.min.x + 5, plan.land.max.x - 5),
                 woodRandom.Range(plan.land.min.y + 5, kNorthZ - half - 4));
    if (town.Contains(p)) continue;
    plan.trees.push_back(Vec3(p.x, kGrassY, p.y));
  }
  // Nothing stands in the spawn bay or on its edge, where the player's car is put.
  const Area keepClear{plan.spawnBay.min - Vec2(1), plan.spawnBay.max + Vec2(1)};
  const auto inBay = [&](Vec3 p) { return keepClear.Contains(Vec2(p.x, p.z)); };
  std::erase_if(plan.props, [&](const Prop& p) { return inBay(p.position); });
  std::erase_if(plan.trees, inBay);
  return plan;
}

}  // namespace content::city
