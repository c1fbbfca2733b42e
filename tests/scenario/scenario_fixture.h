// End-to-end scenarios: the real game on a fresh data folder, driven through the automation
// channel in process, with the same JSON requests a black-box client sends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "app/automation/session.h"
#include "app/runner/runtime.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"

namespace scenario {

using nlohmann::json;

class Scenario : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetStderrEnabled(false);
    dataDir_ = std::filesystem::temp_directory_path() /
               ("citydrive-scenario-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dataDir_);
    app::RuntimeOptions options;
    options.dataDir = dataDir_;
    Configure(options);
    runtime_ = std::make_unique<app::Runtime>(options);
    session_ = std::make_unique<app::AutomationSession>(*runtime_);
  }

  void TearDown() override {
    // The session was built on *runtime_, so it goes first; the folder goes last, once the runtime
    // that was given it is gone.
    session_.reset();
    runtime_.reset();
    std::filesystem::remove_all(dataDir_);
    engine::log::SetStderrEnabled(true);
  }

  // Before the game starts: a test may set the runtime up its own way (its seed, its scene).
  virtual void Configure(app::RuntimeOptions&) {}

  // Sends a request that must succeed and returns the answer.
  json Send(json request) {
    // The request is a by-value copy, so adding the id leaves the caller's object alone. Ids start
    // at 1, so the -1 used for an answer without an id can't match.
    request["id"] = ++lastId_;
    json answer = session_->Handle(request);
    EXPECT_EQ(answer.value("id", -1), lastId_);
    EXPECT_TRUE(answer.value("ok", false)) << request.dump() << " -> " << answer.dump();
    return answer;
  }
  json Call(const std::string& op, json args = json::array()) {
    return Send({{"cmd", "call"}, {"component", "canvas_handler"}, {"op", op}, {"args", args}});
  }
  void Step(double seconds) { Send({{"cmd", "step"}, {"seconds", seconds}}); }
  void Frames(int frames) { Send({{"cmd", "step"}, {"frames", frames}}); }
  // Runs one frame after the key, unlike Tap, which leaves the stepping to its caller.
  void Key(const std::string& key) {
    Send({{"cmd", "key"}, {"key", key}});
    Frames(1);
  }
  void Tap(const std::string& path) { Send({{"cmd", "tap"}, {"path", path}}); }
  json Get(const std::string& path) { return Send({{"cmd", "get"}, {"path", path}}); }
  bool Showing(const std::string& path) { return Get(path).value("showing", false); }
  std::string Text(const std::string& path) { return Get(path).value("text", "<none>"); }
  json State() { return Send({{"cmd", "state"}}); }
  bool ScreenShowing(const std::string& path) {
    // Copied, not bound by reference: the answer it comes from is a temporary that dies at the end
    // of this statement.
    const json showing = State()["showing"];
    return std::find(showing.begin(), showing.end(), path) != showing.end();
  }
  int IntSetting(const std::string& key) {
    return Send({{"cmd", "setting"}, {"key", key}, {"type", "int"}})["value"].get<int>();
  }
  // Log lines since the last call.
  std::vector<std::string> LogTexts() {
    std::vector<std::string> out;
    const json answer = Send({{"cmd", "log"}});
    for (const json& line : answer["lines"]) out.push_back(line["text"]);
    return out;
  }

  app::Runtime& Runtime() { return *runtime_; }
  // The game scene's controller, for what the channel does not show (the mission flag).
  game::canvas_handler& Controller() {
    auto* h = Runtime().GetScene().Get<game::canvas_handler>();
    EXPECT_NE(h, nullptr) << "the game scene has its controller";
    return *h;
  }

 private:
  std::filesystem::path dataDir_;
  // Declared before session_, so that default destruction, too, releases the session first.
  std::unique_ptr<app::Runtime> runtime_;
  std::unique_ptr<app::AutomationSession> session_;
  int lastId_ = 0;
};

}  // namespace scenario
