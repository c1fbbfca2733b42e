// A scene holding one ad manager on the recording SDK and an in-memory settings store, with a
// reward target that writes down what it was paid for.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "engine/core/log.h"
#include "engine/platform/ad_sdk_fake.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"

namespace ads::testing {

using Calls = std::vector<std::string>;

class RecordingTarget : public RewardTarget {
 public:
  void RewardForCar() override { calls.push_back("RewardForCar"); }
  void RewardedFuel() override { calls.push_back("RewardedFuel"); }
  std::vector<std::string> calls;
};

// Authored ids in the vendor's formats (publisher~app, publisher/unit), and the test ids.
inline void ConfigureIds(AdmobManager& m) {
  m.ANDROID_AppId = "1111~2222";
  m.ANDROID_BannerId = "1111/banner";
  m.ANDROID_InterstitialId = "1111/interstitial";
  m.ANDROID_RewardedId_ForFuel = "1111/fuel";
  m.ANDROID_RewardedId_ForCar = "1111/car";
  m.bannerAdPosition = engine::ads::AdPosition::Bottom;
  m.testIds = {"0000~test", "0000/test-banner", "0000/test-interstitial", "0000/test-rewarded"};
}

class AdsFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60;

  AdsFixture() {
    engine::log::SetStderrEnabled(false);
    MakeScene(&sdk);
  }
  ~AdsFixture() override {
    scene.reset();
    engine::log::SetStderrEnabled(true);
  }

  void MakeScene(engine::ads::AdSdk* ads) {
    scene.reset();
    scene = std::make_unique<engine::Scene>(
        engine::Services{settings.get(), nullptr, nullptr, nullptr, ads, nullptr});
  }

  // Adds a manager object the way the scene assembly does (authored values set before it
  // wakes) without running a frame.
  AdmobManager& AddManager(const std::string& name,
                           const std::function<void(AdmobManager&)>& configure = {}) {
    scene->BeginLoad();
    auto& m = scene->CreateObject(name).AddComponent<AdmobManager>();
    ConfigureIds(m);
    m.rewardTarget = &target;
    if (configure) configure(m);
    scene->EndLoad();
    return m;
  }

  // One manager, started by the first frame; the SDK's record is cleared unless asked not to.
  AdmobManager& StartManager(const std::function<void(AdmobManager&)>& configure = {},
                             bool keepStartCalls = false) {
    AdmobManager& m = AddManager("AdmobManager", configure);
    scene->RunFrame(kFrame);
    if (!keepStartCalls) sdk.ClearCalls();
    return m;
  }

  std::unique_ptr<engine::SettingsStore> settings = engine::SettingsStore::InMemory();
  engine::ads::FakeAdSdk sdk;
  RecordingTarget target;
  engine::CaptureLog log;
  std::unique_ptr<engine::Scene> scene;  // last: it goes before what its services point to
};

}  // namespace ads::testing
