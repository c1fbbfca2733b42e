/*
 * Gathers the particles of all listed systems into one staging array, uploads it once and draws it
 * as two instanced ranges of quads. Alpha-blended systems go in first, sorted, and additive ones
 * after them, so the two counts alone describe both ranges. Init has to succeed first; without a
 * program Draw does nothing. The instance buffer bound for the upload stays bound through both
 * ranges, because each one points its attributes into it again.
 */
#include "engine/render/particle_pass.h"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "engine/graphics/particle_system.h"
#include "engine/graphics/scene_culler.h"
#include "engine/render/render_stats.h"
#include "engine/render/shaders.h"

namespace engine {
namespace {

constexpr int kFloatsPerParticle = 8;  // centre 3, size 1, colour 4
constexpr GLsizei kStride = kFloatsPerParticle * sizeof(float);

const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Chooses the first instance by moving the attribute pointers, as the draw call used here takes no
// base instance. For first = 10, centre and size start at byte 320 and colour at 336. The VAO and
// the instance buffer must both be bound.
void PointInstances(int first) {
  const std::size_t base = std::size_t(first) * kStride;
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kStride, Offset(base));
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride, Offset(base + 4 * sizeof(float)));
}

}  // namespace

bool ParticlePass::Init() {
  program_ = gl::Program(gl::BuildProgram("particles", shaders::kParticleVertex, shaders::ParticleFragment()));
  if (!program_) return false;
  const GLuint p = program_.Id();
  viewProj_ = glGetUniformLocation(p, "uViewProj");
  right_ = glGetUniformLocation(p, "uRight");
  up_ = glGetUniformLocation(p, "uUp");
  additive_ = glGetUniformLocation(p, "uAdditive");
  cameraPos_ = glGetUniformLocation(p, "uCameraPos");
  fog_ = glGetUniformLocation(p, "uFog");
  fogColor_ = glGetUniformLocation(p, "uFogColor");
  fogRange_ = glGetUniformLocation(p, "uFogRange");

  vao_ = gl::MakeVertexArray();
  corners_ = gl::MakeBuffer();
  instances_ = gl::MakeBuffer();
  glBindVertexArray(vao_.Id());
  // A unit square around the origin in triangle strip order: the first three corners make one
  // triangle, the last three the other.
  const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  glBindBuffer(GL_ARRAY_BUFFER, corners_.Id());
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), Offset(0));
  glBindBuffer(GL_ARRAY_BUFFER, instances_.Id());
  // A divisor of 1 advances these attributes once per particle, while the corner attribute
  // advances per vertex.
  for (GLuint i = 1; i <= 2; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
  PointInstances(0);
  glBindVertexArray(0);
  return true;
}

// The count returned becomes part of an instance range in Draw, so it must equal the number of
// rows appended here.
int ParticlePass::Append(const ParticleSystem& system) {
  for (const Particle& p : system.Particles()) {
    const float values[kFloatsPerParticle] = {p.position.x, p.position.y, p.position.z, p.size,
                                              p.color.r,    p.color.g,    p.color.b,    p.color.a};
    staging_.insert(staging_.end(), values, values + kFloatsPerParticle);
  }
  return system.ParticleCount();
}

void ParticlePass::Draw(const RenderList& list, const Mat4& viewProj, RenderStats& stats) {
  if (list.particles.empty() || !program_) return;
  staging_.clear();
  alphaOrder_.clear();
  const Vec3 eye = list.view.position;
  int alphaCount = 0, additiveCount = 0;
  for (const ParticleSystem* system : list.particles)
    if (system->settings.blend == ParticleBlend::Alpha)
      alphaOrder_.emplace_back(Distance(system->WorldBounds().Center(), eye), system);
  // Blended puffs cover each other properly only far to near (by system, not per particle).
  std::sort(alphaOrder_.begin(), alphaOrder_.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  // Append order fixes the ranges: the alpha rows must all be in place before the first additive
  // one. Additive systems need no sorting, since a sum does not depend on its order.
  for (const auto& entry : alphaOrder_) alphaCount += Append(*entry.second);
  for (const ParticleSystem* system : list.particles)
    if (system->settings.blend == ParticleBlend::Additive) additiveCount += Append(*system);
  // Leaves before any GL state is touched when the listed systems hold no particles.
  if (staging_.empty()) return;

  glBindBuffer(GL_ARRAY_BUFFER, instances_.Id());
  const std::size_t bytes = staging_.size() * sizeof(float);
  // At least doubles when it grows, so a slowly rising count does not change the size every frame:
  // with 1000 bytes held and 1200 needed it becomes 2000, and 1500 later still fits.
  if (bytes > capacityBytes_) capacityBytes_ = std::max(bytes, capacityBytes_ * 2);
  // Orphaning the store lets the driver keep the last frame's copy while this one fills.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacityBytes_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), staging_.data());

  glUseProgram(program_.Id());
  glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
  // The camera's own axes in world space; quads spanned by them face the view whatever its
  // rotation.
  const Vec3 right = list.view.rotation * Vec3Right(), up = list.view.rotation * Vec3Up();
  glUniform3fv(right_, 1, glm::value_ptr(right));
  glUniform3fv(up_, 1, glm::value_ptr(up));
  glUniform3fv(cameraPos_, 1, glm::value_ptr(eye));
  const SceneLighting& l = list.lighting;
  glUniform1i(fog_, l.fog ? 1 : 0);
  glUniform3f(fogColor_, l.fogColor.r, l.fogColor.g, l.fogColor.b);
  // Keeps the end past the start when the scene gives an empty or reversed range: 50 and 50 become
  // 50 and 50.001.
  glUniform2f(fogRange_, l.fogStart, std::max(l.fogEnd, l.fogStart + 1e-3f));

  glBindVertexArray(vao_.Id());
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);  // puffs test against the world but not against each other
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  DrawRange(0, alphaCount, false, stats);
  DrawRange(alphaCount, additiveCount, true, stats);
  // Depth writes must come back on, because the mask also applies to glClear and a later depth
  // clear would otherwise do nothing.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

void ParticlePass::DrawRange(int first, int count, bool additive, RenderStats& stats) {
  if (count <= 0) return;
  // Both modes weight the source by its alpha; additive keeps the whole background, so it can only
  // brighten.
  glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  glUniform1i(additive_, additive ? 1 : 0);
  PointInstances(first);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
  ++stats.drawCalls;
  stats.triangles += 2 * count;
  stats.particles += count;
}

}  // namespace engine
