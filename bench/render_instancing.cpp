// What the 3D renderer costs for many copies of one mesh: the draw calls (a counter, which
// instancing keeps at one per mesh and material however many copies there are) and the frame
// time, drawn offscreen (SDL's offscreen video driver: EGL with the software renderer, no
// display needed). The distinct-meshes case is the same scene without sharing, for contrast.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/gl/gl.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/render_settings.h"
#include "engine/desktop/offscreen_gl.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;


// A grid of small low-poly boxes filling the view, lit by a sun, in fog.
engine::Camera& BuildScene(engine::Scene& scene, int copies, bool shareMesh) {
  using namespace engine;
  GameObject& eye = scene.CreateObject("Main Camera");
  eye.GetTransform().SetPosition(Vec3(0, 12, -30));
  eye.GetTransform().SetEulerAngles(Vec3(20, 0, 0));
  Camera& camera = eye.AddComponent<Camera>();
  GameObject& sun = scene.CreateObject("Sun");
  sun.GetTransform().SetEulerAngles(Vec3(50, 30, 0));
  sun.AddComponent<Light>();
  scene.CreateObject("Settings").AddComponent<RenderSettings>().fog = true;

  auto shared = std::make_shared<Mesh>(MeshBuilder::Box(Vec3(0.8f), Rgb(0.7f, 0.6f, 0.5f)));
  auto material = MakeMaterial(White());
  const int side = 40;
  for (int i = 0; i < copies; ++i) {
    GameObject& o = scene.CreateObject("Copy");
    o.GetTransform().SetPosition(Vec3(float(i % side) - side / 2, 0, float(i / side) * 1.5f));
    auto mesh = shareMesh ? shared : std::make_shared<Mesh>(*shared);
    o.AddComponent<MeshRenderer>(mesh, material);
  }
  return camera;
}

void DrawCopies(benchmark::State& state, bool shareMesh) {
  engine::log::SetStderrEnabled(false);
  engine::OffscreenGl gl(kWidth, kHeight);  // outlives the renderer's GL objects
  if (!gl.Ok()) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  engine::Renderer renderer;
  if (!renderer.Init()) {
    state.SkipWithError("renderer did not start");
    return;
  }
  engine::Scene scene;
  engine::Camera& camera = BuildScene(scene, int(state.range(0)), shareMesh);
  for (int i = 0; i < 3; ++i) renderer.Draw(scene, camera, kWidth, kHeight);  // uploads done
  glFinish();
  for (auto _ : state) {
    renderer.Draw(scene, camera, kWidth, kHeight);
    glFinish();  // the frame is only done when the GPU (here the CPU rasteriser) is
  }
  const engine::RenderStats& stats = renderer.Stats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["objects"] = stats.objects;
  state.counters["triangles"] = stats.triangles;
  engine::log::SetStderrEnabled(true);
}

void BM_InstancedCopies(benchmark::State& state) { DrawCopies(state, true); }
void BM_DistinctMeshes(benchmark::State& state) { DrawCopies(state, false); }

BENCHMARK(BM_InstancedCopies)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctMeshes)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
