// A bare scene for graphics tests, frames at 60 Hz, and a component that notes the visibility
// reactions of its object.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine::testing {

class GraphicsScene : public ::testing::Test {
 protected:
  GraphicsScene() { log::SetStderrEnabled(false); }
  ~GraphicsScene() override { log::SetStderrEnabled(true); }

  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) scene.RunFrame(dt);
  }

  Camera& MakeCamera(Vec3 position, Vec3 euler = Vec3(0.0f), std::string name = "Camera") {
    GameObject& o = scene.CreateObject(std::move(name));
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetEulerAngles(euler);
    return o.AddComponent<Camera>();
  }

  // A 1 m box at position, on a layer.
  GameObject& MakeBox(std::string name, Vec3 position, int layer = 0, GameObject* parent = nullptr) {
    GameObject& o = scene.CreateObject(std::move(name), parent);
    o.SetLayer(layer);
    o.GetTransform().SetPosition(position);
    o.AddComponent<MeshRenderer>(box, nullptr);
    return o;
  }

  std::shared_ptr<const Mesh> box = std::make_shared<Mesh>(MeshBuilder::Box(Vec3(1.0f)));
  Scene scene;
};

// No operations of its own, so it needs no registration and any test binary can use it.
class VisibilityJournal : public Component {
 public:
  explicit VisibilityJournal(std::vector<std::string>* journal) : journal_(journal) {}
  void OnBecameVisible() override { journal_->push_back(Object().Name() + " visible"); }
  void OnBecameInvisible() override { journal_->push_back(Object().Name() + " invisible"); }

 private:
  std::vector<std::string>* journal_;
};

}  // namespace engine::testing
