/*
 * Keeps a mesh's identity and change counter right as it is built, copied, moved and edited. A
 * copy-constructed mesh draws a fresh id, while assigning into a mesh keeps its id and raises its
 * version, so a cache keyed by id sees changed contents. Edits to the public arrays go unnoticed
 * until Changed() refits the bounds and bumps the version.
 */
#include "engine/graphics/mesh.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace engine {
namespace {

// Counting starts at 1. Relaxed ordering is enough because the ids only have to differ between
// threads; no other data is published through the counter.
std::uint64_t NextMeshId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Mesh::Mesh() : id_(NextMeshId()) {}

Mesh::Mesh(std::string meshName) : name(std::move(meshName)), id_(NextMeshId()) {}

Mesh::Mesh(const Mesh& other)
    : name(other.name),
      positions(other.positions),
      normals(other.normals),
      colors(other.colors),
      uvs(other.uvs),
      indices(other.indices),
      id_(NextMeshId()),
      bounds_(other.bounds_) {}

Mesh& Mesh::operator=(const Mesh& other) {
  if (this == &other) return *this;
  name = other.name;
  positions = other.positions;
  normals = other.normals;
  colors = other.colors;
  uvs = other.uvs;
  indices = other.indices;
  bounds_ = other.bounds_;
  ++version_;  // same id, new contents
  return *this;
}

// Moving hands the identity over too, so a mesh built in a function keeps its id on return.
Mesh::Mesh(Mesh&& other) noexcept
    : name(std::move(other.name)),
      positions(std::move(other.positions)),
      normals(std::move(other.normals)),
      colors(std::move(other.colors)),
      uvs(std::move(other.uvs)),
      indices(std::move(other.indices)),
      id_(std::exchange(other.id_, NextMeshId())),
      version_(other.version_),
      bounds_(std::exchange(other.bounds_, Bounds{})) {}

// Versions 3 and 5 give 6, above both, so contents cached under this id at either number count as
// stale.
Mesh& Mesh::operator=(Mesh&& other) noexcept {
  if (this == &other) return *this;
  name = std::move(other.name);
  positions = std::move(other.positions);
  normals = std::move(other.normals);
  colors = std::move(other.colors);
  uvs = std::move(other.uvs);
  indices = std::move(other.indices);
  bounds_ = std::exchange(other.bounds_, Bounds{});
  // This object keeps its id: a renderer caching it must see new contents, not a new mesh.
  version_ = std::max(version_, other.version_) + 1;
  return *this;
}

void Mesh::Changed() {
  // Starts from empty bounds so that they can shrink as well as grow.
  bounds_ = Bounds{};
  for (const Vec3& p : positions) bounds_.Encapsulate(p);
  ++version_;
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vec3(0.0f));
  // Written as i + 2 < size so a short or empty array cannot underflow; with 7 indices the last
  // one is ignored.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // Unnormalised: its length is twice the area, which weights big faces more.
    const Vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += face;
    normals[b] += face;
    normals[c] += face;
  }
  for (Vec3& n : normals) {
    n = SafeNormalize(n);
    // Vertices used by no triangle, or whose faces cancel out, end up here.
    if (n == Vec3(0.0f)) n = Vec3Up();
  }
  Changed();
}

// An empty mesh passes.
bool Mesh::Valid() const {
  const std::size_t n = positions.size();
  if (!normals.empty() && normals.size() != n) return false;
  if (!colors.empty() && colors.size() != n) return false;
  if (!uvs.empty() && uvs.size() != n) return false;
  if (indices.size() % 3 != 0) return false;
  for (std::uint32_t i : indices)
    if (i >= n) return false;
  return true;
}

}  // namespace engine
