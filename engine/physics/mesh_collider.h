// MeshCollider: a triangle mesh from plain vertex and index lists (three indices a triangle),
// for static ground and buildings. Triangles collide from both faces.
//
// A triangle mesh cannot be the shape of a moving (dynamic) body: on one it is left out, with a
// log line; on a kinematic body it works.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/collider.h"

namespace engine {

class MeshCollider final : public Collider {
 public:
  Kind GetKind() const override { return Kind::Mesh; }

  // Object-space vertices. A list whose length is not a multiple of three, or that names a
  // vertex that is not there, is logged and gives no shape.
  void SetMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);
  const std::vector<Vec3>& Vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }

 private:
  std::vector<Vec3> vertices_;
  std::vector<std::uint32_t> indices_;
};

}  // namespace engine
