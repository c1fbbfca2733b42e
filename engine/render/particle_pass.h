// Draws the particles of a render list as camera-facing billboards: every alpha-blended
// particle in one call (systems far to near), every additive one in another.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/gl/gl_util.h"

namespace engine {

class ParticleSystem;
struct RenderList;
struct RenderStats;

class ParticlePass {
 public:
  bool Init();
  void Draw(const RenderList& list, const Mat4& viewProj, RenderStats& stats);

 private:
  int Append(const ParticleSystem& system);
  void DrawRange(int first, int count, bool additive, RenderStats& stats);

  gl::Program program_;
  gl::VertexArray vao_;
  gl::Buffer corners_, instances_;
  std::size_t capacityBytes_ = 0;
  std::vector<float> staging_;
  std::vector<std::pair<float, const ParticleSystem*>> alphaOrder_;
  GLint viewProj_ = -1, right_ = -1, up_ = -1, additive_ = -1, cameraPos_ = -1, fog_ = -1,
        fogColor_ = -1, fogRange_ = -1;
};

}  // namespace engine
