#include "app/runner/desktop_runner.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/automation/session.h"
#include "app/automation/socket_server.h"
#include "app/runner/garage_pictures.h"
#include "app/runner/pointer_capture.h"
#include "app/runner/runtime.h"
#include "content/controls_menu.h"
#include "content/drawings/game_drawings.h"
#include "content/game_config.h"
#include "engine/audio/audio.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/desktop/devices.h"
#include "engine/desktop/focus_pause.h"
#include "engine/desktop/frame_clock.h"
#include "engine/desktop/offscreen_target.h"
#include "engine/desktop/window.h"
#include "engine/gl/gl.h"
#include "engine/graphics/camera.h"
#include "engine/platform/app_services.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/sound/openal_backend.h"
#include "engine/uidraw/ad_overlay_standin.h"
#include "engine/uidraw/ui_renderer.h"
#include "engine/ui/widgets.h"

namespace app {

namespace {

// The controller's own pause, called by name the way its pause button calls it.
const engine::FocusPause kFocusPause{"Canvas/GamePlay", "canvas_handler", "Pause_Resume"};

// Without vsync (Xvfb, some drivers) the loop would spin as fast as it can; this caps it.
constexpr double kUnsyncedFrame = 1.0 / 60;

std::vector<engine::KeyBinding> ToKeyBindings(const std::vector<content::BoundKeys>& bound) {
  std::vector<engine::KeyBinding> out;
  out.reserve(bound.size());
  for (const content::BoundKeys& b : bound) out.push_back({b.gameKey, {b.primary, b.secondary}});
  return out;
}

}  // namespace

// Declared in the order they are made: GL users after the window, so they go first.
struct DesktopRunner::Parts {
  std::unique_ptr<engine::Window> window;
  engine::Renderer renderer;
  engine::ui::UiRenderer ui;
  std::unique_ptr<engine::OpenAlBackend> sound;
  std::unique_ptr<engine::Devices> devices;
  std::unique_ptr<SocketServer> server;
  std::unique_ptr<AutomationSession> session;
  engine::FrameClock clock;
  engine::FrameAverage average;
  engine::Ref<content::ControlsMenu> controls;
  std::uint64_t bindingsRevision = 0;
};

DesktopRunner::DesktopRunner(Runtime& runtime, const DesktopOptions& options)
    : runtime_(runtime), options_(options), parts_(std::make_unique<Parts>()) {}

std::unique_ptr<DesktopRunner> DesktopRunner::Open(Runtime& runtime, const DesktopOptions& options,
                                                   std::string* error) {
  std::unique_ptr<DesktopRunner> runner(new DesktopRunner(runtime, options));
  Parts& p = *runner->parts_;
  engine::WindowOptions windowOptions;
  windowOptions.title = "City Drive";
  windowOptions.width = options.width;
  windowOptions.height = options.height;
  windowOptions.vsync = options.vsync;
  windowOptions.hidden = options.hidden;
  p.window = engine::Window::Open(windowOptions, error);
  if (!p.window) return nullptr;
  // A renderer that cannot build its shaders logs why and draws what it still can: the game
  // stays playable by its UI, so neither failure closes the window.
  p.renderer.Init();
  p.ui.Init(content::DataFolder() / "fonts");
  content::AddGameDrawings(p.ui);
  // Before the first frame, so the garage never shows the stand-in drawings.
  RenderGaragePictures(runtime.GetScene(), p.renderer, p.ui);

  if (options.automationPort) {
    std::string why;
    p.server = SocketServer::Listen(*options.automationPort, &why);
    if (!p.server) {
      if (error) *error = "cannot serve automation on port " + std::to_string(*options.automationPort) + ": " + why;
      return nullptr;
    }
    p.session = std::make_unique<AutomationSession>(runtime, options.stopRequested);
    // Scripts that asked for any free port (0) read the one they got here.
    engine::log::Info("automation: serving on 127.0.0.1:" + std::to_string(p.server->Port()));
  }

  // No sound device is no reason to stop: the game carries on silently.
  if (options.sound) p.sound = engine::OpenAlBackend::Create();
  if (p.sound) runtime.Audio().SetBackend(p.sound.get());

  p.devices = std::make_unique<engine::Devices>(runtime.GetInput());
  p.devices->Pads().OpenAttached();
  DesktopRunner* self = runner.get();
  p.devices->SetKeyCapture([self](engine::Key key) {
    content::ControlsMenu* controls = self->parts_->controls.Get();
    return controls && controls->IsOpen() && controls->TakeKey(std::string(engine::KeyName(key)));
  });
  p.devices->SetPointerCapture([self](engine::Vec2 point, bool down) {
    engine::ads::StandInAdSdk& ads = self->runtime_.Ads();
    if (!ads.ShowingInterstitial() && !ads.ShowingRewardedVideo()) return false;
    // A full-screen advert takes every press; a release on its close button closes it.
    const engine::Vec2 size = self->parts_->window->DrawableSize();
    if (!down && engine::ui::AdCloseButtonRect(size).Contains(point)) ads.CloseShownAdvert();
    return true;
  });
  p.controls = runtime.GetScene().FindFirst<content::ControlsMenu>(true);
  // A keyboard is at hand: the pause screen names its keys.
  if (p.controls) p.controls->ShowKeyHints();
  p.devices->SetBindings(ToKeyBindings(content::LoadBindings(runtime.Settings())));
  if (p.controls) p.bindingsRevision = p.controls->Revision();
  runtime.SetScreenSize(p.window->DrawableSize());
  runtime.SetSnapshotter([self](int width, int height) { return self->DrawOffscreen(width, height); });
  return runner;
}

DesktopRunner::~DesktopRunner() {
  runtime_.SetScreenSize(std::nullopt);
  runtime_.SetPointerCaptured(std::nullopt);
  runtime_.SetSnapshotter(nullptr);
  // The audio system outlives the runner; it must not keep a device that is going away.
  if (runtime_.Audio().Backend() == parts_->sound.get()) runtime_.Audio().SetBackend(nullptr);
}

int DesktopRunner::Run() {
  Parts& p = *parts_;
  double elapsed = 0;
  long long frames = 0;
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  p.clock = engine::FrameClock();  // the first frame is not charged for setting up the window
  while (!runtime_.IsShutDown()) {
    if (options_.stopRequested && options_.stopRequested()) break;
    if (options_.frames && frames >= *options_.frames) break;
    if (options_.seconds && elapsed >= *options_.seconds) break;
    if (!PollEvents()) break;
    if (p.server) {
      p.server->Poll(*p.session);
      if (p.session->Finished()) break;  // "quit" shut the runtime down
    }
    if (runtime_.QuitRequested()) break;
    const float dt = p.clock.Tick();
    elapsed += dt;
    ++frames;
    Frame(dt);
    if (runtime_.QuitRequested()) break;
    // Only a swap that waits for the display paces the loop.
    if (!p.window->VsyncOn() || !swapped_) {
      next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kUnsyncedFrame));
      const auto now = Clock::now();
      if (next > now)
        std::this_thread::sleep_until(next);
      else
        next = now;
    }
  }
  // The scene's teardown may still play sounds and write settings: the device and the store
  // are both still there.
  runtime_.Shutdown();
  return 0;
}

bool DesktopRunner::PollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (!HandleEvent(event)) closeRequested_ = true;
  return !closeRequested_;
}

bool DesktopRunner::HandleEvent(const SDL_Event& event) {
  Parts& p = *parts_;
  switch (engine::WindowCommandFor(event)) {
    case engine::WindowCommand::ToggleFullscreen:
      p.window->ToggleFullscreen();
      return true;
    case engine::WindowCommand::ToggleStatistics:
      statistics_ = !statistics_;
      return true;
    case engine::WindowCommand::None:
      break;
  }
  if (event.type == SDL_QUIT) return false;
  if (event.type == SDL_WINDOWEVENT) {
    if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      // The releases of what is held now will go to another window.
      p.devices->ReleaseAll();
      if (options_.pauseOnFocusLoss && !runtime_.IsShutDown())
        engine::PauseOnFocusLoss(runtime_.GetScene(), kFocusPause);
    }
    return true;
  }
  p.devices->SetViewport(p.window->DrawableSize(), p.window->PixelScale());
  p.devices->Handle(event, runtime_.IsShutDown() ? nullptr : &runtime_.GetScene());
  return true;
}

void DesktopRunner::ApplyBindingsWhenChanged() {
  Parts& p = *parts_;
  content::ControlsMenu* controls = p.controls.Get();
  if (!controls || controls->Revision() == p.bindingsRevision) return;
  p.bindingsRevision = controls->Revision();
  p.devices->SetBindings(ToKeyBindings(content::LoadBindings(runtime_.Settings())));
}

void DesktopRunner::ShowTouchControlsOnceTouched() {
  const bool touched = parts_->devices->TouchSeen();
  for (const auto& root : runtime_.GetScene().Roots())
    if (auto* canvas = root->GetComponent<engine::ui::Canvas>()) canvas->touchControls = touched;
}

void DesktopRunner::FollowPointerCapture() {
  Parts& p = *parts_;
  const engine::ads::StandInAdSdk& ads = runtime_.Ads();
  const bool look = !ads.ShowingInterstitial() && !ads.ShowingRewardedVideo() &&
                    WantsPointerCapture(runtime_.GetScene());
  if (look != p.devices->MouseLook()) {
    p.devices->SetMouseLook(look);
    p.window->SetPointerCaptured(look);
  }
  runtime_.SetPointerCaptured(p.window->PointerCaptured());
}

void DesktopRunner::FollowListener() {
  const engine::Camera* camera = engine::Camera::Main(runtime_.GetScene());
  if (!camera) return;
  const engine::Transform& t = camera->GetTransform();
  runtime_.Audio().SetListener(t.Position(), t.Forward(), t.Up());
}

void DesktopRunner::Frame(float seconds) {
  if (runtime_.IsShutDown()) return;
  Parts& p = *parts_;
  p.average.Add(seconds);
  ApplyBindingsWhenChanged();
  ShowTouchControlsOnceTouched();
  p.devices->UpdateAxes();
  const engine::Vec2 size = p.window->DrawableSize();
  runtime_.SetScreenSize(size);
  runtime_.Frame(seconds);
  if (runtime_.IsShutDown()) return;
  FollowListener();
  FollowPointerCapture();
  p.window->SetKeepAwake(runtime_.App().ScreenNeverSleeps());
  // A minimised window has nothing to draw into.
  swapped_ = size.x >= 1 && size.y >= 1;
  if (!swapped_) return;
  engine::OffscreenTarget::Unbind();
  Draw(int(size.x), int(size.y));
  p.window->Swap();
}

void DesktopRunner::Draw(int width, int height) {
  Parts& p = *parts_;
  const engine::Vec2 size{float(width), float(height)};
  glViewport(0, 0, width, height);
  const engine::Scene& scene = runtime_.GetScene();
  if (const engine::Camera* camera = engine::Camera::Main(scene)) {
    p.renderer.Draw(scene, *camera, width, height);
  } else {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  p.ui.Draw(scene, size, p.devices->Pointer(), p.devices->PointerDown());
  p.ui.DrawAdOverlay(engine::ui::ReadAdOverlay(runtime_.Ads(), size), size);
  if (statistics_) p.ui.DrawStatsOverlay(StatisticsLines(), size);
  engine::gl::CheckError("desktop frame");
}

std::string DesktopRunner::DrawOffscreen(int width, int height) {
  if (runtime_.IsShutDown()) return {};
  engine::OffscreenTarget target(width, height);
  if (!target.Ok()) return {};
  target.Bind();
  runtime_.SetScreenSize(engine::Vec2(float(width), float(height)));
  Draw(width, height);
  std::string pixels = target.ReadPixels();
  engine::OffscreenTarget::Unbind();
  return pixels;
}

engine::ui::ScreenRect DesktopRunner::StatisticsRect(engine::Vec2 screenSize) {
  return parts_->ui.StatsOverlayRect(StatisticsLines(), screenSize);
}

std::vector<std::string> DesktopRunner::StatisticsLines() const {
  const float frame = parts_->average.Seconds();
  const engine::RenderStats& stats = parts_->renderer.Stats();
  return {
      "frame " + engine::FormatFixed(frame * 1000.0, 1) + " ms (" + engine::FormatFixed(frame > 0 ? 1.0 / frame : 0.0, 0) + " fps)",
      "draw calls " + std::to_string(stats.drawCalls),
      "triangles " + std::to_string(stats.triangles),
      "objects " + std::to_string(stats.objects) + " drawn, " + std::to_string(stats.culled) + " culled",
  };
}

int RenderScreenshot(Runtime& runtime, const ScreenshotOptions& options) {
  DesktopOptions desktop;
  desktop.width = options.width;
  desktop.height = options.height;
  desktop.hidden = true;
  desktop.vsync = false;
  desktop.sound = false;
  std::string error;
  std::unique_ptr<DesktopRunner> runner = DesktopRunner::Open(runtime, desktop, &error);
  if (!runner) {
    std::fprintf(stderr, "citydrive: cannot draw a screenshot: %s\n", error.c_str());
    runtime.Shutdown();
    return 1;
  }
  // Game time only: as many frames as asked at the fixed frame time, as fast as they go.
  const engine::Vec2 size{float(options.width), float(options.height)};
  for (long long n = 0; n < std::max(1LL, options.frames) && !runtime.QuitRequested(); ++n) {
    runtime.SetScreenSize(size);
    runtime.Frame();
  }
  const std::string pixels = runner->DrawOffscreen(options.width, options.height);
  const bool saved = !pixels.empty() && engine::SavePng(options.file, options.width, options.height, pixels);
  runner.reset();
  runtime.Shutdown();
  if (!saved) {
    std::fprintf(stderr, "citydrive: cannot write the screenshot %s\n", options.file.c_str());
    return 1;
  }
  return 0;
}

}  // namespace app
