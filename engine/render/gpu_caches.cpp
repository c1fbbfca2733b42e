/*
 * Keeps one GL copy per CPU mesh and texture and uploads it when the entry's weak owner, or for a
 * mesh its version, no longer matches the caller's object. Meshes are keyed by id and textures by
 * address, and neither cache keeps its CPU object alive; Sweep drops the entries whose owner has
 * died. A bad mesh comes back with an index count of zero and a bad or absent texture as a shared
 * white one, so Init has to run before texture lookups.
 */
#include "engine/render/gpu_caches.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/texture.h"
#include "engine/graphics/mesh.h"

namespace engine {
namespace {

constexpr int kFloatsPerVertex = 12;  // position 3, normal 3, colour 4, uv 2

// Compares control blocks, not addresses: a new object may sit where a dead one was, but the held
// weak_ptr keeps the old control block, so the two still differ. A fresh entry's empty weak_ptr
// matches no live object.
template <class T>
bool SameOwner(const std::weak_ptr<const T>& held, const std::shared_ptr<const T>& now) {
  return !held.owner_before(now) && !now.owner_before(held) && !held.expired();
}

const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

// ------------------------------------------------------------------ meshes

const GpuMesh& GpuMeshCache::Get(const std::shared_ptr<const Mesh>& mesh) {
  // The mesh must not be null. The reference handed back survives later insertions, since
  // unordered_map does not move its elements, but not a Sweep that erases the entry.
  GpuMesh& gpu = meshes_[mesh->Id()];
  // Bad data is not retried (or logged again) until the mesh changes.
  if (!SameOwner(gpu.owner, mesh) || gpu.version != mesh->Version()) {
    gpu.owner = mesh;
    gpu.version = mesh->Version();
    Upload(gpu, *mesh);
  }
  return gpu;
}

void GpuMeshCache::Upload(GpuMesh& gpu, const Mesh& mesh) {
  // Zeroed first so that a mesh that has turned bad draws nothing instead of its older buffers.
  gpu.indexCount = 0;
  if (!mesh.Valid()) {
    log::Error("render: mesh '" + mesh.name + "' has mismatched arrays or indices out of range; not drawn");
    return;
  }
  if (!gpu.vao) {
    gpu.vao = gl::MakeVertexArray();
    gpu.vertices = gl::MakeBuffer();
    gpu.indices = gl::MakeBuffer();
    glBindVertexArray(gpu.vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.Id());
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, Offset(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, Offset(10 * sizeof(float)));
    // glVertexAttribPointer records the buffer bound at the time of the call, so this switch must
    // come after the vertex attributes and before PointInstances.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (GLuint i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(kModelLocation + i);
      glVertexAttribDivisor(kModelLocation + i, 1);
    }
    PointInstances(0);
    // The element buffer binding is part of the VAO, so later uploads get it back just by binding
    // the VAO.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.Id());
  } else {
    glBindVertexArray(gpu.vao.Id());
  }

  const std::size_t n = mesh.positions.size();
  staging_.resize(n * kFloatsPerVertex);
  for (std::size_t i = 0; i < n; ++i) {
    float* v = &staging_[i * kFloatsPerVertex];
    const Vec3 p = mesh.positions[i];
    const Vec3 normal = mesh.normals.empty() ? Vec3Up() : mesh.normals[i];
    const Color c = mesh.colors.empty() ? White() : mesh.colors[i];
    const Vec2 uv = mesh.uvs.empty() ? Vec2(0.0f) : mesh.uvs[i];
    const float values[kFloatsPerVertex] = {p.x, p.y, p.z, normal.x, normal.y, normal.z,
                                            c.r, c.g, c.b, c.a, uv.x, uv.y};
    std::copy(values, values + kFloatsPerVertex, v);
  }
  // GL_ARRAY_BUFFER is not part of the VAO: without this bind a first upload would overwrite the
  // instance buffer, still bound from above.
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.Id());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(staging_.size() * sizeof(float)), staging_.data(),
               GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  gpu.indexCount = GLsizei(mesh.indices.size());
}

void GpuMeshCache::PointInstances(std::size_t first) {
  // Expects the instance buffer bound to GL_ARRAY_BUFFER.
  const GLsizei stride = 16 * sizeof(float);
  // A mat4 attribute takes four vec4 locations, one per column. With first = 3, column 2 starts at
  // 3 * 64 + 2 * 16 = byte 224.
  for (GLuint i = 0; i < 4; ++i)
    glVertexAttribPointer(kModelLocation + i, 4, GL_FLOAT, GL_FALSE, stride,
                          Offset(first * stride + i * 4 * sizeof(float)));
}

void GpuMeshCache::Sweep() {
  std::erase_if(meshes_, [](const auto& entry) { return entry.second.owner.expired(); });
}

// ------------------------------------------------------------------ textures

void GpuTextureCache::Init() {
  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = gl::UploadTexture(1, 1, white, true);
}

GLuint GpuTextureCache::Get(const std::shared_ptr<const Texture>& texture) {
  if (!texture) return white_.Id();
  Entry& entry = textures_[texture.get()];
  // Only the owner is compared, so pixels edited in place are not uploaded again. An empty id here
  // marks data already found bad.
  if (SameOwner(entry.owner, texture)) return entry.id ? entry.id.Id() : white_.Id();
  entry.owner = texture;
  // Dropped before the checks, so a bad texture at a reused address cannot show its predecessor's
  // pixels.
  entry.id.Reset();
  // Clamping keeps a negative side from becoming a huge unsigned size; a 4x2 texture needs 32
  // bytes.
  const std::size_t expected = std::size_t(std::max(texture->width, 0)) *
                               std::size_t(std::max(texture->height, 0)) * 4;
  if (texture->width <= 0 || texture->height <= 0 || texture->rgba.size() != expected) {
    log::Error("render: texture '" + texture->name + "' is " + std::to_string(texture->width) + "x" +
               std::to_string(texture->height) + " with " + std::to_string(texture->rgba.size()) +
               " bytes; drawn white");
    return white_.Id();
  }
  entry.id = gl::UploadTexture(texture->width, texture->height, texture->rgba.data(), true);
  // Mipmaps keep road markings and windows from shimmering in the distance.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  return entry.id.Id();
}

void GpuTextureCache::Sweep() {
  std::erase_if(textures_, [](const auto& entry) { return entry.second.owner.expired(); });
}

}  // namespace engine
