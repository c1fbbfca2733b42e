// GPU copies of meshes and textures, made on first use and kept while their CPU object lives.
// A mesh is uploaded again when its version changes. Both are swept of dead entries now and
// then rather than every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/gl/gl_util.h"

namespace engine {

class Mesh;
struct Texture;

struct GpuMesh {
  std::weak_ptr<const Mesh> owner;
  std::uint64_t version = 0;
  gl::VertexArray vao;
  gl::Buffer vertices, indices;
  GLsizei indexCount = 0;  // 0: nothing to draw (empty or bad data)
};

class GpuMeshCache {
 public:
  // Attribute locations: 0 position, 1 normal, 2 colour, 3 uv, 4..7 the instance's model
  // matrix, read from instanceBuffer.
  static constexpr GLuint kModelLocation = 4;

  explicit GpuMeshCache(GLuint instanceBuffer) : instanceBuffer_(instanceBuffer) {}
  const GpuMesh& Get(const std::shared_ptr<const Mesh>& mesh);
  // Points the bound VAO's instance matrices at instance `first` of the instance buffer.
  static void PointInstances(std::size_t first);
  void Sweep();
  std::size_t Size() const { return meshes_.size(); }

 private:
  void Upload(GpuMesh& gpu, const Mesh& mesh);

  GLuint instanceBuffer_;
  std::unordered_map<std::uint64_t, GpuMesh> meshes_;
  std::vector<float> staging_;
};

class GpuTextureCache {
 public:
  void Init();
  // The texture's GL name; white for none, and for bad pixel data (logged once).
  GLuint Get(const std::shared_ptr<const Texture>& texture);
  void Sweep();

 private:
  struct Entry {
    std::weak_ptr<const Texture> owner;
    gl::TextureId id;
  };
  gl::TextureId white_;
  std::unordered_map<const Texture*, Entry> textures_;
};

}  // namespace engine
