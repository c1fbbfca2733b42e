// DesktopRunner: the game in a window. Each frame: the window's events (keyboard, mouse, touch,
// pads; fullscreen and statistics keys; focus and close), the automation socket when there is
// one, a frame of the real time that passed (at most 0.1 s), then the 3D view, the UI, the
// advert overlay and the statistics overlay, and the swap. Opening it draws the garage's vehicle
// pictures (garage_pictures.h) before the first frame.
//
// RenderScreenshot draws one picture offscreen after a fixed number of frames at the runtime's
// fixed frame time, with no real-time pacing: on SDL's offscreen driver it needs no display.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/layout.h"

union SDL_Event;

namespace app {

class Runtime;

struct DesktopOptions {
  int width = 1280;  // window units
  int height = 720;
  bool vsync = true;
  bool hidden = false;  // never shown (tests, screenshots)
  bool sound = true;    // open the sound device (the game is silent without one anyway)
  // Losing the focus while the driving HUD shows pauses the game.
  bool pauseOnFocusLoss = true;
  // Serve the automation channel on 127.0.0.1 at this port.
  std::optional<std::uint16_t> automationPort;
  // Stop after this many frames or this much real time; neither: until closed or quit.
  std::optional<long long> frames;
  std::optional<double> seconds;
  // Asked once per frame; true ends the run (SIGINT, SIGTERM).
  std::function<bool()> stopRequested;
};

class DesktopRunner {
 public:
  // Null, with the reason in *error, when the window, its GL context or the automation socket
  // cannot be set up. The runtime must outlive the runner.
  static std::unique_ptr<DesktopRunner> Open(Runtime& runtime, const DesktopOptions& options,
                                             std::string* error);
  ~DesktopRunner();
  DesktopRunner(const DesktopRunner&) = delete;
  DesktopRunner& operator=(const DesktopRunner&) = delete;

  // Frames until the window closes, the game quits, the budget runs out or a stop is requested;
  // then shuts the runtime down (the settings are flushed). Returns the exit status.
  int Run();

  // --- The pieces of a frame, for Run and for tests. ---
  // Everything the window delivered since the last call; false once it asked to close.
  bool PollEvents();
  // One event as the window delivers it; false when it asks to close.
  bool HandleEvent(const SDL_Event& event);
  // One frame of the given length: bindings, axes, the game, then the drawing and the swap.
  void Frame(float seconds);
  // Draws the current state into the bound framebuffer at this size.
  void Draw(int width, int height);
  // Draws into a picture of its own; RGBA8 rows top to bottom, empty on failure.
  std::string DrawOffscreen(int width, int height);

  bool StatisticsShowing() const { return statistics_; }
  std::vector<std::string> StatisticsLines() const;
  // Where the statistics are drawn at this size.
  engine::ui::ScreenRect StatisticsRect(engine::Vec2 screenSize);

 private:
  struct Parts;
  DesktopRunner(Runtime& runtime, const DesktopOptions& options);
  void ApplyBindingsWhenChanged();
  void FollowListener();
  // After the game's frame: the pointer held while the mouse looks, free while it points.
  void FollowPointerCapture();
  // The on-screen pedals, stick and buttons stay out of the way until a finger is seen.
  void ShowTouchControlsOnceTouched();

  Runtime& runtime_;
  DesktopOptions options_;
  std::unique_ptr<Parts> parts_;
  bool statistics_ = false;
  bool closeRequested_ = false;
  bool swapped_ = false;  // the last frame was drawn and swapped
};

struct ScreenshotOptions {
  std::filesystem::path file;
  int width = 1280;
  int height = 720;
  long long frames = 1;  // at the runtime's fixed frame time; at least one
};

// Runs the frames and writes the last one as a PNG; 0 on success, 1 (with a line on stderr)
// when there is no GL context or the file cannot be written. Shuts the runtime down.
int RenderScreenshot(Runtime& runtime, const ScreenshotOptions& options);

}  // namespace app
