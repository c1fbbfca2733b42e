// The real game scene on headless services: an in-memory settings store, the advert stand-in
// (answering loads at once unless a test says otherwise) and app services that record opened
// links instead of launching a browser.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/game_config.h"
#include "content/game_scene.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/platform/ad_sdk_standin.h"
#include "engine/platform/app_services.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/widgets.h"
#include "game/canvas_handler.h"

namespace game::testing {

class GameFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60;

  GameFixture() { engine::log::SetStderrEnabled(false); }
  ~GameFixture() override { engine::log::SetStderrEnabled(true); }

  // Builds the scene and runs its first frame (the main menu). Settings written before this
  // are what the game finds at start.
  void StartGame(engine::ads::StandInAdSdk::FillMode mode =
                     engine::ads::StandInAdSdk::FillMode::Instant) {
    ads.SetFillMode(mode);
    scene = std::make_unique<engine::Scene>(
        engine::Services{settings.get(), &input, &audio, &app, &ads, &random});
    content::AssembleGameScene(*scene, content::DefaultGameConfig());
    Frame();
    h = scene->Get<canvas_handler>();
    ASSERT_NE(h, nullptr);
  }

  void TearDown() override { scene.reset(); }

  void Frame() {
    ads.Update(kFrame);
    scene->RunFrame(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Seconds(double s) { Frames(int(s / kFrame + 0.5)); }
  void PressKey(engine::Key key) {
    input.QueueKeyPress(key);
    Frame();
  }

  engine::GameObject& Object(const std::string& path) {
    engine::GameObject* o = scene->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  bool Showing(const std::string& path) {
    engine::GameObject* o = scene->Find(path);
    return o && o->Showing();
  }
  std::string Text(const std::string& path) {
    auto* t = Object(path).GetComponent<engine::ui::Text>();
    return t ? t->GetText() : "<no text>";
  }
  bool Tap(const std::string& path) {
    auto* b = Object(path).GetComponent<engine::ui::Button>();
    return b && b->Tap();
  }
  float TimeScale() const { return scene->TimeScale(); }
  int ClicksHeard() const {
    int n = 0;
    for (const auto& s : audio.History()) n += s.clip == "btn_click";
    return n;
  }

  std::unique_ptr<engine::SettingsStore> settings = engine::SettingsStore::InMemory();
  engine::Input input;
  engine::AudioSystem audio;
  engine::HeadlessAppServices app{"/tmp/citydrive-test"};
  engine::ads::StandInAdSdk ads;
  engine::Random random;
  engine::CaptureLog log;
  std::unique_ptr<engine::Scene> scene;
  canvas_handler* h = nullptr;
};

}  // namespace game::testing
