// Runtime: the one place that wires a running game together: the settings store in the data
// folder, input, audio, the random source, the app services, the advert stand-in, and the scene
// built on them. The headless runner, the automation channel, tests and benchmarks all drive the
// game through it, so they all see the same wiring.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

#include "engine/platform/ad_sdk_standin.h"
#include "engine/scene/services.h"

namespace engine {
class AudioSystem;
class AppServices;
class Input;
class PhysicsWorld;
class Random;
class Scene;
class SettingsStore;
namespace net {
class WebService;
}
}  // namespace engine

namespace app {

struct RuntimeOptions {
  std::uint32_t seed = 1;
  std::filesystem::path dataDir;  // empty: engine::DefaultDataFolder()
  // Downloads (banner pictures). Empty: engine::DefaultCacheFolder() when dataDir is empty too,
  // else "cache" inside dataDir, so a data folder of its own keeps its downloads with it.
  std::filesystem::path cacheDir;
  float frameTime = 1.f / 60;     // seconds per frame; must be positive
  bool headless = true;
  // Builds the scene inside its services; empty: the game scene from the shipped data.
  std::function<void(engine::Scene&)> assemble;
  engine::ads::StandInAdSdk::Config ads;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  // Same as Shutdown.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // One frame at the fixed frame time: the advert network's and the web's answers first, so
  // the game reacts to them in the same frame, then the scene.
  void Frame();
  // One frame of the given length (the desktop window runs at the display's pace).
  void Frame(float seconds);

  // Destroys the scene (its teardown reactions may still write settings), then flushes and
  // closes the settings store. Idempotent; nothing but the accessors of the services that
  // outlive the scene (input, audio, ads, app) may be used afterwards.
  void Shutdown();
  bool IsShutDown() const { return scene_ == nullptr; }

  // The game asked to stop (AppServices::Quit, e.g. the quit dialog's yes button).
  bool QuitRequested() const;

  float FrameTime() const { return options_.frameTime; }
  // Size of the drawn window in pixels, when there is one (the desktop front end sets it each
  // frame); the automation channel answers widget rectangles only then.
  std::optional<engine::Vec2> ScreenSize() const { return screenSize_; }
  void SetScreenSize(std::optional<engine::Vec2> size) { screenSize_ = size; }
  // Whether the window holds the mouse pointer (relative mode), when there is a window (the
  // desktop front end sets it each frame); the automation channel's state answers it then.
  std::optional<bool> PointerCaptured() const { return pointerCaptured_; }
  void SetPointerCaptured(std::optional<bool> captured) { pointerCaptured_ = captured; }
  // Draws the current state offscreen (RGBA8 rows top to bottom, empty on failure). Set by the
  // window while it exists; absent in a headless run.
  using Snapshotter = std::function<std::string(int width, int height)>;
  void SetSnapshotter(Snapshotter snapshotter) { snapshotter_ = std::move(snapshotter); }
  const Snapshotter& GetSnapshotter() const { return snapshotter_; }
  const RuntimeOptions& Options() const { return options_; }
  const std::filesystem::path& DataDir() const { return dataDir_; }
  const std::filesystem::path& CacheDir() const { return cacheDir_; }

  engine::Scene& GetScene();
  engine::Services& GetServices() { return services_; }
  engine::SettingsStore& Settings();
  engine::ads::StandInAdSdk& Ads() { return *ads_; }
  engine::AppServices& App() { return *app_; }
  // Links the game opened, in a headless run (a window run hands them to the desktop instead).
  std::vector<std::string> OpenedUrls() const;
  engine::Input& GetInput() { return *input_; }
  engine::AudioSystem& Audio() { return *audio_; }
  engine::net::WebService& Web() { return *web_; }

 private:
  RuntimeOptions options_;
  std::filesystem::path dataDir_;
  std::filesystem::path cacheDir_;
  // Declared in the order they are made; the scene goes first on the way out.
  std::unique_ptr<engine::SettingsStore> settings_;
  std::unique_ptr<engine::Input> input_;
  std::unique_ptr<engine::AudioSystem> audio_;
  std::unique_ptr<engine::Random> random_;
  std::unique_ptr<engine::AppServices> app_;
  std::unique_ptr<engine::ads::StandInAdSdk> ads_;
  std::unique_ptr<engine::net::WebService> web_;
  std::unique_ptr<engine::PhysicsWorld> physics_;  // outlives the scene that uses it
  engine::Services services_;
  std::unique_ptr<engine::Scene> scene_;
  std::optional<engine::Vec2> screenSize_;
  std::optional<bool> pointerCaptured_;
  Snapshotter snapshotter_;
};

}  // namespace app
