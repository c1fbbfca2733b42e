// A Runtime on the small test scene with an automation session open on it, and helpers to
// send request lines and compare answers with the fields a test cares about.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/automation/session.h"
#include "app/runner/runtime.h"
#include "engine/core/log.h"
#include "test_scene.h"

namespace app::testing {

using nlohmann::json;

// One request line and the fields its answer must have (other fields may be there too).
struct Exchange {
  const char* request;
  const char* answer;
};

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    engine::log::SetStderrEnabled(false);
    RuntimeOptions options;
    options.dataDir = dir.Path() / "data";
    options.assemble = AssembleTestScene;
    runtime = std::make_unique<Runtime>(std::move(options));
    runtime->Frame();  // starts the scene
    session = std::make_unique<AutomationSession>(*runtime);
  }
  ~SessionTest() override {
    session.reset();
    runtime.reset();
    engine::log::SetStderrEnabled(true);
  }

  json Ask(const std::string& line) {
    std::string answer = session->HandleLine(line);
    EXPECT_EQ(answer.find('\n'), std::string::npos) << "an answer is one line";
    json parsed = json::parse(answer, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << answer;
    return parsed;
  }

  void ExpectFields(const json& answer, const json& want, const std::string& request) {
    for (const auto& [key, value] : want.items())
      EXPECT_EQ(answer.value(key, json("<missing>")), value) << request << "\n  -> " << answer.dump();
  }

  void Play(std::initializer_list<Exchange> exchanges) {
    for (const Exchange& e : exchanges) ExpectFields(Ask(e.request), json::parse(e.answer), e.request);
  }

  TempDir dir;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<AutomationSession> session;
};

}  // namespace app::testing
