// Small fixtures for scene tests: a scene with an input, audio and random service, and
// a component that records its reactions into a shared journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace engine::testing {

class TestScene : public ::testing::Test {
 protected:
  TestScene() : scene(Services{nullptr, &input, &audio, nullptr, nullptr, nullptr}) {
    log::SetStderrEnabled(false);
  }
  ~TestScene() override { log::SetStderrEnabled(true); }

  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) scene.RunFrame(dt);
  }
  // Runs frames until `seconds` of unscaled time have passed.
  void Seconds(double seconds, float dt = 1.0f / 60) { Frames(int(seconds / dt + 0.5), dt); }

  Input input;
  AudioSystem audio;
  std::vector<std::string> j;  // journal of Recorder reactions; outlives the scene
  Scene scene;
};

// Writes "<name>.<reaction>" into a journal for every reaction.
class Recorder : public Component {
  ENGINE_COMPONENT(Recorder)
  Recorder(std::vector<std::string>* journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  void Ping() { Note("Ping"); }
  void Tick() { Note("Tick"); }

  void Note(const std::string& what) { journal_->push_back(name_ + "." + what); }

 private:
  std::vector<std::string>* journal_;
  std::string name_;
};

}  // namespace engine::testing
