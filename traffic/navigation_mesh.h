// NavigationMesh: where a traffic car may drive off its lane. Built once from the triangles of
// the drivable surfaces, or read back from the bytes an earlier build saved (the cache), and then
// asked three things: the nearest mesh point within a distance, the nearest mesh edge, and a
// path of corners between two mesh points. Every query answers false (and leaves its output
// alone) on a mesh that is not built.
//
// Units: metres, world axes. One mesh per scene; the lane manager holds it (NavMesh).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace traffic {

struct NavMeshHit {
  engine::Vec3 position = engine::Vec3Zero();  // on the mesh
  float distance = 0;                          // from the query point
};

enum class NavMeshPathStatus : std::int32_t {
  PathComplete = 0,  // reaches the end point
  PathPartial = 1,   // stops at the mesh point nearest the end that could be reached
  PathInvalid = 2,   // none
};

// Corner 0 is the start.
struct NavMeshPath {
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  std::vector<engine::Vec3> corners;
};

// How the mesh is cut from the surfaces: a car is a cylinder of agentRadius and agentHeight
// that climbs steps up to maxClimb and slopes up to maxSlopeDegrees.
struct NavMeshSettings {
  float cellSize = 0.5f;
  float cellHeight = 0.1f;
  float agentRadius = 1.0f;
  float agentHeight = 2.0f;
  float maxClimb = 0.3f;
  float maxSlopeDegrees = 30.0f;
};

class NavigationMesh {
 public:
  NavigationMesh();
  ~NavigationMesh();
  NavigationMesh(const NavigationMesh&) = delete;
  NavigationMesh& operator=(const NavigationMesh&) = delete;

  // Builds from triangles (three indices into vertices each, wound either way). False, with no
  // mesh and the reason in why, when they hold no walkable surface, an index is out of range or
  // the surfaces need more vertices than one tile holds.
  bool Build(std::span<const engine::Vec3> vertices, std::span<const int> triangles,
             const NavMeshSettings& settings = {}, std::string* why = nullptr);
  // The built mesh as bytes for Load; empty when none is built.
  std::vector<std::uint8_t> Save() const;
  // False, with no mesh, for bytes that are not a whole mesh saved by this version.
  bool Load(std::span<const std::uint8_t> bytes);
  bool IsBuilt() const;

  // The nearest mesh point within maxDistance of point.
  bool SamplePosition(engine::Vec3 point, NavMeshHit* hit, float maxDistance) const;
  // The nearest point of the mesh's boundary to point, which must lie on the mesh.
  bool FindClosestEdge(engine::Vec3 point, NavMeshHit* hit) const;
  // The corners from one mesh point to another; false when either has no mesh near it.
  bool CalculatePath(engine::Vec3 from, engine::Vec3 to, NavMeshPath* path) const;

  // Bumped whenever a change to the builder or the saved form makes older saves stale.
  static constexpr std::uint32_t kBuilderVersion = 1;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace traffic
