#include "app/runner/runtime.h"

#include <cassert>
#include <chrono>
#include <cmath>
#include <system_error>

#include "content/game_config.h"
#include "content/game_scene.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/net/curl_web_service.h"
#include "engine/platform/app_services.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"

namespace app {

namespace {

constexpr std::chrono::milliseconds kSettingsFlushDelay{200};

void AssembleTheGame(engine::Scene& scene) {
  content::AssembleGameScene(scene, content::LoadGameConfig(content::DataFolder() / "game.json"));
}

}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)),
      dataDir_(options_.dataDir.empty() ? engine::DefaultDataFolder() : options_.dataDir),
      cacheDir_(!options_.cacheDir.empty()  ? options_.cacheDir
                : options_.dataDir.empty() ? engine::DefaultCacheFolder()
                                           : options_.dataDir / "cache") {
  assert(options_.frameTime > 0 && std::isfinite(options_.frameTime) &&
         "frame time must be a positive number of seconds (the command line checks it)");

  // The folder is only named by the platform; the first writer creates it. A failure here is not
  // fatal: the store then says in the log that it keeps the settings in memory.
  std::error_code ec;
  std::filesystem::create_directories(dataDir_, ec);
  if (ec) engine::log::Error("runtime: cannot create data folder " + dataDir_.string() + ": " + ec.message());

  settings_ = engine::SettingsStore::Open({dataDir_ / "settings.db", kSettingsFlushDelay});
  input_ = std::make_unique<engine::Input>();
  audio_ = std::make_unique<engine::AudioSystem>();
  random_ = std::make_unique<engine::Random>(options_.seed);
  // A window run opens store links in the desktop's browser; headless runs only record them.
  if (options_.headless) {
    app_ = std::make_unique<engine::HeadlessAppServices>(dataDir_);
  } else {
    app_ = std::make_unique<engine::DesktopAppServices>(dataDir_);
  }
  app_->SetCacheFolder(cacheDir_);
  ads_ = std::make_unique<engine::ads::StandInAdSdk>(options_.ads);
  // Like its store links, a headless run's web requests stay on this machine.
  web_ = std::make_unique<engine::net::CurlWebService>(
      engine::net::CurlWebService::Config{.localOnly = options_.headless});

  services_.settings = settings_.get();
  services_.input = input_.get();
  services_.audio = audio_.get();
  services_.app = app_.get();
  services_.ads = ads_.get();
  services_.random = random_.get();
  physics_ = std::make_unique<engine::PhysicsWorld>();
  services_.physics = physics_.get();
  services_.web = web_.get();

  scene_ = std::make_unique<engine::Scene>(services_);
  engine::AttachPhysics(*scene_, *physics_);
  if (options_.assemble)
    options_.assemble(*scene_);
  else
    AssembleTheGame(*scene_);
}

Runtime::~Runtime() { Shutdown(); }

void Runtime::Frame() { Frame(options_.frameTime); }

void Runtime::Frame(float seconds) {
  assert(scene_ && "Frame after Shutdown");
  ads_->Update(seconds);
  web_->Poll();
  scene_->RunFrame(seconds);
}

void Runtime::Shutdown() {
  if (!scene_) return;
  scene_.reset();
  services_ = {};
  if (settings_) {
    settings_->Flush();
    settings_.reset();  // stops the writer and closes the database
  }
}

bool Runtime::QuitRequested() const { return app_->QuitRequested(); }

std::vector<std::string> Runtime::OpenedUrls() const {
  if (auto* headless = dynamic_cast<const engine::HeadlessAppServices*>(app_.get()))
    return headless->OpenedUrls();
  return {};
}

engine::Scene& Runtime::GetScene() {
  assert(scene_ && "the scene is gone after Shutdown");
  return *scene_;
}

engine::SettingsStore& Runtime::Settings() {
  assert(settings_ && "the settings store is closed after Shutdown");
  return *settings_;
}

}  // namespace app
