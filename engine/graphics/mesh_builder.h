// Meshes built in code for the low-poly look: primitive shapes with vertex colours, strips
// extruded along a path (roads, kerbs), and a builder that merges transformed parts into one
// compound model (a car from boxes and cylinders, a tree from a cylinder and a cone).
//
// Shapes are centred on the origin unless said otherwise; sizes are in metres. Flat shading
// gives each face its own normal (the faceted look); smooth shading shares vertices.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/graphics/color.h"
#include "engine/graphics/mesh.h"

namespace engine {

enum class Shading { Flat, Smooth };

struct StripStyle {
  float width = 8;       // across the path, centred on it
  float thickness = 0;   // > 0 adds side walls this far below the top
  Color color = White();
  float uvLength = 0;    // metres of path per texture repeat; 0: the width (square tiles)
  Vec3 up = Vec3Up();    // the strip's top faces this way
};

class MeshBuilder {
 public:
  static Mesh Box(Vec3 size, Color color = White());
  // Upright along Y, from -height/2 to +height/2.
  static Mesh Cylinder(float radius, float height, int sides, Color color = White(),
                       Shading shading = Shading::Flat);
  // Base at -height/2, apex at +height/2.
  static Mesh Cone(float radius, float height, int sides, Color color = White(),
                   Shading shading = Shading::Flat);
  static Mesh Sphere(float radius, int rings, int sides, Color color = White(),
                     Shading shading = Shading::Flat);
  // In the XZ plane facing up; uvRepeat tiles a texture that many times across each side.
  static Mesh Plane(Vec2 size, Color color = White(), Vec2 uvRepeat = Vec2(1.0f));
  // A flat ribbon along the polyline (u across 0..1 left to right, v along the path). Fewer
  // than two distinct points give an empty mesh and a log line.
  static Mesh Strip(std::span<const Vec3> path, const StripStyle& style);
  // Points on a cubic Bezier curve from p0 to p1 with control points c0, c1 (segments + 1).
  static std::vector<Vec3> BezierPoints(Vec3 p0, Vec3 c0, Vec3 c1, Vec3 p1, int segments);

  // Appends part to into, moved by transform and with its colours multiplied by tint.
  // A mirroring transform flips the winding so the fronts still face out.
  static void Merge(Mesh& into, const Mesh& part, const Mat4& transform, Color tint = White());

  // --- Compound models: add parts, then Build. ---
  MeshBuilder& Add(const Mesh& part, const Mat4& transform = Mat4(1.0f), Color tint = White());
  MeshBuilder& Add(const Mesh& part, Vec3 position, Quat rotation = QuatIdentity(),
                   Vec3 scale = Vec3One(), Color tint = White());
  // The merged mesh with its bounds computed; the builder starts empty again.
  Mesh Build(std::string name = {});

 private:
  Mesh mesh_;
};

}  // namespace engine
