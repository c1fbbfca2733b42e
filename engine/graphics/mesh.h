// Mesh: triangle geometry on the CPU. The renderer keeps a GPU copy keyed by Id() and uploads
// again when Version() changes, so edit the arrays, then call Changed().
//
// Triangles are wound clockwise seen from their front (the engine's left-handed frame), and
// cross(b - a, c - a) of a triangle (a, b, c) points out of its front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/graphics/bounds.h"
#include "engine/graphics/color.h"

namespace engine {

class Mesh {
 public:
  Mesh();
  explicit Mesh(std::string name);
  // A copy is a different mesh to the renderer: it gets its own id.
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  Mesh(Mesh&& other) noexcept;
  Mesh& operator=(Mesh&& other) noexcept;

  std::string name;
  // One entry per vertex. normals, colors and uvs may be empty (up, white and zero are used);
  // when present they must be as long as positions.
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Color> colors;
  std::vector<Vec2> uvs;  // (0, 0) is the bottom left of a texture
  std::vector<std::uint32_t> indices;  // three per triangle

  // Recomputes the bounds and bumps the version. Call after editing the arrays.
  void Changed();
  // Smooth normals from the triangles (area weighted), then Changed().
  void RecalculateNormals();

  std::uint64_t Id() const { return id_; }
  std::uint64_t Version() const { return version_; }
  const Bounds& LocalBounds() const { return bounds_; }
  std::size_t VertexCount() const { return positions.size(); }
  std::size_t TriangleCount() const { return indices.size() / 3; }
  // Arrays of matching lengths, whole triangles and every index in range.
  bool Valid() const;

 private:
  std::uint64_t id_;
  std::uint64_t version_ = 1;
  Bounds bounds_;
};

}  // namespace engine
