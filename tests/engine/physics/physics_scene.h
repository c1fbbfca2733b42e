// Small fixtures for physics tests: a scene stepped by a physics world, shape builders, and a
// component that writes the contact reactions it gets into a journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"

namespace engine::testing {

class PhysicsScene : public ::testing::Test {
 protected:
  PhysicsScene() : scene(Services{.physics = &world}) {
    log::SetStderrEnabled(false);
    AttachPhysics(scene, world);
  }
  ~PhysicsScene() override { log::SetStderrEnabled(true); }

  // Frames of exactly one physics step each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(Time::kFixedStep);
  }
  void Seconds(double seconds) { Steps(int(seconds / Time::kFixedStep + 0.5)); }

  GameObject& Box(const std::string& name, Vec3 position, Vec3 size,
                  GameObject* parent = nullptr) {
    GameObject& o = scene.CreateObject(name, parent);
    o.GetTransform().SetPosition(position);
    o.AddComponent<BoxCollider>().SetSize(size);
    return o;
  }
  // A static slab whose top face is at y = 0.
  GameObject& Ground(const std::string& name = "Ground", float size = 200) {
    return Box(name, Vec3(0, -0.5f, 0), Vec3(size, 1, size));
  }
  Rigidbody& Body(GameObject& o, float mass = 1) {
    auto& body = o.AddComponent<Rigidbody>();
    body.SetMass(mass);
    return body;
  }

  PhysicsWorld world;  // before the scene: it must outlive the scene's bodies
  Scene scene;
};

// Writes "<name> <reaction> <other object>" for each contact reaction, and keeps the last
// collision it was told about.
class ContactJournal : public Component {
 public:
  ContactJournal(std::vector<std::string>* journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}

  void OnCollisionEnter(const Collision& c) override {
    last = c;
    ++collisions;
    Note("hit", c.collider->Object().Name());
  }
  void OnTriggerEnter(Collider& other) override { Note("enter", other.Object().Name()); }
  void OnTriggerExit(Collider& other) override { Note("exit", other.Object().Name()); }

  Collision last;
  int collisions = 0;

 private:
  void Note(const char* what, const std::string& other) {
    journal_->push_back(name_ + " " + what + " " + other);
  }
  std::vector<std::string>* journal_;
  std::string name_;
};

}  // namespace engine::testing
