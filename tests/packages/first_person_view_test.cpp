// What the walking character's own camera draws: looking down from inside the head it sees the
// street, never a part of its own body cut open by the near plane.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/scene_culler.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "packages/first_person_controller.h"

namespace packages {
namespace {

TEST(FirstPersonViewTest, LookingDownTheCameraDrawsTheGroundButNotTheCharactersBody) {
  engine::log::SetStderrEnabled(false);
  engine::Input input;
  engine::Scene scene(engine::Services{.input = &input});
  engine::GameObject& ground = scene.CreateObject("Ground");
  ground.AddComponent<engine::MeshRenderer>(
      std::make_shared<const engine::Mesh>(engine::MeshBuilder::Box({20, 0.2f, 20}, engine::White())),
      nullptr);
  ground.GetTransform().SetPosition({0, -0.1f, 0});

  engine::GameObject& character = scene.CreateObject("Walker");
  character.AddComponent<FirstPersonController>();
  // A shirt whose top is 0.15 m under the eye and a head round it, as the game's character has.
  engine::GameObject& body = scene.CreateObject("Model", &character);
  body.AddComponent<engine::MeshRenderer>(
      std::make_shared<const engine::Mesh>(engine::MeshBuilder::Box({0.5f, 0.7f, 0.3f}, engine::White())),
      nullptr);
  body.GetTransform().SetLocalPosition({0, 1.2f, 0});
  engine::GameObject& eye = scene.CreateObject("FirstPersonCamera", &character);
  eye.GetTransform().SetLocalPosition({0, 1.7f, 0});
  eye.GetTransform().SetLocalEulerAngles({60, 0, 0});
  auto& camera = eye.AddComponent<engine::Camera>();
  camera.nearClipPlane = 0.2f;
  scene.RunFrame(1.0f / 60);

  engine::SceneCuller culler;
  engine::RenderList list;
  culler.Collect(scene, camera, 16.0f / 9, list);
  bool groundDrawn = false;
  for (const engine::DrawItem& item : list.items) {
    EXPECT_NE(&item.renderer->Object(), &body) << "the character's own body";
    groundDrawn = groundDrawn || &item.renderer->Object() == &ground;
  }
  EXPECT_TRUE(groundDrawn);
  engine::log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace packages
