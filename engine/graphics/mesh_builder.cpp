/*
 * Generates primitive shapes and path strips, and merges transformed parts into one mesh. The
 * shapes write through ShapeWriter, which keeps the attribute arrays equally long and picks each
 * triangle's winding from an outward hint, so shape code need not care about corner order. Merging
 * goes through MergeInto, which shifts the part's indices past the vertices already there. Bounds
 * are refreshed once the geometry is complete: at the end of a shape, after a static Merge, or in
 * Build for a chain of Add calls.
 */
#include "engine/graphics/mesh_builder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr float kTau = 6.28318530718f;

// Appends vertices of one colour and triangles that face a given way, whatever order their
// corners come in: the winding is fixed here once instead of in every shape.
class ShapeWriter {
 public:
  // Holds a reference, so the mesh must outlive the writer.
  ShapeWriter(Mesh& mesh, Color color) : mesh_(mesh), color_(color) {}

  // Pushes to all four arrays together, which keeps them the same length, and returns the new
  // vertex's index for use in Triangle or Quad.
  std::uint32_t Vertex(Vec3 position, Vec3 normal, Vec2 uv) {
    mesh_.positions.push_back(position);
    mesh_.normals.push_back(normal);
    mesh_.colors.push_back(color_);
    mesh_.uvs.push_back(uv);
    return std::uint32_t(mesh_.positions.size() - 1);
  }

  // Drops triangles with no area (the poles of a sphere).
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outward) {
    const Vec3& pa = mesh_.positions[a];
    const Vec3 face = glm::cross(mesh_.positions[b] - pa, mesh_.positions[c] - pa);
    // The squared length of the cross product is four times the squared area, so no square root is
    // needed. This runs before the winding test because a triangle without area has no usable
    // direction.
    if (glm::dot(face, face) < 1e-14f) return;
    // Swapping two corners reverses the cross product. For a = (0,0,0), b = (1,0,0), c = (0,0,1)
    // it is (0,-1,0); with an upward hint the dot product is -1, so the order becomes a, c, b. The
    // hint needs only to lie on the correct side, not to be the exact normal or unit length.
    if (glm::dot(face, outward) < 0) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }

  // Corners in order around the quad.
  void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, Vec3 outward) {
    // Splits along the a-c diagonal. Each half is tested separately, so a quad with two coinciding
    // neighbours still yields its one real triangle.
    Triangle(a, b, c, outward);
    Triangle(a, c, d, outward);
  }

  // A flat quad with its own four vertices.
  void FlatQuad(const Vec3 (&p)[4], const Vec2 (&uv)[4], Vec3 normal) {
    const std::uint32_t a = Vertex(p[0], normal, uv[0]);
    const std::uint32_t b = Vertex(p[1], normal, uv[1]);
    const std::uint32_t c = Vertex(p[2], normal, uv[2]);
    const std::uint32_t d = Vertex(p[3], normal, uv[3]);
    Quad(a, b, c, d, normal);
  }

 private:
  Mesh& mesh_;
  Color color_;
};

// Stops in builds with asserts enabled; with NDEBUG the value is raised to the minimum instead.
int AtLeast(int value, int minimum) {
  assert(value >= minimum && "too few segments for the shape");
  return std::max(value, minimum);
}

// Unit vector in the XZ plane: angle 0 is +Z and a quarter turn is +X.
Vec3 Around(float angle) { return Vec3(std::sin(angle), 0.0f, std::cos(angle)); }

// A disc of the ring at height y, facing `normal` (up or down).
void Cap(ShapeWriter& w, float radius, float y, int sides, Vec3 normal) {
  // Caps get vertices of their own, so their vertical normals do not blend with the side's and the
  // rim stays a hard edge.
  const std::uint32_t centre = w.Vertex(Vec3(0.0f, y, 0.0f), normal, Vec2(0.5f));
  std::uint32_t previous = 0;
  // Runs to i == sides inclusive, so the last ring vertex repeats the first position and closes
  // the disc. The first pass only records a vertex: 4 sides give 1 + 5 vertices and 4 triangles.
  for (int i = 0; i <= sides; ++i) {
    const Vec3 d = Around(kTau * float(i) / float(sides));
    const std::uint32_t v = w.Vertex(d * radius + Vec3(0.0f, y, 0.0f), normal,
                                     Vec2(0.5f + d.x * 0.5f, 0.5f + d.z * 0.5f));
    if (i > 0) w.Triangle(centre, previous, v, normal);
    previous = v;
  }
}

// Normal matrix that survives a zero scale: the cofactor matrix is the inverse transpose
// times the determinant, so it only needs normalising afterwards.
Mat3 NormalMatrix(const Mat3& m) {
  // The sign correction matters for mirrors. A scale of (-1, 1, 1) has cofactors diag(1, -1, -1);
  // negated they become diag(-1, 1, 1), which turns a +X normal to -X and leaves +Y alone.
  Mat3 cof(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]), glm::cross(m[0], m[1]));
  return glm::determinant(m) < 0 ? -cof : cof;
}

// Leaves the bounds and version alone, so callers must run Changed() before the result is used. A
// part with missing or short attribute arrays is filled in with up, white and zero.
void MergeInto(Mesh& into, const Mesh& part, const Mat4& transform, Color tint) {
  // Taken before anything is appended, because it is also the offset for the part's indices: with
  // 24 vertices present, index 5 becomes 29.
  const std::size_t base = into.positions.size();
  // Keep every attribute array as long as positions so the parts line up.
  into.normals.resize(base, Vec3Up());
  into.colors.resize(base, White());
  into.uvs.resize(base, Vec2(0.0f));

  // Drops the translation, which must not affect normals.
  const Mat3 linear(transform);
  const Mat3 normalMatrix = NormalMatrix(linear);
  const std::size_t n = part.positions.size();
  for (std::size_t i = 0; i < n; ++i) {
    into.positions.push_back(Vec3(transform * Vec4(part.positions[i], 1.0f)));
    const Vec3 normal = i < part.normals.size() ? part.normals[i] : Vec3Up();
    Vec3 turned = SafeNormalize(normalMatrix * normal);
    // A flattening scale can wipe out a normal: under (1, 1, 0) a +X normal turns into zero. The
    // untransformed one is kept then, so no zero normal is stored for it.
    into.normals.push_back(turned == Vec3(0.0f) ? normal : turned);
    into.colors.push_back((i < part.colors.size() ? part.colors[i] : White()) * tint);
    into.uvs.push_back(i < part.uvs.size() ? part.uvs[i] : Vec2(0.0f));
  }
  // A negative determinant means the transform reverses handedness, which would turn the fronts
  // inward; exchanging two corners undoes that.
  const bool mirrored = glm::determinant(linear) < 0;
  into.indices.reserve(into.indices.size() + part.indices.size());
  for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
    const std::uint32_t a = std::uint32_t(base + part.indices[i]);
    const std::uint32_t b = std::uint32_t(base + part.indices[i + 1]);
    const std::uint32_t c = std::uint32_t(base + part.indices[i + 2]);
    if (mirrored) into.indices.insert(into.indices.end(), {a, c, b});
    else into.indices.insert(into.indices.end(), {a, b, c});
  }
}

}  // namespace

// Builds 24 vertices, four per face, so that every face has its own normal and texture square.
// Negative sizes give the same box as positive ones.
Mesh MeshBuilder::Box(Vec3 size, Color color) {
  Mesh mesh("box");
  ShapeWriter w(mesh, color);
  const Vec3 half = glm::abs(size) * 0.5f;
  // Each face: its normal and the direction that reads as "up" on it; "right" follows.
  const Vec3 faces[6][2] = {{Vec3Right(), Vec3Up()},    {Vec3Left(), Vec3Up()},
                            {Vec3Forward(), Vec3Up()},  {Vec3Back(), Vec3Up()},
                            {Vec3Up(), Vec3Forward()},  {Vec3Down(), Vec3Forward()}};
  for (const auto& face : faces) {
    const Vec3 n = face[0], v = face[1];
    const Vec3 u = glm::cross(n, v);  // right as seen from the front of the face
    // The dot product with abs(n) picks the half extent along the face's axis, whichever way n
    // points. For size (2, 4, 6) the top face gets 2 and its centre is (0, 2, 0); du and dv are
    // found the same way.
    const Vec3 c = n * glm::dot(glm::abs(n), half);
    const Vec3 du = u * glm::dot(glm::abs(u), half), dv = v * glm::dot(glm::abs(v), half);
    const Vec3 p[4] = {c - du - dv, c + du - dv, c + du + dv, c - du + dv};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    w.FlatQuad(p, uv, n);
  }
  mesh.Changed();
  return mesh;
}

// Flat shading writes four vertices per side; smooth shading shares one bottom and one top vertex
// between neighbouring sides.
Mesh MeshBuilder::Cylinder(float radius, float height, int sides, Color color, Shading shading) {
  sides = AtLeast(sides, 3);
  Mesh mesh("cylinder");
  ShapeWriter w(mesh, color);
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  if (shading == Shading::Flat) {
    for (int i = 0; i < sides; ++i) {
      const float a0 = kTau * float(i) / float(sides), a1 = kTau * float(i + 1) / float(sides);
      const Vec3 d0 = Around(a0) * radius, d1 = Around(a1) * radius;
      const Vec3 p[4] = {d0 + Vec3(0, y0, 0), d1 + Vec3(0, y0, 0), d1 + Vec3(0, y1, 0),
                         d0 + Vec3(0, y1, 0)};
      const float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
      const Vec2 uv[4] = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
      // The direction halfway between the two edges is perpendicular to the flat side: with 4
      // sides, the face from 0 to 90 degrees gets the normal at 45.
      w.FlatQuad(p, uv, Around((a0 + a1) * 0.5f));
    }
  } else {
    std::uint32_t prevBottom = 0, prevTop = 0;
    // One more column than there are sides: the last repeats the first position but has u = 1.
    // Reusing the first column would run the texture backwards across the final side.
    for (int i = 0; i <= sides; ++i) {
      const float a = kTau * float(i) / float(sides);
      const Vec3 d = Around(a);
      const float u = float(i) / float(sides);
      const std::uint32_t bottom = w.Vertex(d * radius + Vec3(0, y0, 0), d, Vec2(u, 0));
      const std::uint32_t top = w.Vertex(d * radius + Vec3(0, y1, 0), d, Vec2(u, 1));
      // The hint points at the middle of the side just closed, half a step behind the current
      // angle.
      if (i > 0) w.Quad(prevBottom, bottom, top, prevTop, Around(a - kTau * 0.5f / float(sides)));
      prevBottom = bottom;
      prevTop = top;
    }
  }
  Cap(w, radius, y1, sides, Vec3Up());
  Cap(w, radius, y0, sides, Vec3Down());
  mesh.Changed();
  return mesh;
}

// Both shadings write three vertices per side. The apex is repeated because its normal and u
// differ from side to side.
Mesh MeshBuilder::Cone(float radius, float height, int sides, Color color, Shading shading) {
  sides = AtLeast(sides, 3);
  Mesh mesh("cone");
  ShapeWriter w(mesh, color);
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  const Vec3 apex(0.0f, y1, 0.0f);
  // The surface normal leans up by the slope: (radial * height, radius) in the radial plane.
  auto slanted = [&](float angle) {
    // The slope runs (-radius, height) from base to apex in the radial plane, so (height, radius)
    // is perpendicular to it. Radius 3 and height 4 give (0.8, 0.6).
    return SafeNormalize(Around(angle) * height + Vec3(0.0f, radius, 0.0f));
  };
  for (int i = 0; i < sides; ++i) {
    const float a0 = kTau * float(i) / float(sides), a1 = kTau * float(i + 1) / float(sides);
    const float mid = (a0 + a1) * 0.5f;
    const Vec3 b0 = Around(a0) * radius + Vec3(0, y0, 0), b1 = Around(a1) * radius + Vec3(0, y0, 0);
    const Vec2 uv0(float(i) / float(sides), 0), uv1(float(i + 1) / float(sides), 0);
    const Vec2 uvApex((uv0.x + uv1.x) * 0.5f, 1);
    if (shading == Shading::Flat) {
      Vec3 n = SafeNormalize(glm::cross(b1 - b0, apex - b0));
      // The sign of the cross product depends on corner order, so it is checked against the
      // outward direction at the middle of the side.
      if (glm::dot(n, Around(mid)) < 0) n = -n;
      // C++ does not fix the order in which these arguments are evaluated, so the three vertices
      // may be stored in any order. That is harmless: each index comes from its own Vertex call
      // and Triangle settles the winding.
      w.Triangle(w.Vertex(b0, n, uv0), w.Vertex(b1, n, uv1), w.Vertex(apex, n, uvApex), n);
    } else {
      w.Triangle(w.Vertex(b0, slanted(a0), uv0), w.Vertex(b1, slanted(a1), uv1),
                 w.Vertex(apex, slanted(mid), uvApex), slanted(mid));
    }
  }
  Cap(w, radius, y0, sides, Vec3Down());
  mesh.Changed();
  return mesh;
}

Mesh MeshBuilder::Sphere(float radius, int rings, int sides, Color color, Shading shading) {
  // With a single ring, every vertex would sit at a pole.
  rings = AtLeast(rings, 2);
  sides = AtLeast(sides, 3);
  Mesh mesh("sphere");
  ShapeWriter w(mesh, color);
  // polar angle from the top (0) to the bottom (pi), azimuth round the Y axis.
  auto direction = [&](int ring, int side) {
    const float polar = kTau * 0.5f * float(ring) / float(rings);
    const float azimuth = kTau * float(side) / float(sides);
    return Vec3(std::sin(polar) * std::sin(azimuth), std::cos(polar),
                std::sin(polar) * std::cos(azimuth));
  };
  auto uvAt = [&](int ring, int side) {
    return Vec2(float(side) / float(sides), 1.0f - float(ring) / float(rings));
  };
  if (shading == Shading::Smooth) {
    // The seam column is stored twice, with u = 0 and u = 1.
    const int columns = sides + 1;
    for (int r = 0; r <= rings; ++r)
      for (int s = 0; s <= sides; ++s) w.Vertex(direction(r, s) * radius, direction(r, s), uvAt(r, s));
    for (int r = 0; r < rings; ++r)
      for (int s = 0; s < sides; ++s) {
        // Matches the row-by-row order of the loop above and relies on the mesh having started
        // empty. With 8 sides there are 9 columns, so ring 2, side 3 is vertex 21.
        const auto at = [&](int rr, int ss) { return std::uint32_t(rr * columns + ss); };
        const Vec3 out = direction(r, s) + direction(r + 1, s + 1);
        // In the top ring the first two corners share the pole's position, so Quad's first half
        // has no area and is dropped, leaving one triangle.
        w.Quad(at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s), out);
      }
  } else {
    for (int r = 0; r < rings; ++r)
      for (int s = 0; s < sides; ++s) {
        const Vec3 d[4] = {direction(r, s), direction(r, s + 1), direction(r + 1, s + 1),
                           direction(r + 1, s)};
        const Vec3 p[4] = {d[0] * radius, d[1] * radius, d[2] * radius, d[3] * radius};
        const Vec2 uv[4] = {uvAt(r, s), uvAt(r, s + 1), uvAt(r + 1, s + 1), uvAt(r + 1, s)};
        // The facet's own plane: at a pole two corners meet, so take the cross of the diagonals.
        Vec3 n = SafeNormalize(glm::cross(p[2] - p[0], p[3] - p[1]));
        // The sum of the four corner directions points out through the facet, which settles the
        // sign.
        if (glm::dot(n, d[0] + d[1] + d[2] + d[3]) < 0) n = -n;
        w.FlatQuad(p, uv, n);
      }
  }
  mesh.Changed();
  return mesh;
}

// size.y is the extent along Z. A uvRepeat above 1 takes the coordinates past 1, so tiling depends
// on the texture being sampled with repeat.
Mesh MeshBuilder::Plane(Vec2 size, Color color, Vec2 uvRepeat) {
  Mesh mesh("plane");
  ShapeWriter w(mesh, color);
  const float hx = size.x * 0.5f, hz = size.y * 0.5f;
  const Vec3 p[4] = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
  const Vec2 uv[4] = {{0, 0}, {uvRepeat.x, 0}, {uvRepeat.x, uvRepeat.y}, {0, uvRepeat.y}};
  w.FlatQuad(p, uv, Vec3Up());
  mesh.Changed();
  return mesh;
}

Mesh MeshBuilder::Strip(std::span<const Vec3> path, const StripStyle& style) {
  Mesh mesh("strip");
  std::vector<Vec3> points;
  points.reserve(path.size());
  // Compares with the last point kept, not the last one read, so a run of tiny steps collapses
  // until it has moved far enough. Repeated points would give segments without a direction.
  for (const Vec3& p : path)
    if (points.empty() || Distance(points.back(), p) > 1e-4f) points.push_back(p);
  if (points.size() < 2) {
    log::Error("graphics: a strip needs two distinct points, got " + std::to_string(points.size()));
    return mesh;
  }
  const Vec3 up = SafeNormalize(style.up) == Vec3(0.0f) ? Vec3Up() : SafeNormalize(style.up);
  const float halfWidth = std::abs(style.width) * 0.5f;
  // The floor of 1e-3 avoids dividing by zero when the width is zero too.
  const float uvLength = style.uvLength > 0 ? style.uvLength : std::max(std::abs(style.width), 1e-3f);
  const std::size_t n = points.size();

  auto sideOf = [&](Vec3 direction) {
    // Up cross forward is right in this frame. A path running along up has no such side, so a
    // fixed one is used.
    const Vec3 side = SafeNormalize(glm::cross(up, direction));
    return side == Vec3(0.0f) ? Vec3Right() : side;
  };
  // Per point: the averaged tangent, its side vector and how far the corner reaches out, so
  // the strip keeps its width through a bend (a mitre, limited at sharp turns).
  std::vector<Vec3> left(n), right(n), normal(n);
  std::vector<float> along(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    // The end points have one neighbour, so the missing direction stays zero and the tangent is
    // simply that of the only segment.
    const Vec3 in = i > 0 ? SafeNormalize(points[i] - points[i - 1]) : Vec3(0.0f);
    const Vec3 out = i + 1 < n ? SafeNormalize(points[i + 1] - points[i]) : Vec3(0.0f);
    Vec3 tangent = SafeNormalize(in + out);
    if (tangent == Vec3(0.0f)) tangent = out != Vec3(0.0f) ? out : in;  // a full U-turn
    const Vec3 side = sideOf(tangent);
    // The cosine of half the bend tells how much longer the mitre must be. With width 8, a level
    // right-angle bend gives 0.707 and a reach of 4 / 0.707 = 5.66. The lower limit of 0.35 stops
    // the reach at about 11.43, so a hairpin does not shoot a spike outwards.
    const float cosine = glm::dot(side, sideOf(out != Vec3(0.0f) ? out : in));
    const float reach = halfWidth / std::max(cosine, 0.35f);
    left[i] = points[i] - side * reach;
    right[i] = points[i] + side * reach;
    // Built from the tangent, so it tilts with the slope of the path instead of copying up.
    normal[i] = SafeNormalize(glm::cross(tangent, side));
    // Length along the centre line, which keeps the texture scale even when points are unevenly
    // spaced: with uvLength 4, a point 10 along has v = 2.5.
    if (i > 0) along[i] = along[i - 1] + Distance(points[i], points[i - 1]);
  }

  ShapeWriter w(mesh, style.color);
  // Each segment has its own four top vertices, but those at a joint carry the same position and
  // normal as their neighbours, so shading runs on smoothly through the bend.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const float v0 = along[i] / uvLength, v1 = along[i + 1] / uvLength;
    const Vec3 top[4] = {left[i], right[i], right[i + 1], left[i + 1]};
    const Vec2 uv[4] = {{0, v0}, {1, v0}, {1, v1}, {0, v1}};
    const std::uint32_t a = w.Vertex(top[0], normal[i], uv[0]);
    const std::uint32_t b = w.Vertex(top[1], normal[i], uv[1]);
    const std::uint32_t c = w.Vertex(top[2], normal[i + 1], uv[2]);
    const std::uint32_t d = w.Vertex(top[3], normal[i + 1], uv[3]);
    w.Quad(a, b, c, d, normal[i] + normal[i + 1]);
    if (style.thickness > 0) {
      // Walls drop along up rather than the surface normal, so they stay parallel on slopes. Only
      // the two sides are closed; no underside or end faces are made.
      const Vec3 drop = -up * style.thickness;
      const Vec3 outLeft = SafeNormalize(left[i] - right[i]);
      const Vec3 wallLeft[4] = {left[i], left[i + 1], left[i + 1] + drop, left[i] + drop};
      const Vec3 wallRight[4] = {right[i], right[i + 1], right[i + 1] + drop, right[i] + drop};
      const Vec2 wallUv[4] = {{0, v0}, {0, v1}, {0.05f, v1}, {0.05f, v0}};
      w.FlatQuad(wallLeft, wallUv, outLeft);
      w.FlatQuad(wallRight, wallUv, -outLeft);
    }
  }
  mesh.Changed();
  return mesh;
}

std::vector<Vec3> MeshBuilder::BezierPoints(Vec3 p0, Vec3 c0, Vec3 c1, Vec3 p1, int segments) {
  // Keeps the division by segments valid and yields at least both end points.
  segments = std::max(segments, 1);
  std::vector<Vec3> points;
  points.reserve(std::size_t(segments) + 1);
  for (int i = 0; i <= segments; ++i) {
    // t reaches exactly 1 on the last step, where s is 0 and the sum is p1. Halfway, the four
    // weights are 0.125, 0.375, 0.375 and 0.125.
    const float t = float(i) / float(segments), s = 1.0f - t;
    points.push_back(p0 * (s * s * s) + c0 * (3 * s * s * t) + c1 * (3 * s * t * t) + p1 * (t * t * t));
  }
  return points;
}

// Refits the bounds over all vertices on every call; for many parts, Add does that once, in Build.
void MeshBuilder::Merge(Mesh& into, const Mesh& part, const Mat4& transform, Color tint) {
  MergeInto(into, part, transform, tint);
  into.Changed();
}

MeshBuilder& MeshBuilder::Add(const Mesh& part, const Mat4& transform, Color tint) {
  MergeInto(mesh_, part, transform, tint);
  return *this;
}

MeshBuilder& MeshBuilder::Add(const Mesh& part, Vec3 position, Quat rotation, Vec3 scale,
                              Color tint) {
  return Add(part, TrsMatrix(position, rotation, scale), tint);
}

Mesh MeshBuilder::Build(std::string name) {
  mesh_.name = std::move(name);
  // Must come before the exchange so that the returned mesh carries finished bounds. Moving it out
  // also hands over its id, and the builder goes on with a new one.
  mesh_.Changed();
  return std::exchange(mesh_, Mesh{});
}

}  // namespace engine
