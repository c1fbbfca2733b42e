/*
 * Turns a scene, or a few chosen objects, into OpenGL draw calls on the bound framebuffer. Draw
 * and DrawObjects fill one shared RenderList, then both run Clear, DrawMeshes and Finish on it.
 * DrawMeshes sorts item indices, uploads the world matrices in that order and draws each run of
 * equal mesh, material and mirroring with one instanced call. A position in the sorted order is
 * therefore also the position of that item's matrix in the instance buffer. Nothing is drawn until
 * Init has succeeded.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/gl/gl_util.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/picture_view.h"
#include "engine/graphics/scene_culler.h"
#include "engine/render/gpu_caches.h"
#include "engine/render/particle_pass.h"
#include "engine/render/shaders.h"

namespace engine {
namespace {

// Dead GPU copies are looked for this often (in draws), not every frame.
constexpr int kSweepEvery = 600;

// Stands in for items without a material. The static is built on first use, and the reference
// stays good for the rest of the program.
const Material& PlainMaterial() {
  static const Material plain;
  return plain;
}

// An item without a material sorts with the opaque ones.
bool Blended(const Material* m) { return m && m->blend != BlendMode::Opaque; }

// The engine's camera space has z forward (left-handed); GL's looks down -z (right-handed).
// Mirroring z between the two leaves the picture as the engine sees it, so a triangle wound
// clockwise in front of the camera is still clockwise on screen: hence GL_CW front faces.
Mat4 GlViewProjection(const ViewInfo& view) {
  const Mat4 projection = glm::perspectiveRH_NO(glm::radians(view.fieldOfView), view.aspect,
                                                view.nearPlane, view.farPlane);
  // Read from right to left: world to camera, mirror z, project. A point 5 units ahead has camera
  // z = 5, becomes -5, and leaves the projection with w = 5, in front of the viewer.
  return projection * glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * view.worldToCamera;
}

// Uniform locations of the mesh program. GL reports -1 for a uniform the linked program does not
// use, and setting location -1 is silently ignored, so a missing one needs no test.
struct MeshUniforms {
  GLint viewProj = -1, color = -1, texture = -1, unlit = -1, additive = -1, opaque = -1,
        lightDir = -1, lightColor = -1, ambient = -1, cameraPos = -1, fog = -1, fogColor = -1,
        fogRange = -1;

  // Locations belong to one linked program, so this has to run again whenever the program is
  // rebuilt.
  void Find(GLuint p) {
    viewProj = glGetUniformLocation(p, "uViewProj");
    color = glGetUniformLocation(p, "uColor");
    texture = glGetUniformLocation(p, "uTexture");
    unlit = glGetUniformLocation(p, "uUnlit");
    additive = glGetUniformLocation(p, "uAdditive");
    opaque = glGetUniformLocation(p, "uOpaque");
    lightDir = glGetUniformLocation(p, "uLightDir");
    lightColor = glGetUniformLocation(p, "uLightColor");
    ambient = glGetUniformLocation(p, "uAmbient");
    cameraPos = glGetUniformLocation(p, "uCameraPos");
    fog = glGetUniformLocation(p, "uFog");
    fogColor = glGetUniformLocation(p, "uFogColor");
    fogRange = glGetUniformLocation(p, "uFogRange");
  }
};

}  // namespace

struct Renderer::Impl {
  bool ready = false;
  bool warnedNotReady = false;
  gl::Program program;
  MeshUniforms u;
  gl::Buffer instanceBuffer;
  // Size of the instance store asked for at each upload; it grows but does not shrink.
  std::size_t instanceCapacityBytes = 0;
  // Held by pointer because the cache is constructed with the instance buffer's id, which exists
  // only once Init has made the buffer.
  std::unique_ptr<GpuMeshCache> meshes;
  GpuTextureCache textures;
  ParticlePass particles;
  SceneCuller culler;
  RenderList list;
  // Kept between frames so a frame allocates nothing once the scene has been seen.
  std::vector<std::uint32_t> order;
  // instances[i] is the world matrix of list.items[order[i]]; DrawGroup relies on the two orders
  // matching.
  std::vector<Mat4> instances;
  RenderStats stats;
  int drawsSinceSweep = 0;

  void Clear(Color color, int width, int height);
  // The list's meshes, sorted and grouped; leaves depth testing on for the particles.
  void DrawMeshes(const Mat4& viewProj);
  // Puts back the state Draw promises to leave.
  void Finish();
  void SortItems();
  void UploadInstances();
  void SetFrameUniforms(const Mat4& viewProj);
  void DrawGroup(std::size_t first, std::size_t count);
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because unique_ptr must be able to delete it.
Renderer::~Renderer() = default;

bool Renderer::Init() {
  Impl& r = *impl_;
  // Cleared first, so an Init that fails after an earlier success also stops drawing.
  r.ready = false;
  r.program = gl::Program(gl::BuildProgram("meshes", shaders::kMeshVertex, shaders::MeshFragment()));
  if (!r.program || !r.particles.Init()) {
    log::Error("render: the 3D renderer's shaders did not build; the world is not drawn");
    return false;
  }
  r.u.Find(r.program.Id());
  r.instanceBuffer = gl::MakeBuffer();
  r.meshes = std::make_unique<GpuMeshCache>(r.instanceBuffer.Id());
  r.textures.Init();
  r.ready = !gl::CheckError("render init");
  return r.ready;
}

bool Renderer::Ready() const { return impl_->ready; }

const RenderStats& Renderer::Stats() const { return impl_->stats; }

void Renderer::Draw(const Scene& scene, const Camera& camera, int width, int height) {
  Impl& r = *impl_;
  // Reset before the readiness test, so a refused Draw reports zeros rather than old counts.
  r.stats = RenderStats{};
  if (!r.ready) {
    if (!r.warnedNotReady) log::Error("render: Draw before a successful Init; nothing drawn");
    r.warnedNotReady = true;
    return;
  }
  // A window of 0 x 0 is treated as 1 x 1, which keeps the aspect division below defined.
  width = std::max(width, 1);
  height = std::max(height, 1);
  const float aspect = float(width) / float(height);
  camera.aspect_ = aspect;
  // Collect also fills the list's view, so it has to come before the matrix and the clear colour
  // are taken from it.
  r.culler.Collect(scene, camera, aspect, r.list);
  r.stats.culled = r.list.culled;

  const Mat4 viewProj = GlViewProjection(r.list.view);
  r.Clear(r.list.view.clearColor, width, height);
  r.DrawMeshes(viewProj);
  r.particles.Draw(r.list, viewProj, r.stats);
  r.Finish();

  // Only now: a reaction may change or destroy what the list points to.
  r.culler.DeliverVisibilityEvents();
  if (++r.drawsSinceSweep >= kSweepEvery) {
    r.drawsSinceSweep = 0;
    r.meshes->Sweep();
    r.textures.Sweep();
  }
}

void Renderer::DrawObjects(std::span<const GameObject* const> roots, const PictureView& view,
                           int width, int height) {
  Impl& r = *impl_;
  if (!r.ready) {
    if (!r.warnedNotReady) log::Error("render: DrawObjects before a successful Init; nothing drawn");
    r.warnedNotReady = true;
    return;
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  // The list is shared with Draw, so whatever the last frame left must go before new items are
  // added.
  r.list.Clear();
  ViewInfo& v = r.list.view;
  v.position = view.position;
  v.rotation = view.rotation;
  // The view is a rotation and a position, so its inverse is the inverse rotation plus the negated
  // position turned by it. With no rotation and the viewer at (0, 0, -5) the translation is (0, 0,
  // 5), putting the world origin 5 units ahead.
  const Quat inverse = glm::inverse(view.rotation);
  v.worldToCamera = glm::mat4_cast(inverse);
  v.worldToCamera[3] = Vec4(inverse * -view.position, 1.0f);
  // These limits keep the projection finite: a field of view of 0 or 180 degrees, a near plane at
  // 0, or a far plane equal to the near one would divide by zero. Near 0.3 with far 0.1 gives far
  // 0.301.
  v.fieldOfView = std::clamp(view.fieldOfView, 1.0f, 179.0f);
  v.nearPlane = std::max(view.nearPlane, 1e-3f);
  v.farPlane = std::max(view.farPlane, v.nearPlane + 1e-3f);
  v.aspect = float(width) / float(height);
  SceneLighting& l = r.list.lighting;
  l.hasLight = true;
  l.lightDirection = SafeNormalize(view.lightDirection);
  // A direction that normalises to zero would leave surfaces with ambient light only, so it
  // becomes straight down.
  if (l.lightDirection == Vec3(0.0f)) l.lightDirection = Vec3Down();
  l.lightColor = view.lightColor;
  l.ambient = view.ambient;
  l.fog = false;
  ForEachShownMesh(roots, [&r, &v](const MeshRenderer& renderer, const Mat4& world) {
    const Mesh* mesh = renderer.mesh.get();
    if (mesh->TriangleCount() == 0) return;
    const Vec3 centre = TransformBounds(world, mesh->LocalBounds()).Center();
    // A negative determinant means an odd number of mirrored axes: scale (-1, 1, 1) gives -1 and
    // is mirrored, while (-1, -1, 1) gives 1 and is not.
    r.list.items.push_back(DrawItem{&renderer, mesh, renderer.material.get(), world,
                                    Distance(centre, v.position), glm::determinant(Mat3(world)) < 0});
  });

  // DrawGroup adds to the stats whoever calls it, so the last Draw's counts are saved here and put
  // back at the end.
  const RenderStats kept = r.stats;
  r.Clear(view.background, width, height);
  r.DrawMeshes(GlViewProjection(v));
  r.Finish();
  r.stats = kept;
}

void Renderer::Impl::Clear(Color color, int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(color.r, color.g, color.b, color.a);
  // glClear obeys the depth mask; with writes off the old depths would survive and hide new
  // surfaces. The viewport, in contrast, does not limit the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::Impl::DrawMeshes(const Mat4& viewProj) {
  // Sorting comes first because the upload copies matrices in sorted order.
  SortItems();
  UploadInstances();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glUseProgram(program.Id());
  SetFrameUniforms(viewProj);
  const auto& items = list.items;
  // Each pass takes the longest run that matches its head. Sorted meshes A, A, B under one
  // material give the groups (0, 2) and (2, 1). Blended items share a call only when the distance
  // order happens to put equals side by side.
  for (std::size_t i = 0; i < order.size();) {
    const DrawItem& head = items[order[i]];
    std::size_t j = i + 1;
    while (j < order.size() && items[order[j]].mesh == head.mesh &&
           items[order[j]].material == head.material && items[order[j]].mirrored == head.mirrored)
      ++j;
    DrawGroup(i, j - i);
    i = j;
  }
}

void Renderer::Impl::Finish() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // Counter-clockwise is GL's own default, so later passes need not know of the engine's winding.
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  glUseProgram(0);
  gl::CheckError("render draw");
}

// Opaque first, grouped by material then mesh so copies sit together; blended ones after,
// far to near, so what is behind is already drawn when they cover it.
void Renderer::Impl::SortItems() {
  const auto& items = list.items;
  order.resize(items.size());
  std::iota(order.begin(), order.end(), 0u);
  // For example, a wall and two panes at distances 3 and 8 come out as wall, pane at 8, pane at 3.
  std::sort(order.begin(), order.end(), [&items](std::uint32_t ia, std::uint32_t ib) {
    const DrawItem& a = items[ia];
    const DrawItem& b = items[ib];
    const bool blendA = Blended(a.material), blendB = Blended(b.material);
    if (blendA != blendB) return !blendA;
    if (blendA) {
      if (a.distance != b.distance) return a.distance > b.distance;
    } else {
      // std::less orders unrelated pointers consistently, which the plain < operator does not
      // promise.
      if (a.material != b.material) return std::less<const Material*>()(a.material, b.material);
      if (a.mesh != b.mesh) return std::less<const Mesh*>()(a.mesh, b.mesh);
      if (a.mirrored != b.mirrored) return b.mirrored;
    }
    // std::sort may swap equal items, so ties fall back to list order and the result does not
    // flicker between frames with the same list.
    return ia < ib;
  });
}

void Renderer::Impl::UploadInstances() {
  instances.resize(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) instances[i] = list.items[order[i]].world;
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Id());
  const std::size_t bytes = instances.size() * sizeof(Mat4);
  if (bytes == 0) return;
  // At least doubling keeps reallocation sizes rare: with room for 10 matrices (640 bytes), 11
  // need 704 and the store grows to 1280.
  if (bytes > instanceCapacityBytes) instanceCapacityBytes = std::max(bytes, instanceCapacityBytes * 2);
  // Orphaning the store lets the driver keep the last frame's copy while this one fills.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacityBytes), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances.data());
}

// The mesh program must already be in use, since glUniform calls act on the current program.
void Renderer::Impl::SetFrameUniforms(const Mat4& viewProj) {
  const SceneLighting& l = list.lighting;
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(u.texture, 0);
  glUniform3fv(u.lightDir, 1, glm::value_ptr(l.lightDirection));
  // Without a light the colour is black, which leaves ambient light alone.
  const Vec3 light = l.hasLight ? Vec3(l.lightColor) : Vec3(0.0f);
  glUniform3fv(u.lightColor, 1, glm::value_ptr(light));
  glUniform3f(u.ambient, l.ambient.r, l.ambient.g, l.ambient.b);
  glUniform3fv(u.cameraPos, 1, glm::value_ptr(list.view.position));
  glUniform1i(u.fog, l.fog ? 1 : 0);
  glUniform3f(u.fogColor, l.fogColor.r, l.fogColor.g, l.fogColor.b);
  // The shader divides by end minus start, so the end is kept above the start: 10 and 10 become 10
  // and 10.001.
  glUniform2f(u.fogRange, l.fogStart, std::max(l.fogEnd, l.fogStart + 1e-3f));
}

// Draws `count` copies starting at sorted position `first`. Mesh, material and mirroring are read
// from the first item alone, so the caller must pass a run that agrees on all three.
void Renderer::Impl::DrawGroup(std::size_t first, std::size_t count) {
  const DrawItem& item = list.items[order[first]];
  const GpuMesh& gpu = meshes->Get(item.renderer->mesh);
  if (gpu.indexCount == 0) return;
  const Material& m = item.material ? *item.material : PlainMaterial();

  glUniform4fv(u.color, 1, glm::value_ptr(m.color));
  glUniform1i(u.unlit, m.unlit ? 1 : 0);
  glUniform1i(u.additive, m.blend == BlendMode::Additive ? 1 : 0);
  glUniform1i(u.opaque, m.blend == BlendMode::Opaque ? 1 : 0);
  if (m.blend == BlendMode::Opaque) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  } else {
    glEnable(GL_BLEND);
    // Alpha gathers coverage, so a picture over a transparent background composites right.
    glBlendFuncSeparate(GL_SRC_ALPHA, m.blend == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA,
                        GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still tested against depth but do not write it, so they cannot hide
    // other blended surfaces drawn later.
    glDepthMask(GL_FALSE);
  }
  if (m.doubleSided) glDisable(GL_CULL_FACE);
  else glEnable(GL_CULL_FACE);
  // A mirrored copy shows its fronts wound the other way round.
  glFrontFace(item.mirrored ? GL_CCW : GL_CW);

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures.Get(m.texture));
  // Wrapping is stored in the texture object, not the material, so it is set at each draw in case
  // two materials share a texture but wrap it differently.
  const GLint wrap = m.repeatTexture ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

  glBindVertexArray(gpu.vao.Id());
  // Attribute pointers remember the buffer bound when they are set, so this must precede
  // PointInstances. GL 3.3 draws have no base instance; the group's start goes in through the
  // pointers instead.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Id());
  GpuMeshCache::PointInstances(first);
  glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
  ++stats.drawCalls;
  // 36 indices drawn as 10 copies count as 120 triangles.
  stats.triangles += int(gpu.indexCount / 3) * int(count);
  stats.objects += int(count);
}

}  // namespace engine
