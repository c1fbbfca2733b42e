#include "content/vehicle_models.h"

#include <array>
#include <memory>

#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/scene/scene.h"

namespace content {

using engine::Color;
using engine::Hex;
using engine::Mat4;
using engine::MeshBuilder;
using engine::Vec3;

namespace {

// Body colours by vehicle number, as in the garage.
constexpr std::array<std::uint32_t, 12> kPaint = {0xe53935, 0xf2c230, 0x2e5fa8, 0x1f4ea0,
                                                  0xd2691e, 0xd9d9d9, 0xb8b0a0, 0x8a5a2b,
                                                  0x6a3fa0, 0x3c6e3a, 0xb71c1c, 0x2b2b2b};

Mat4 At(Vec3 position, float rollDegrees = 0) {
  Mat4 m = glm::translate(Mat4(1.0f), position);
  if (rollDegrees != 0) m = m * glm::mat4_cast(engine::AngleAxis(rollDegrees, {0, 0, 1}));
  return m;
}

void Show(engine::GameObject& root, const engine::Mesh& mesh) {
  engine::GameObject& model = root.GetScene().CreateObject("Model", &root);
  auto& renderer = model.AddComponent<engine::MeshRenderer>();
  renderer.mesh = std::make_shared<const engine::Mesh>(mesh);
}

void AddWheel(engine::Mesh& into, Vec3 at, float radius, float width) {
  // A cylinder stands along Y; rolled 90 degrees its axle runs across the vehicle.
  MeshBuilder::Merge(into, MeshBuilder::Cylinder(radius, width, 12, Hex(0x1b1b1b)), At(at, 90));
  MeshBuilder::Merge(into, MeshBuilder::Cylinder(radius * 0.55f, width + 0.02f, 10, Hex(0xb8bcc4)),
                     At(at, 90));
}

}  // namespace

void AddVehicleModel(engine::GameObject& root, int vehicle, bool motorbike) {
  const Color paint = Hex(kPaint[std::size_t(vehicle) % kPaint.size()]);
  engine::Mesh mesh;
  if (motorbike) {
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.3f, 0.35f, 1.5f}, Hex(0x333333)), At({0, 0.6f, 0}));
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.42f, 0.3f, 0.6f}, paint), At({0, 0.88f, 0.2f}));
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.34f, 0.12f, 0.6f}, Hex(0x222222)),
                       At({0, 0.9f, -0.35f}));
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.7f, 0.05f, 0.05f}, Hex(0x999999)),
                       At({0, 1.1f, 0.55f}));
    AddWheel(mesh, {0, 0.34f, 0.75f}, 0.34f, 0.16f);
    AddWheel(mesh, {0, 0.34f, -0.7f}, 0.34f, 0.2f);
  } else {
    const bool tall = vehicle == 2 || vehicle == 6 || vehicle == 9;  // pickup, van, off-roader
    const float bodyHeight = tall ? 0.9f : 0.6f;
    MeshBuilder::Merge(mesh, MeshBuilder::Box({1.8f, bodyHeight, 4.2f}, paint),
                       At({0, 0.35f + bodyHeight * 0.5f, 0}));
    const float cabinLength = vehicle == 2 ? 1.6f : 2.2f;
    MeshBuilder::Merge(mesh, MeshBuilder::Box({1.6f, 0.55f, cabinLength}, Hex(0x2b3a4c)),
                       At({0, 0.35f + bodyHeight + 0.27f, vehicle == 2 ? 0.6f : -0.2f}));
    MeshBuilder::Merge(mesh, MeshBuilder::Box({1.62f, 0.08f, cabinLength * 0.9f}, paint),
                       At({0, 0.35f + bodyHeight + 0.58f, vehicle == 2 ? 0.6f : -0.2f}));
    MeshBuilder::Merge(mesh, MeshBuilder::Box({1.5f, 0.12f, 0.05f}, Hex(0xfff2b0)),
                       At({0, 0.35f + bodyHeight * 0.6f, 2.11f}));
    for (float x : {-0.85f, 0.85f})
      for (float z : {-1.35f, 1.35f}) AddWheel(mesh, {x, 0.36f, z}, 0.36f, 0.28f);
  }
  Show(root, mesh);
}

void AddCharacterModel(engine::GameObject& root) {
  engine::Mesh mesh;
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.5f, 0.7f, 0.3f}, Hex(0x3b6ea5)), At({0, 1.2f, 0}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.45f, 0.8f, 0.28f}, Hex(0x2b2b3b)), At({0, 0.45f, 0}));
  MeshBuilder::Merge(mesh, MeshBuilder::Sphere(0.16f, 6, 8, Hex(0xe0b48a)), At({0, 1.72f, 0}));
  Show(root, mesh);
}

}  // namespace content
