// NavigationMesh on Recast and Detour: one tile covering all the surfaces given, every polygon
// in one area with flag 1 (the default query filter passes no polygon whose flags are 0).
#include "traffic/navigation_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace traffic {

namespace {

constexpr int kMaxQueryNodes = 4096;
constexpr int kMaxPathPolys = 1024;
// CalculatePath keeps its buffers on the stack, so these limits also set its stack use: 512
// corners of three floats take 6 KB.
constexpr int kMaxCorners = 512;
constexpr unsigned short kDriveFlag = 1;
// What a saved mesh starts with: these four bytes, then kBuilderVersion, then Detour's tile.
constexpr char kMagic[4] = {'C', 'D', 'N', 'M'};
constexpr std::size_t kPrefix = sizeof kMagic + sizeof(std::uint32_t);

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
int Align4(int n) { return (n + 3) & ~3; }

// The bytes Detour's tile layout needs for the counts in its header, as dtCreateNavMeshData
// lays them out; a tile shorter than that would be read past its end.
std::size_t TileSize(const dtMeshHeader& h) {
  // The counts must be checked before this runs, as Load does: a negative one would turn into a
  // huge unsigned product.
  const int size = Align4(sizeof(dtMeshHeader)) + Align4(sizeof(float) * 3 * h.vertCount) +
                   Align4(sizeof(dtPoly) * h.polyCount) + Align4(sizeof(dtLink) * h.maxLinkCount) +
                   Align4(sizeof(dtPolyDetail) * h.detailMeshCount) +
                   Align4(sizeof(float) * 3 * h.detailVertCount) +
                   Align4(sizeof(unsigned char) * 4 * h.detailTriCount) +
                   Align4(sizeof(dtBVNode) * h.bvNodeCount) +
                   Align4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
  return std::size_t(size);
}

}  // namespace

// Holds the Detour objects together with the bytes they read. Between calls mesh and query are
// either both set or both null, which lets IsBuilt test the mesh alone.
struct NavigationMesh::Impl {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  std::vector<std::uint8_t> tile;  // Detour reads it in place; the mesh does not own it
  dtQueryFilter filter;
  // Build raises this to the agent's height where that is more than 2.
  float searchExtent = 2;  // vertical half-extent of the nearest-point searches

  ~Impl() { Clear(); }
  // Frees the query before the mesh it searches, and the mesh before the tile bytes it points
  // into. Detour's free functions accept null, so this also works on the half-filled state a
  // failed Adopt leaves.
  void Clear() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
    tile.clear();
  }
  // Takes the tile bytes into a mesh and a query; false, with nothing kept, when Detour refuses.
  bool Adopt(std::vector<std::uint8_t> bytes) {
    Clear();
    // The bytes must be in their final place before init, which keeps pointers into them; tile
    // must not grow or be reassigned while the mesh lives.
    tile = std::move(bytes);
    mesh = dtAllocNavMesh();
    query = dtAllocNavMeshQuery();
    // The last argument of the mesh's init, 0, leaves out DT_TILE_FREE_DATA, so Detour does not
    // free memory the vector owns. The order of the tests matters: the query can be set up only on
    // a mesh that is ready.
    if (!mesh || !query || dtStatusFailed(mesh->init(tile.data(), int(tile.size()), 0)) ||
        dtStatusFailed(query->init(mesh, kMaxQueryNodes))) {
      Clear();
      return false;
    }
    filter.setIncludeFlags(kDriveFlag);
    return true;
  }
  // The polygon nearest p within the box; 0 when there is none (Detour then still says success).
  dtPolyRef Nearest(engine::Vec3 p, float horizontal, float vertical, engine::Vec3* at) const {
    const float extents[3] = {horizontal, vertical, horizontal};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query->findNearestPoly(&p.x, extents, &filter, &ref, nearest)) || !ref)
      return 0;
    *at = {nearest[0], nearest[1], nearest[2]};
    return ref;
  }
};

NavigationMesh::NavigationMesh() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
NavigationMesh::~NavigationMesh() = default;

bool NavigationMesh::IsBuilt() const { return impl_->mesh != nullptr; }

// Takes the surfaces through Recast's stages: a voxel heightfield, walkability filters, a compact
// field shrunk by the agent's radius, regions, contours, then polygons with height detail. Detour
// packs the result into one tile, which Adopt turns into a mesh and a query. The old mesh is
// dropped first, so a failure at any stage leaves the object unbuilt.
bool NavigationMesh::Build(std::span<const engine::Vec3> vertices, std::span<const int> triangles,
                           const NavMeshSettings& s, std::string* why) {
  impl_->Clear();
  const auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  constexpr const char* kNothingToDrive = "no drivable surface";
  constexpr const char* kTooLarge = "the surfaces are too large for one mesh tile";
  constexpr const char* kUnreadable = "the surfaces could not be rasterised";
  if (vertices.empty() || triangles.size() < 3) return fail(kNothingToDrive);
  // One or two indices left over at the end are dropped: of 8 indices, 8 % 3 = 2 go and two
  // triangles stay. The range check below must come before the indices are used to read vertices.
  std::vector<int> tris(triangles.begin(), triangles.end() - triangles.size() % 3);
  for (int index : tris)
    if (index < 0 || std::size_t(index) >= vertices.size())
      return fail("a triangle names a vertex it does not have");
  // Recast takes a triangle as walkable by its normal's upward part: face them all up.
  for (std::size_t t = 0; t < tris.size(); t += 3) {
    const engine::Vec3 a = vertices[std::size_t(tris[t])], b = vertices[std::size_t(tris[t + 1])],
                       c = vertices[std::size_t(tris[t + 2])];
    // With a = (0, 0, 0), b = (1, 0, 0) and c = (0, 0, 1) the normal's y is -1, so b and c trade
    // places. A surface modelled facing down therefore counts as drivable too, if it is flat
    // enough.
    if (glm::cross(b - a, c - a).y < 0) std::swap(tris[t + 1], tris[t + 2]);
  }
  std::vector<float> verts;
  verts.reserve(vertices.size() * 3);
  engine::Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  // Every vertex widens the bounds, whether a triangle uses it or not, so stray vertices make the
  // grid larger.
  for (const engine::Vec3& v : vertices) {
    verts.insert(verts.end(), {v.x, v.y, v.z});
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  const int nverts = int(vertices.size()), ntris = int(tris.size() / 3);

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlopeDegrees;
  // Recast wants these in whole cells. Height and radius round up and climb rounds down, so the
  // agent is not taken for smaller or abler than it is: with cells 0.2 high, a height of 1.5 gives
  // 8 cells and a climb of 0.5 gives 2.
  cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = int(std::floor(s.maxClimb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = int(12 / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas are counted in cells, so their real size follows the cell size: 64 cells of 0.5
  // by 0.5 cover 16 square units. Isolated regions below this are dropped.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // Six is the most vertices Detour takes per polygon; dtCreateNavMeshData refuses more.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcVcopy(cfg.bmin, &lo.x);
  rcVcopy(cfg.bmax, &hi.x);
  cfg.bmax[1] += s.agentHeight;
  // The count is the extent over the cell size, rounded to the nearest whole: 10 across with cells
  // of 0.3 gives 33, and a strip 0.1 wide gives 0.
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // A grid without cells in one direction (surfaces all in one upright plane) is nothing to
  // drive on, and Recast's rasteriser reads outside such a grid.
  if (cfg.width < 1 || cfg.height < 1) return fail(kNothingToDrive);

  rcContext ctx(false);
  // Frees whatever stages have been reached on every return below, early or not; the pointers not
  // yet filled are null, which Recast's free functions accept.
  struct Parts {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* poly = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    ~Parts() {
      rcFreeHeightField(solid);
      rcFreeCompactHeightfield(compact);
      rcFreeContourSet(contours);
      rcFreePolyMesh(poly);
      rcFreePolyMeshDetail(detail);
    }
  } p;
  // Zero is Recast's unwalkable area. Marking changes just the triangles within the slope limit;
  // steeper ones keep 0 but are still rasterised, so they stand as obstacles.
  std::vector<unsigned char> areas(std::size_t(ntris), 0);
  p.solid = rcAllocHeightfield();
  if (!p.solid ||
      !rcCreateHeightfield(&ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail(kUnreadable);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *p.solid,
                            cfg.walkableClimb))
    return fail(kUnreadable);
  // Low obstacles within the climb, such as kerbs, become walkable first; the next two filters
  // then take away ledges and places without headroom. All three edit the heightfield in place, so
  // they must run before the compact field is built from it.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.solid);
  p.compact = rcAllocCompactHeightfield();
  if (!p.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb,
                                               *p.solid, *p.compact))
    return fail(kUnreadable);
  // Pulls the walkable area in by the agent's radius, so that paths can treat the agent as a
  // point. A strip narrower than twice the radius disappears.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.compact)) return fail(kUnreadable);
  // Monotone regions need no distance field: quick on a city's long flat strips.
  if (!rcBuildRegionsMonotone(&ctx, *p.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return fail(kUnreadable);
  p.contours = rcAllocContourSet();
  if (!p.contours || !rcBuildContours(&ctx, *p.compact, cfg.maxSimplificationError,
                                      cfg.maxEdgeLen, *p.contours))
    return fail(kUnreadable);
  // Erosion and the region limits can leave nothing over. Testing here reports that as no drivable
  // surface rather than as a failure of the mesh stages below.
  if (p.contours->nconts == 0) return fail(kNothingToDrive);
  p.poly = rcAllocPolyMesh();
  // Recast numbers mesh vertices with 16 bits and gives up when the contours hold too many, hence
  // the reason given here.
  if (!p.poly || !rcBuildPolyMesh(&ctx, *p.contours, cfg.maxVertsPerPoly, *p.poly))
    return fail(kTooLarge);
  p.detail = rcAllocPolyMeshDetail();
  if (!p.detail || !rcBuildPolyMeshDetail(&ctx, *p.poly, *p.compact, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *p.detail))
    return fail(kUnreadable);
  if (p.poly->npolys == 0) return fail(kNothingToDrive);
  for (int i = 0; i < p.poly->npolys; ++i) p.poly->flags[i] = kDriveFlag;

  // The pointers are borrowed from p, which must outlive dtCreateNavMeshData; that call copies
  // what it needs into the tile.
  dtNavMeshCreateParams params{};
  params.verts = p.poly->verts;
  params.vertCount = p.poly->nverts;
  params.polys = p.poly->polys;
  params.polyAreas = p.poly->areas;
  params.polyFlags = p.poly->flags;
  params.polyCount = p.poly->npolys;
  params.nvp = p.poly->nvp;
  params.detailMeshes = p.detail->meshes;
  params.detailVerts = p.detail->verts;
  params.detailVertsCount = p.detail->nverts;
  params.detailTris = p.detail->tris;
  params.detailTriCount = p.detail->ntris;
  // These three are in world units again, unlike the cell counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  rcVcopy(params.bmin, p.poly->bmin);
  rcVcopy(params.bmax, p.poly->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return fail(kTooLarge);
  // Detour allocated the data, so it is copied into a vector and handed back to dtFree.
  std::vector<std::uint8_t> bytes(data, data + size);
  dtFree(data);
  impl_->searchExtent = std::max(2.0f, s.agentHeight);
  return impl_->Adopt(std::move(bytes));
}

// Writes 4 magic bytes, 4 version bytes and the tile as it lies in memory, so numbers keep this
// machine's byte order. Changing kBuilderVersion makes Load refuse meshes saved under another
// value.
std::vector<std::uint8_t> NavigationMesh::Save() const {
  if (!IsBuilt()) return {};
  std::vector<std::uint8_t> out(kPrefix);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  const std::uint32_t version = kBuilderVersion;
  std::memcpy(out.data() + sizeof kMagic, &version, sizeof version);
  out.insert(out.end(), impl_->tile.begin(), impl_->tile.end());
  return out;
}

// The old mesh goes before the bytes are looked at, so a refusal leaves the object unbuilt. The
// length test comes first because the copies of the version and the header below rely on it.
bool NavigationMesh::Load(std::span<const std::uint8_t> bytes) {
  impl_->Clear();
  if (bytes.size() < kPrefix + sizeof(dtMeshHeader)) return false;
  std::uint32_t version = 0;
  std::memcpy(&version, bytes.data() + sizeof kMagic, sizeof version);
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 || version != kBuilderVersion)
    return false;
  std::vector<std::uint8_t> tile(bytes.begin() + kPrefix, bytes.end());
  dtMeshHeader header;
  std::memcpy(&header, tile.data(), sizeof header);
  if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {header.vertCount,      header.polyCount,      header.maxLinkCount,
                        header.detailMeshCount, header.detailVertCount, header.detailTriCount,
                        header.bvNodeCount,     header.offMeshConCount};
  // Keeps each count within 0 .. 16777216 before TileSize multiplies it.
  for (int n : counts)
    if (n < 0 || n > (1 << 24)) return false;
  // The size must match exactly: a tile cut short and one with bytes left over are both refused.
  if (header.polyCount < 1 || tile.size() != TileSize(header)) return false;
  return impl_->Adopt(std::move(tile));
}

bool NavigationMesh::SamplePosition(engine::Vec3 point, NavMeshHit* hit, float maxDistance) const {
  // Written as a negated >= so that NaN is refused as well; a test for < 0 would let it through.
  if (!IsBuilt() || !(maxDistance >= 0)) return false;
  engine::Vec3 at;
  if (!impl_->Nearest(point, maxDistance, maxDistance, &at)) return false;
  const float d = glm::distance(point, at);
  // The search covers a box, whose corners lie beyond maxDistance: with 2, a point off by (2, 2,
  // 2) is about 3.46 away and is refused here.
  if (d > maxDistance) return false;
  *hit = {at, d};
  return true;
}

bool NavigationMesh::FindClosestEdge(engine::Vec3 point, NavMeshHit* hit) const {
  if (!IsBuilt()) return false;
  engine::Vec3 at;
  const dtPolyRef ref = impl_->Nearest(point, 1.0f, impl_->searchExtent, &at);
  if (!ref) return false;
  float distance = 0, wall[3], normal[3];
  // The distance runs from the point's place on the mesh, not from the point given, and Detour
  // measures it flat, without height. The huge radius lets the search go on until it meets an
  // edge.
  if (dtStatusFailed(impl_->query->findDistanceToWall(ref, &at.x, std::numeric_limits<float>::max(),
                                                      &impl_->filter, &distance, wall, normal)))
    return false;
  *hit = {{wall[0], wall[1], wall[2]}, distance};
  return true;
}

// Moves both ends onto the mesh, finds the chain of polygons between them, then pulls a line tight
// through that chain to get the corners. The first corner is thus the start as moved onto the
// mesh. path is written after the last failure return, so a false result leaves it untouched.
bool NavigationMesh::CalculatePath(engine::Vec3 from, engine::Vec3 to, NavMeshPath* path) const {
  if (!IsBuilt()) return false;
  engine::Vec3 a, b;
  const float e = impl_->searchExtent;
  const dtPolyRef start = impl_->Nearest(from, e, e, &a), end = impl_->Nearest(to, e, e, &b);
  if (!start || !end) return false;
  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  const dtStatus found =
      impl_->query->findPath(start, end, &a.x, &b.x, &impl_->filter, polys, &count, kMaxPathPolys);
  if (dtStatusFailed(found) || count < 1) return false;
  float corners[kMaxCorners * 3];
  int cornerCount = 0;
  // A partial path ends on the polygon nearest the end that could be reached.
  engine::Vec3 last = b;
  if (polys[count - 1] != end)
    impl_->query->closestPointOnPoly(polys[count - 1], &b.x, &last.x, nullptr);
  if (dtStatusFailed(impl_->query->findStraightPath(&a.x, &last.x, polys, count, corners, nullptr,
                                                    nullptr, &cornerCount, kMaxCorners)) ||
      cornerCount < 1)
    return false;
  path->corners.clear();
  for (int i = 0; i < cornerCount; ++i)
    path->corners.push_back({corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]});
  // Complete needs both tests. A route of more than kMaxPathPolys polygons is cut short of the
  // end's polygon, and so reads as partial too.
  path->status = polys[count - 1] == end && !dtStatusDetail(found, DT_PARTIAL_RESULT)
                     ? NavMeshPathStatus::PathComplete
                     : NavMeshPathStatus::PathPartial;
  return true;
}

}  // namespace traffic
