// The generated city as data: the same seed always gives the same city, the lane graph is one
// connected network of two-lane-each-way roads joined by turning paths, and the spawn and
// respawn points stand on lanes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <string>
#include <vector>

#include "content/city/city_plan.h"
#include "engine/core/log.h"

namespace content::city {
namespace {

using engine::Vec2;
using engine::Vec3;

// The seeds must differ from each other: the first test compares every pair and expects two
// different cities, so a value listed twice would fail it.
constexpr std::uint32_t kSeeds[] = {1, 2, 7, 42, 20240, 0xdeadbeef};

// The default town of every seed above, the smallest town and a large one.
struct CitySize {
  std::uint32_t seed;
  int blocks;
};
// Sizes 3 and 30 are the two ends of the accepted range, so tests that walk this list cover the
// limits as well as the default town.
constexpr CitySize kSizes[] = {{1, kDefaultBlocksPerSide}, {2, kDefaultBlocksPerSide},
                               {7, kDefaultBlocksPerSide}, {42, kDefaultBlocksPerSide},
                               {20240, kDefaultBlocksPerSide}, {0xdeadbeef, kDefaultBlocksPerSide},
                               {5, kMinBlocksPerSide}, {9, 30}, {11, 30}};

// Coordinates are compared exactly, with no tolerance, because the same seed must repeat the same
// arithmetic. Links are compared in order, so the same links listed in another order count as a
// different lane.
bool SameLane(const Lane& a, const Lane& b) {
  return a.start == b.start && a.end == b.end && a.controls == b.controls && a.next == b.next &&
         a.turn == b.turn;
}

// The sizes are compared first because the loops index both plans with the same counter. Blocks
// and respawn points are compared by number only; SameBlocks below looks at the blocks' areas.
bool SamePlan(const CityPlan& a, const CityPlan& b) {
  if (a.nodes.size() != b.nodes.size() || a.roads.size() != b.roads.size() ||
      a.buildings.size() != b.buildings.size() || a.trees != b.trees ||
      a.props.size() != b.props.size() || a.blocks.size() != b.blocks.size())
    return false;
  for (std::size_t n = 0; n < a.nodes.size(); ++n)
    if (a.nodes[n].position != b.nodes[n].position || a.nodes[n].roads != b.nodes[n].roads)
      return false;
  for (std::size_t r = 0; r < a.roads.size(); ++r) {
    const Road &x = a.roads[r], &y = b.roads[r];
    if (x.from != y.from || x.to != y.to || x.intersectionId != y.intersectionId ||
        x.lanes.size() != y.lanes.size())
      return false;
    for (std::size_t l = 0; l < x.lanes.size(); ++l)
      if (!SameLane(x.lanes[l], y.lanes[l])) return false;
  }
  for (std::size_t i = 0; i < a.buildings.size(); ++i)
    if (a.buildings[i].centre != b.buildings[i].centre || a.buildings[i].type != b.buildings[i].type ||
        a.buildings[i].style != b.buildings[i].style)
      return false;
  for (std::size_t i = 0; i < a.props.size(); ++i)
    if (a.props[i].kind != b.props[i].kind || a.props[i].position != b.props[i].position)
      return false;
  return a.spawn.position == b.spawn.position && a.respawnPoints.size() == b.respawnPoints.size();
}

// Lists lanes road by road as index pairs, not pointers, so a link can index the edge and seen
// tables in Reachable as well as the plan itself.
std::vector<LaneLink> AllLanes(const CityPlan& plan) {
  std::vector<LaneLink> lanes;
  for (int r = 0; r < int(plan.roads.size()); ++r)
    for (int l = 0; l < int(plan.roads[r].lanes.size()); ++l) lanes.push_back({r, l});
  return lanes;
}

// How many lanes can be reached from `from` along the links, forwards or backwards.
std::size_t Reachable(const CityPlan& plan, LaneLink from, bool backwards) {
  // Indexed as edges[road][lane], the same shape as the plan, so that the search below runs one
  // way for both directions and only the filling of this table differs.
  std::vector<std::vector<std::vector<LaneLink>>> edges(plan.roads.size());
  for (std::size_t r = 0; r < plan.roads.size(); ++r) edges[r].resize(plan.roads[r].lanes.size());
  for (const LaneLink& lane : AllLanes(plan))
    for (const LaneLink& next : plan.LaneAt(lane).next) {
      // If lane A names B as its next, the forward table stores B under A and the backward table
      // stores A under B. A backward search from a lane therefore counts the lanes that can drive
      // to it.
      if (backwards)
        edges[next.road][next.lane].push_back(lane);
      else
        edges[lane.road][lane.lane].push_back(next);
    }
  std::vector<std::vector<bool>> seen(plan.roads.size());
  for (std::size_t r = 0; r < plan.roads.size(); ++r) seen[r].assign(plan.roads[r].lanes.size(), false);
  std::queue<LaneLink> open;
  open.push(from);
  // A lane is marked when it is queued, not when it is taken out. Otherwise a lane reached from
  // two others would be queued and counted twice.
  seen[from.road][from.lane] = true;
  // The starting lane counts as reached, so a fully connected network gives exactly the number of
  // lanes in AllLanes.
  std::size_t count = 1;
  while (!open.empty()) {
    const LaneLink at = open.front();
    open.pop();
    for (const LaneLink& n : edges[at.road][at.lane])
      if (!seen[n.road][n.lane]) {
        seen[n.road][n.lane] = true;
        ++count;
        open.push(n);
      }
  }
  return count;
}

// Distance from p to the road's surface rectangle (0 inside), flat.
float DistanceToRoadSurface(const CityPlan& plan, const Road& road, Vec3 p) {
  // The rectangle is aligned with the axes, which fits roads that run along x or z. It reaches
  // half a width past both end nodes as well as to the sides. The y of each Vec2 here holds the
  // world's z.
  const Vec3 a = plan.nodes[road.from].position, b = plan.nodes[road.to].position;
  const float half = road.width * 0.5f;
  const Vec2 lo(std::min(a.x, b.x) - half, std::min(a.z, b.z) - half);
  const Vec2 hi(std::max(a.x, b.x) + half, std::max(a.z, b.z) + half);
  const Vec2 q(p.x, p.z);
  // Each axis gives how far q lies outside, negative when inside, and the clamp to 0 drops the
  // axes that are inside. With lo (0, 0), hi (10, 4) and q (13, 2), the larger differences are (3,
  // -2), clamped to (3, 0), so the distance is 3.
  return glm::length(glm::max(glm::max(lo - q, q - hi), Vec2(0)));
}

TEST(CityPlan, TheSameSeedGivesTheSameCityAndOtherSeedsOtherCities) {
  // The plan is made twice from scratch, so anything carried over from one call to the next, or
  // drawn from outside the seed, would show as a difference.
  for (std::uint32_t seed : kSeeds) EXPECT_TRUE(SamePlan(MakeCityPlan(seed), MakeCityPlan(seed))) << seed;
  for (std::size_t i = 0; i < std::size(kSeeds); ++i)
    for (std::size_t j = i + 1; j < std::size(kSeeds); ++j)
      EXPECT_FALSE(SamePlan(MakeCityPlan(kSeeds[i]), MakeCityPlan(kSeeds[j])))
          << kSeeds[i] << " and " << kSeeds[j];
}

// The parts of a plan that one stage makes, each compared whole.
bool SameGrid(const CityPlan& a, const CityPlan& b) {
  // Only the positions count as the grid. The list of roads at each node is left out because it
  // belongs to the road stage.
  if (a.nodes.size() != b.nodes.size()) return false;
  for (std::size_t n = 0; n < a.nodes.size(); ++n)
    if (a.nodes[n].position != b.nodes[n].position) return false;
  return true;
}
bool SameRoads(const CityPlan& a, const CityPlan& b) {
  // Ordinary roads come first in the list, so the indices below ordinaryRoads cover them all and
  // leave out the intersections. Comparing the end nodes is enough to tell which streets exist.
  if (a.ordinaryRoads != b.ordinaryRoads) return false;
  for (int r = 0; r < a.ordinaryRoads; ++r)
    if (a.roads[r].from != b.roads[r].from || a.roads[r].to != b.roads[r].to) return false;
  return true;
}
bool SameBlocks(const CityPlan& a, const CityPlan& b) {
  // Blocks and the buildings on them count as one part, so a change in either makes the part
  // differ.
  if (a.blocks.size() != b.blocks.size() || a.buildings.size() != b.buildings.size()) return false;
  for (std::size_t k = 0; k < a.blocks.size(); ++k)
    if (a.blocks[k].area.min != b.blocks[k].area.min ||
        a.blocks[k].area.max != b.blocks[k].area.max || a.blocks[k].park != b.blocks[k].park)
      return false;
  for (std::size_t k = 0; k < a.buildings.size(); ++k) {
    const Building &x = a.buildings[k], &y = b.buildings[k];
    if (x.centre != y.centre || x.type != y.type || x.style != y.style || x.alongX != y.alongX)
      return false;
  }
  return true;
}
bool SameProps(const CityPlan& a, const CityPlan& b) {
  if (a.props.size() != b.props.size()) return false;
  for (std::size_t k = 0; k < a.props.size(); ++k)
    if (a.props[k].kind != b.props[k].kind || a.props[k].position != b.props[k].position ||
        a.props[k].heading != b.props[k].heading)
      return false;
  return true;
}
bool SameTrees(const CityPlan& a, const CityPlan& b) { return a.trees == b.trees; }

TEST(CityPlan, EachStageDrawsFromItsOwnStreamSoAnotherPropMovesNoRoad) {
  using Same = bool (*)(const CityPlan&, const CityPlan&);
  // The name ties a part to the kept and changed names of the cases below. A misspelt name there
  // would match no part, and its check would silently not run.
  struct Part {
    const char* name;
    Same same;
  };
  const Part parts[] = {{"grid", SameGrid},   {"roads", SameRoads}, {"blocks", SameBlocks},
                        {"props", SameProps}, {"trees", SameTrees}};
  // Another stream for one stage: the parts made before it or beside it stay as they were, the
  // stage's own part changes.
  struct Case {
    const char* stage;
    // A pointer to member, so one loop can alter a different stream of CityStreams for each case.
    std::uint32_t CityStreams::*stream;
    std::vector<std::string> kept;
    std::string changed;
  };
  // A part named in neither list is not checked. Another blocks stream, for example, may or may
  // not move props and trees, since those can depend on where the blocks' contents stand. The
  // woods stage is seen through the trees it makes.
  const Case cases[] = {
      {"props", &CityStreams::props, {"grid", "roads", "blocks", "trees"}, "props"},
      {"woods", &CityStreams::woods, {"grid", "roads", "blocks", "props"}, "trees"},
      {"blocks", &CityStreams::blocks, {"grid", "roads"}, "blocks"},
      {"roads", &CityStreams::roads, {}, "grid"},
  };
  for (std::uint32_t seed : kSeeds) {
    const CityStreams streams = StreamsOf(seed);
    const CityPlan plan = MakeCityPlan(seed, streams, kDefaultBlocksPerSide);
    for (const Case& c : cases) {
      CityStreams other = streams;
      // XOR with a constant other than zero changes every possible value, so the altered stream is
      // sure to differ from the original. The other streams in the copy stay as they were.
      other.*c.stream ^= 0x5bd1e995u;
      const CityPlan changed = MakeCityPlan(seed, other, kDefaultBlocksPerSide);
      for (const Part& part : parts) {
        const bool kept = std::find(c.kept.begin(), c.kept.end(), part.name) != c.kept.end();
        if (kept) {
          EXPECT_TRUE(part.same(plan, changed)) << c.stage << " moved the " << part.name;
        }
        // The comparison is by text because changed is a std::string; two plain char pointers
        // would be compared by address.
        if (part.name == c.changed) {
          EXPECT_FALSE(part.same(plan, changed)) << c.stage << " left the " << part.name;
        }
      }
    }
  }
}

TEST(CityPlan, EveryStageOfEverySeedHasAStreamOfItsOwn) {
  std::vector<std::uint32_t> all;
  // Neighbouring seeds, both ends of the 32-bit range, and 256 and 257, which share their low byte
  // with 0 and 1. A mix that used only that byte would give those pairs equal streams and fail
  // below.
  for (std::uint32_t seed : {0u, 1u, 2u, 3u, 256u, 257u, 0xffffffffu}) {
    const CityStreams s = StreamsOf(seed);
    EXPECT_EQ(s, StreamsOf(seed));
    EXPECT_EQ(s.roads, seed) << "the streets every seed always had";
    // The roads stream is left out of the pool because it equals the seed itself, as checked
    // above. Seven seeds with three streams each give 21 values that must all differ.
    all.insert(all.end(), {s.blocks, s.props, s.woods});
  }
  // Sorting brings equal values next to each other, so one pass over neighbours finds a clash
  // between any two stages of any two seeds.
  std::sort(all.begin(), all.end());
  EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end());
  // The short call must mean the same as passing the seed's own streams and the default size,
  // because the stage test above builds its plans through the long form.
  EXPECT_TRUE(SamePlan(MakeCityPlan(7), MakeCityPlan(7, StreamsOf(7), kDefaultBlocksPerSide)));
}

TEST(CityPlan, IsAboutOneAndAHalfKilometresOfTownWithAVarietyOfBlocks) {
  for (std::uint32_t seed : kSeeds) {
    const CityPlan plan = MakeCityPlan(seed);
    // The bounds start inside out, so the first node replaces both of them whatever its
    // coordinates are.
    Vec2 lo(1e9f), hi(-1e9f);
    for (const Node& n : plan.nodes) {
      lo = glm::min(lo, Vec2(n.position.x, n.position.z));
      hi = glm::max(hi, Vec2(n.position.x, n.position.z));
      EXPECT_EQ(n.position.y, kGroundY);
    }
    EXPECT_GT(hi.x - lo.x, 1100) << seed;
    EXPECT_GT(hi.y - lo.y, 1100) << seed;
    EXPECT_GE(plan.blocks.size(), 30u) << seed;
    EXPECT_GE(plan.buildings.size(), 300u) << seed;
    EXPECT_TRUE(std::any_of(plan.blocks.begin(), plan.blocks.end(),
                            [](const Block& b) { return b.park; }))
        << seed;
  }
}

TEST(CityPlan, SpansAboutAsManyBlocksAlongEachSideAsAsked) {
  for (const auto& [seed, blocks] : kSizes) {
    const CityPlan plan = MakeCityPlan(seed, blocks);
    EXPECT_EQ(plan.blocksPerSide, blocks);
    // Nodes stand where grid lines cross, so the distinct x and z values are the lines themselves.
    // Every node adds its coordinates, and the repeats are removed below.
    std::vector<float> xs, zs;
    for (const Node& n : plan.nodes) {
      xs.push_back(n.position.x);
      zs.push_back(n.position.z);
    }
    for (std::vector<float>* lines : {&xs, &zs}) {
      std::sort(lines->begin(), lines->end());
      // Unique removes only neighbouring repeats, hence the sort. It also compares exactly, so all
      // the nodes of one line must share the very same coordinate, or the line would be counted
      // more than once.
      lines->erase(std::unique(lines->begin(), lines->end()), lines->end());
      // Blocks of 125 to 175 m, the last up to 300 m, across a span of about 150 m a block.
      const int drawn = int(lines->size()) - 1;
      // The number of blocks drawn is the number of gaps between lines, one fewer than the lines.
      // Random block sizes make it vary around the request: a town of 8 may have 6 to 9.
      EXPECT_GE(drawn, blocks - 2) << "seed " << seed;
      EXPECT_LE(drawn, blocks + 1) << "seed " << seed;
      for (std::size_t k = 1; k < lines->size(); ++k) {
        EXPECT_GE((*lines)[k] - (*lines)[k - 1], 125) << "a block fits, seed " << seed;
        EXPECT_LE((*lines)[k] - (*lines)[k - 1], 300) << "seed " << seed;
      }
    }
    EXPECT_EQ(plan.nodes.size(), xs.size() * zs.size()) << "a full grid";
    // The town grows away from the coast: its north-east corner stays on the shore.
    EXPECT_EQ(xs.back(), 1180) << seed;
    EXPECT_EQ(zs.back(), 1080) << seed;
    // The span grows in proportion to the size while the north-east corner stays fixed. For 8
    // blocks it is 1220 m by 1160 m, which puts the first lines near x = -40 and z = -80.
    EXPECT_NEAR(xs.back() - xs.front(), 152.5f * float(blocks), 1) << seed;
    EXPECT_NEAR(zs.back() - zs.front(), 145.0f * float(blocks), 1) << seed;
    EXPECT_LT(plan.land.min.x, xs.front());
    EXPECT_LT(plan.land.min.y, zs.front());
    // At least four buildings for each block asked for, on average: 36 for the smallest town, 256
    // for the default and 3600 for a side of 30.
    EXPECT_GE(plan.buildings.size(), std::size_t(4 * blocks * blocks)) << seed;
    EXPECT_GE(plan.respawnPoints.size(), 1u) << seed;
    EXPECT_TRUE(plan.spawnBay.Contains(Vec2(plan.spawn.position.x, plan.spawn.position.z)));
  }
}

TEST(CityPlan, ASizeOutOfRangeIsRefusedAndTheDefaultTownMade) {
  // The refusals below are expected, so they are kept off the console. The checks in the loop are
  // all EXPECT, which carry on after a failure, so the last line of the test still turns the
  // output back on.
  engine::log::SetStderrEnabled(false);
  for (int blocks : {0, -3, 1, kMaxBlocksPerSide + 1, 1 << 30}) {
    // A new capture for each size, opened before the plan is made, so the count below sees this
    // size's message alone. The comparison plan uses the default size and must not add the same
    // message.
    engine::CaptureLog log;
    const CityPlan plan = MakeCityPlan(3, blocks);
    EXPECT_EQ(plan.blocksPerSide, kDefaultBlocksPerSide) << blocks;
    EXPECT_TRUE(SamePlan(plan, MakeCityPlan(3))) << blocks;
    // The message spells out the range and the default as text, so a change of kMinBlocksPerSide,
    // kMaxBlocksPerSide or kDefaultBlocksPerSide needs a change here too.
    EXPECT_EQ(log.Count("city: " + std::to_string(blocks) + " blocks per side is outside 3..30; "
                        "making the default 8"),
              1)
        << blocks;
  }
  engine::log::SetStderrEnabled(true);
}

TEST(CityPlan, EveryLaneReachesEveryOtherAlongTheLinks) {
  for (const auto& [seed, blocks] : kSizes) {
    const CityPlan plan = MakeCityPlan(seed, blocks);
    const std::size_t lanes = AllLanes(plan).size();
    // Two searches from one lane prove the claim for every pair. The backward one shows that any
    // lane can drive to lane {0, 0}, the forward one that {0, 0} can drive to any lane, so any
    // trip can go by way of it.
    EXPECT_EQ(Reachable(plan, {0, 0}, false), lanes) << "forwards, seed " << seed;
    EXPECT_EQ(Reachable(plan, {0, 0}, true), lanes) << "backwards, seed " << seed;
  }
}

TEST(CityPlan, OrdinaryRoadsHaveTwoStraightLanesEachWayDrivenOnTheRight) {
  for (const auto& [seed, blocks] : kSizes) {
    const CityPlan plan = MakeCityPlan(seed, blocks);
    ASSERT_GT(plan.ordinaryRoads, 0);
    for (int r = 0; r < plan.ordinaryRoads; ++r) {
      const Road& road = plan.roads[r];
      EXPECT_EQ(road.intersectionId, -1);
      ASSERT_EQ(road.lanes.size(), std::size_t(kLanesPerRoad));
      const Vec3 a = plan.nodes[road.from].position, b = plan.nodes[road.to].position;
      // Right is the direction of travel turned a quarter clockwise as seen from above: a road
      // running north, (0, 0, 1), has its right side to the east, (1, 0, 0).
      const Vec3 along = glm::normalize(b - a), right(along.z, 0, -along.x);
      struct Expected {
        int lane;
        float heading;  // +1 from -> to
        float offset;   // metres right of the centre line, seen from `from`
      };
      // Lane centres are 3.5 m apart, the inner ones half of that from the centre line. Lanes 2
      // and 3 have negative offsets because right is measured for the from-to direction; for their
      // own drivers they too are on the right.
      const Expected expected[] = {{0, 1, 1.75f}, {1, 1, 5.25f}, {2, -1, -1.75f}, {3, -1, -5.25f}};
      for (const Expected& e : expected) {
        const Lane& lane = road.lanes[e.lane];
        EXPECT_TRUE(lane.controls.empty());
        EXPECT_NEAR(glm::dot(lane.DirectionAt(0.5f), along), e.heading, 1e-5f);
        EXPECT_NEAR(glm::dot(lane.PointAt(0.5f) - a, right), e.offset, 1e-3f) << "lane " << e.lane;
        EXPECT_EQ(lane.start.y, kGroundY);
      }
    }
  }
}

TEST(CityPlan, ALaneEndsWhereEveryLaneThatContinuesItStarts) {
  for (const auto& [seed, blocks] : kSizes) {
    const CityPlan plan = MakeCityPlan(seed, blocks);
    for (const LaneLink& link : AllLanes(plan)) {
      const Lane& lane = plan.LaneAt(link);
      EXPECT_FALSE(lane.next.empty()) << "dead end at road " << link.road << " lane " << link.lane;
      for (const LaneLink& next : lane.next) {
        // These are ASSERTs because LaneAt indexes the plan with both numbers on the next check; a
        // link out of range has to stop the test first.
        ASSERT_GE(next.road, 0);
        ASSERT_LT(next.road, int(plan.roads.size()));
        ASSERT_GE(next.lane, 0);
        ASSERT_LT(next.lane, int(plan.roads[next.road].lanes.size()));
        EXPECT_LT(glm::length(plan.LaneAt(next).start - lane.end), 1e-4f);
        // Roads lead into intersections and intersections out onto roads.
        EXPECT_NE(plan.roads[link.road].IsIntersection(), plan.roads[next.road].IsIntersection());
      }
    }
  }
}

TEST(CityPlan, EachIntersectionIsOneRoadOfCurvedTurningPathsWithItsOwnId) {
  const CityPlan plan = MakeCityPlan(1);
  // Each node adds exactly one intersection to the road list, after the ordinary roads, so an
  // index of ordinaryRoads or more means an intersection.
  ASSERT_EQ(plan.roads.size(), std::size_t(plan.ordinaryRoads) + plan.nodes.size());
  std::vector<int> ids;
  for (int n = 0; n < int(plan.nodes.size()); ++n) {
    const Node& node = plan.nodes[n];
    ASSERT_GE(node.intersectionRoad, plan.ordinaryRoads);
    const Road& junction = plan.roads[node.intersectionRoad];
    ids.push_back(junction.intersectionId);
    EXPECT_GE(node.roads.size(), 2u);
    bool straight = false, left = false, right = false;
    for (const Lane& lane : junction.lanes) {
      EXPECT_EQ(lane.controls.size(), 1u);
      EXPECT_LT(glm::length(Vec2(lane.controls[0].x - node.position.x,
                                 lane.controls[0].z - node.position.z)),
                kJunctionReach * 1.5f);
      straight |= lane.turn == Turn::Straight;
      left |= lane.turn == Turn::Left;
      right |= lane.turn == Turn::Right;
    }
    // A corner joins two roads at a right angle, so nothing can go straight on there. Nodes with
    // three roads are left unchecked, as which turns they offer depends on the side that is
    // missing.
    if (node.roads.size() == 4) {
      EXPECT_TRUE(straight && left && right) << "crossing " << n;
    }
    if (node.roads.size() == 2) {
      EXPECT_FALSE(straight) << "corner " << n;
    }
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << "ids are unique";
  EXPECT_GE(ids.front(), 0);
}

TEST(CityPlan, SpawnAndRespawnPointsStandOnLanesOfOrdinaryRoads) {
  for (std::uint32_t seed : kSeeds) {
    const CityPlan plan = MakeCityPlan(seed);
    std::vector<RoadPoint> points = plan.respawnPoints;
    ASSERT_GE(points.size(), 1u);
    ASSERT_LE(points.size(), std::size_t(kMaxRespawnPoints));
    for (const RoadPoint& p : points) {
      ASSERT_GE(p.lane.road, 0);
      // Staying below ordinaryRoads is what keeps the point off the intersections.
      ASSERT_LT(p.lane.road, plan.ordinaryRoads);
      const Lane& lane = plan.LaneAt(p.lane);
      EXPECT_LT(DistanceToRoadSurface(plan, plan.roads[p.lane.road], p.position), 1e-3f);
      // On the lane's centre line, facing along it.
      const Vec3 d = lane.DirectionAt(0.5f);
      const Vec3 off = p.position - lane.start;
      // Taking away the part of the offset that runs along the lane leaves the sideways distance
      // from its centre line, which must be nearly zero.
      EXPECT_LT(glm::length(off - d * glm::dot(off, d)), 1e-3f);
      // Headings are degrees clockwise from north, which is +z: a lane along +z gives 0 and one
      // along +x gives 90. That is why x comes first in atan2.
      EXPECT_NEAR(p.heading, glm::degrees(std::atan2(d.x, d.z)), 1e-3f);
      EXPECT_EQ(p.position.y, kGroundY);
    }
    EXPECT_NEAR(plan.spawn.heading, 0, 1e-3f) << "a spawned vehicle faces north, along its lane";
    // The spawn stands in its bay beside its lane, on the kerb side, clear of the lane band a
    // traffic car watches (2 m either side of the lane's centre) by a car's half width.
    {
      const RoadPoint& p = plan.spawn;
      ASSERT_GE(p.lane.road, 0);
      ASSERT_LT(p.lane.road, plan.ordinaryRoads);
      const Lane& lane = plan.LaneAt(p.lane);
      const Vec3 d = lane.DirectionAt(0.5f), right(d.z, 0, -d.x);
      const Vec3 off = p.position - lane.PointAt(0.5f);
      // Two metres for half of the watched band plus one for half a car's width. The sign matters
      // as well: a spawn 3 m to the left would be out in the road.
      EXPECT_GT(glm::dot(off, right), 2 + 1) << "beside the lane, off its band";
      EXPECT_NEAR(glm::dot(off, d), 0, 1e-3f);
      EXPECT_EQ(p.position.y, kGroundY);
      EXPECT_TRUE(plan.spawnBay.Contains(Vec2(p.position.x, p.position.z)));
      EXPECT_GE(std::min(plan.spawnBay.Size().x, plan.spawnBay.Size().y), 2.5f) << "a car fits";
      for (const Block& block : plan.blocks) {
        // The bay is cut from one block's pavement, never from its lawn or buildings.
        const Area& a = block.area;
        // The block without its ring of pavement. The bay's centre must lie outside this area for
        // every block.
        const Area inner{a.min + Vec2(kPavementWidth), a.max - Vec2(kPavementWidth)};
        EXPECT_FALSE(inner.Contains(plan.spawnBay.Centre()));
      }
      for (const Prop& prop : plan.props)
        EXPECT_FALSE(plan.spawnBay.Contains(Vec2(prop.position.x, prop.position.z))) << "a clear bay";
    }
    for (std::size_t i = 0; i < plan.respawnPoints.size(); ++i) {
      EXPECT_GT(plan.respawnPoints[i].position.z, kCoastZ - 60) << "near the coast";
      for (std::size_t j = i + 1; j < plan.respawnPoints.size(); ++j)
        EXPECT_GT(glm::length(plan.respawnPoints[i].position - plan.respawnPoints[j].position), 100)
            << "spread out";
    }
  }
}

TEST(CityPlan, BuildingsStandInsideTheirBlocksClearOfEachOther) {
  const auto& types = BuildingTypes();
  for (std::uint32_t seed : kSeeds) {
    const CityPlan plan = MakeCityPlan(seed);
    std::vector<Area> footprints;
    for (const Building& b : plan.buildings) {
      const BuildingType& t = types[std::size_t(b.type)];
      // The type's width runs along the street side and its depth away from it, so the two swap
      // axes when the building is not turned along x.
      const Vec2 half = (b.alongX ? Vec2(t.width, t.depth) : Vec2(t.depth, t.width)) * 0.5f;
      const Area f{b.centre - half, b.centre + half};
      const bool inBlock = std::any_of(plan.blocks.begin(), plan.blocks.end(), [&](const Block& k) {
        // The footprint must leave the full width of the pavement free on all four sides, and a
        // park never counts as a building's block.
        return !k.park && f.min.x >= k.area.min.x + kPavementWidth &&
               f.min.y >= k.area.min.y + kPavementWidth && f.max.x <= k.area.max.x - kPavementWidth &&
               f.max.y <= k.area.max.y - kPavementWidth;
      });
      EXPECT_TRUE(inBlock) << "building at " << b.centre.x << ", " << b.centre.y;
      // Two rectangles overlap only if their ranges overlap on both axes. The strict comparisons
      // let walls touch: ranges 0 to 10 and 10 to 20 do not overlap. Each footprint is added after
      // its own check, so it is never compared with itself.
      for (const Area& other : footprints)
        EXPECT_FALSE(f.min.x < other.max.x && other.min.x < f.max.x && f.min.y < other.max.y &&
                     other.min.y < f.max.y)
            << "overlap at " << b.centre.x << ", " << b.centre.y;
      footprints.push_back(f);
    }
  }
}

TEST(CityPlan, TheDolphinStretchIsOpenSeaOffTheCoastalRoad) {
  // The second number of each corner is the world's z, so the stretch spans x from 1080 to 1100
  // and z from 1175 to 1195, with its middle at z = 1185.
  const Area dolphins{Vec2(1080, 1175), Vec2(1100, 1195)};
  for (std::uint32_t seed : kSeeds) {
    const CityPlan plan = MakeCityPlan(seed);
    EXPECT_TRUE(plan.sea.Contains(dolphins.min) && plan.sea.Contains(dolphins.max));
    EXPECT_LE(plan.land.max.y, dolphins.min.y);
    // The respawn point nearest to the stretch in z stands in for the coastal road. The result is
    // dereferenced at once, so the plan must have at least one respawn point.
    const float nearestRoad = std::min_element(plan.respawnPoints.begin(), plan.respawnPoints.end(),
                                               [&](const RoadPoint& a, const RoadPoint& b) {
                                                 return std::abs(a.position.z - 1185) <
                                                        std::abs(b.position.z - 1185);
                                               })->position.z;
    EXPECT_LT(1185 - nearestRoad, 150) << "within sight of the coastal road";
  }
}

}  // namespace
}  // namespace content::city
