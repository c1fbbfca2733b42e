// The game in a (hidden) window, driven by synthetic window events: focus loss, keys through
// the bindings, mouse clicks on the real screens, the controls screen rebinding a key at once,
// the statistics overlay and a clean close. Skips where no OpenGL context can be made.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/runner/desktop_runner.h"
#include "app/runner/runtime.h"
#include "content/controls_menu.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/ad_sdk_standin.h"
#include "engine/uidraw/ad_overlay.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "test_scene.h"

namespace app::testing {
namespace {

// Feeds hand-made SDL events to a DesktopRunner that sits on a real Runtime, then checks the
// scene, the input state, the stored settings or the drawn pixels. Each fixture test opens the
// pair first, since both pointers are null until then. An event goes in through HandleEvent, and
// most checks follow a Frame, which lets the game act on it. The Runtime keeps its data in the
// fixture's temporary folder, so a test can write settings.db before the start or read it back
// after the end.
SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event KeyEvent(SDL_Keycode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = code;
  return e;
}

// Positions are cut to whole pixels, so a centre of 640.5 is sent as 640.
SDL_Event Mouse(bool down, engine::Vec2 at) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = int(at.x);
  e.button.y = int(at.y);
  return e;
}

class DesktopRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetStderrEnabled(false);
    // The last argument 0 keeps a driver that is already set in the environment, so a run can
    // choose another one from outside.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  void TearDown() override {
    // The runner was opened on *runtime, so it has to go first. Both go before stderr logging
    // returns, which keeps their teardown messages quiet.
    runner.reset();
    runtime.reset();
    engine::log::SetStderrEnabled(true);
  }

  // False (the test skips) when there is no GL context to be had.
  bool Open(bool pauseOnFocusLoss = true, int width = 1280, int height = 720) {
    RuntimeOptions options;
    options.dataDir = dir.Path();
    runtime = std::make_unique<Runtime>(std::move(options));
    DesktopOptions desktop;
    desktop.hidden = true;
    desktop.sound = false;
    desktop.vsync = false;
    desktop.pauseOnFocusLoss = pauseOnFocusLoss;
    desktop.width = width;
    desktop.height = height;
    std::string error;
    runner = DesktopRunner::Open(*runtime, desktop, &error);
    if (!runner) {
      skipWhy = error;
      return false;
    }
    runner->Frame(1.0f / 60);  // the main menu
    return true;
  }

  void Frame() { runner->Frame(1.0f / 60); }
  // A path that finds no object counts as not showing, so a wrong path and a hidden panel give the
  // same answer.
  bool Showing(const std::string& path) {
    engine::GameObject* o = runtime->GetScene().Find(path);
    return o && o->Showing();
  }
  // A left click in the middle of the object, as the window delivers it.
  void Click(const std::string& path) {
    engine::GameObject* o = runtime->GetScene().Find(path);
    ASSERT_NE(o, nullptr) << path;
    engine::ui::ScreenRect r;
    // An object without a place on the screen fails here instead of being clicked at a meaningless
    // point. A failed ASSERT leaves only Click; the calling test goes on.
    ASSERT_TRUE(engine::ui::RectOf(*o, *runtime->ScreenSize(), &r)) << path;
    const engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    // Button down and up go in with no frame between or after them, so callers run Frame
    // themselves before looking at the scene.
    runner->HandleEvent(Mouse(true, centre));
    runner->HandleEvent(Mouse(false, centre));
  }
  // The key stays held after this until Release or a focus loss, and the frame lets the game see
  // it.
  void Press(SDL_Keycode code) {
    runner->HandleEvent(KeyEvent(code, true));
    Frame();
  }
  void Release(SDL_Keycode code) {
    runner->HandleEvent(KeyEvent(code, false));
    Frame();
  }
  const engine::Input& Input() { return runtime->GetInput(); }
  // Swaps the panels directly instead of going through the menu's buttons, so a ride test does not
  // depend on the menu flow.
  void StartRide() {
    runtime->GetScene().Find("Canvas/MainMenuPanel")->SetActive(false);
    runtime->GetScene().Find("Canvas/GamePlay")->SetActive(true);
    Frame();
  }

  // Members are destroyed in reverse order, so the folder declared first outlives the runtime that
  // keeps its files there.
  TempDir dir;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<DesktopRunner> runner;
  std::string skipWhy;
};

// Has to be a macro: GTEST_SKIP returns from the function it stands in, and that must be the test
// body, not a helper. With no arguments it uses the defaults of Open.
#define OPEN_OR_SKIP(...) \
  if (!Open(__VA_ARGS__)) GTEST_SKIP() << "no window: " << skipWhy

TEST_F(DesktopRunnerTest, LosingTheFocusPausesARideUnlessTurnedOff) {
  struct Case {
    bool option, riding, paused;
  } cases[] = {
      {true, true, true},
      {true, false, false},  // in the menus nothing changes
      {false, true, false},
  };
  for (const Case& c : cases) {
    // Open replaces the runtime before the runner, so without these resets the old runtime would
    // be destroyed under a runner still open on it.
    runner.reset();
    runtime.reset();
    OPEN_OR_SKIP(c.option);
    if (c.riding) StartRide();
    runner->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Frame();
    EXPECT_EQ(Showing("Canvas/Pause_Panel"), c.paused) << c.option << c.riding;
    // The HUD shows only in a ride that was not paused: the first case gives true && !true, so
    // hidden, and the third gives true && !false, so showing.
    EXPECT_EQ(Showing("Canvas/GamePlay"), c.riding && !c.paused) << c.option << c.riding;
    EXPECT_EQ(runtime->GetScene().TimeScale(), c.paused ? 0 : 1) << c.option << c.riding;
  }
}

TEST_F(DesktopRunnerTest, LosingTheFocusReleasesHeldKeys) {
  // Pausing is off, so the release checked below cannot be a side effect of the pause screen.
  OPEN_OR_SKIP(false);
  Press(SDLK_w);
  ASSERT_TRUE(Input().GetKey(engine::Key::Up));
  ASSERT_EQ(Input().GetAxis("Vertical"), 1);
  // No key-up event is sent for W, so only the focus loss can let it go.
  runner->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  Frame();
  EXPECT_FALSE(Input().GetKey(engine::Key::Up));
  EXPECT_EQ(Input().GetAxis("Vertical"), 0);
}

TEST_F(DesktopRunnerTest, ClicksOnTheScreensWorkLikeTaps) {
  OPEN_OR_SKIP();
  Click("Canvas/MainMenuPanel/GoToGarage");
  Frame();
  EXPECT_TRUE(Showing("Canvas/VehicleSelectionPanel"));
  Press(SDLK_ESCAPE);
  EXPECT_TRUE(Showing("Canvas/MainMenuPanel")) << "Escape is the back key";
}

TEST_F(DesktopRunnerTest, TheControlsScreenRebindsAKeyAtOnce) {
  OPEN_OR_SKIP();
  Click("Canvas/MainMenuPanel/OpenControls");
  Frame();
  ASSERT_TRUE(Showing("Canvas/ControlsPanel"));
  Click("Canvas/ControlsPanel/Card/Rows/Fire/RebindPrimary");
  // No frame runs between the click and this key, so the row must already be waiting for a key
  // when G arrives.
  Press(SDLK_g);
  EXPECT_FALSE(Input().GetKey(engine::Key::G)) << "the key went to the controls screen only";
  Release(SDLK_g);
  EXPECT_EQ(runtime->Settings().GetString("Binding.Fire"), "G");

  // Escape goes back without the game seeing it (it would open the quit dialog).
  Press(SDLK_ESCAPE);
  EXPECT_FALSE(Showing("Canvas/ControlsPanel"));
  EXPECT_FALSE(Showing("Canvas/Quit_Panel"));

  Press(SDLK_g);
  // GetKey is asked for the key the game knows, not the one pressed. Fire is known as F, so after
  // the rebind a pressed G reads as Key::F.
  EXPECT_TRUE(Input().GetKey(engine::Key::F)) << "G fires now";
  Release(SDLK_g);
  Press(SDLK_f);
  EXPECT_FALSE(Input().GetKey(engine::Key::F)) << "F no longer does";
}

TEST_F(DesktopRunnerTest, AFullScreenAdvertTakesTheClicksAndClosesOnItsButton) {
  OPEN_OR_SKIP();
  engine::ads::StandInAdSdk& ads = runtime->Ads();
  ads.SetFillMode(engine::ads::StandInAdSdk::FillMode::Instant);
  auto advert = ads.CreateInterstitial("house-advert");
  advert->LoadAd({});
  Frame();
  advert->Show();
  ASSERT_TRUE(ads.ShowingInterstitial());

  // The same click opens the garage in ClicksOnTheScreensWorkLikeTaps, so a garage that stays
  // hidden here shows that the advert took it.
  Click("Canvas/MainMenuPanel/GoToGarage");
  Frame();
  EXPECT_FALSE(Showing("Canvas/VehicleSelectionPanel")) << "the menu under the advert got the click";
  EXPECT_TRUE(ads.ShowingInterstitial());

  // The close button's place is worked out from the screen size, not found by a scene path, so
  // Click cannot be used for it.
  const engine::ui::ScreenRect close = engine::ui::AdCloseButtonRect(*runtime->ScreenSize());
  const engine::Vec2 centre{close.x + close.width / 2, close.y + close.height / 2};
  runner->HandleEvent(Mouse(true, centre));
  runner->HandleEvent(Mouse(false, centre));
  // Checked without a frame in between: the advert closes while the button event is being handled.
  EXPECT_FALSE(ads.ShowingInterstitial());
  advert->Destroy();
}

TEST_F(DesktopRunnerTest, StoredBindingsApplyFromTheStart) {
  {
    // Written to the same settings.db the runtime will use, in a scope of its own so that this
    // store is gone before Open.
    auto store = engine::SettingsStore::Open({dir.Path() / "settings.db"});
    store->SetString("Binding.Accelerate.Alt", "I");
  }
  OPEN_OR_SKIP();
  Press(SDLK_i);
  EXPECT_EQ(Input().GetAxis("Vertical"), 1);
}

TEST_F(DesktopRunnerTest, F3TogglesTheStatistics) {
  OPEN_OR_SKIP();
  EXPECT_FALSE(runner->StatisticsShowing());
  Press(SDLK_F3);
  EXPECT_TRUE(runner->StatisticsShowing());
  EXPECT_FALSE(Input().GetKey(engine::Key::F3)) << "a window key, not a game key";
  const auto lines = runner->StatisticsLines();
  ASSERT_GE(lines.size(), 3u);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(lines[1].rfind("draw calls ", 0), 0u) << lines[1];
  // Without the release, the second F3 would come from a key that is still held.
  Release(SDLK_F3);
  Press(SDLK_F3);
  EXPECT_FALSE(runner->StatisticsShowing());
}

// The comparisons are strict, so rectangles that only touch do not overlap: one from x 0 to 10 and
// one starting at x 10 give 10 < 10, which is false.
bool Overlap(const engine::ui::ScreenRect& a, const engine::ui::ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(DesktopRunnerTest, TheStatisticsLeaveEveryHudReadoutInSight) {
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    OPEN_OR_SKIP(true, width, height);
    StartRide();
    // Everything the HUD can show at once, the mission readouts and the health bar included.
    for (const char* path : {"Canvas/GamePlay/HealthBar", "Canvas/GamePlay/Timer_Distance_text_obj",
                             "Canvas/InstructionTextObj", "Canvas/GamePlay/Stats/LowFuel"})
      runtime->GetScene().Find(path)->SetActive(true);
    const engine::Vec2 size = *runtime->ScreenSize();
    ASSERT_EQ(size, engine::Vec2(float(width), float(height)));
    // F3 is not pressed here; the runner gives the rectangle for this size with the overlay still
    // off.
    const engine::ui::ScreenRect stats = runner->StatisticsRect(size);
    for (const engine::ui::LaidOutWidget& w : engine::ui::LayOut(runtime->GetScene(), size)) {
      const auto* graphic = w.object->GetComponent<engine::ui::Graphic>();
      if (!graphic || graphic->color.a <= 0) continue;  // holders and clear backdrops
      const std::string path = w.object->UniquePath();
      EXPECT_FALSE(Overlap(stats, w.rect)) << path << " at " << width << "x" << height;
    }
    // The next size opens a new pair, and the old runner must be gone before Open replaces its
    // runtime.
    runner.reset();
    runtime.reset();
  }
}

TEST_F(DesktopRunnerTest, TheTouchControlsShowOnceAFingerTouches) {
  OPEN_OR_SKIP();
  StartRide();
  const std::string stick = "Canvas/GamePlay/FpsControlls/Joystick";
  engine::ui::ScreenRect r;
  EXPECT_FALSE(engine::ui::RectOf(*runtime->GetScene().Find(stick), *runtime->ScreenSize(), &r))
      << "a clean HUD for the keyboard and the mouse";
  EXPECT_TRUE(engine::ui::RectOf(*runtime->GetScene().Find("Canvas/GamePlay/Pause_Resume"),
                                 *runtime->ScreenSize(), &r))
      << "the HUD's own buttons stay";
  SDL_Event finger{};
  // Finger positions are fractions of the window, so 0.5 and 0.5 is its middle.
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.5f;
  runner->HandleEvent(finger);
  // The finger is lifted before the check, so the stick must stay once a touch has been seen.
  finger.type = SDL_FINGERUP;
  runner->HandleEvent(finger);
  Frame();
  EXPECT_TRUE(engine::ui::RectOf(*runtime->GetScene().Find(stick), *runtime->ScreenSize(), &r));
}

TEST_F(DesktopRunnerTest, ThePauseScreenNamesTheBoundKeys) {
  OPEN_OR_SKIP();
  const std::string label = "Canvas/Pause_Panel/FpsControlOptionsPause/Label";
  // Reads the label afresh at each call, so the last check sees the text as it is after the
  // rebind.
  auto text = [&] {
    return runtime->GetScene().Find(label)->GetComponent<engine::ui::Text>()->GetText();
  };
  EXPECT_NE(text().find("Fire: F"), std::string::npos) << text();
  EXPECT_NE(text().find("Walk: Up/W"), std::string::npos) << text();
  runtime->GetScene().FindFirst<content::ControlsMenu>(true)->OpenControls();
  runtime->GetScene().FindFirst<content::ControlsMenu>(true)->RebindPrimary(7);  // Fire
  runtime->GetScene().FindFirst<content::ControlsMenu>(true)->TakeKey("G");
  EXPECT_NE(text().find("Fire: G"), std::string::npos) << text();
}

TEST_F(DesktopRunnerTest, ClosingTheWindowEndsTheRunWithTheSettingsKept) {
  OPEN_OR_SKIP();
  EXPECT_FALSE(runner->HandleEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE)));
  runtime->Settings().SetInt("written_before_close", 7);
  SDL_Event quit{};
  // Run reads SDL's own queue, so the quit event has to be waiting there before the call or the
  // loop would not end.
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(runner->Run(), 0);
  EXPECT_TRUE(runtime->IsShutDown());
  auto store = engine::SettingsStore::Open({dir.Path() / "settings.db"});
  EXPECT_EQ(store->GetInt("written_before_close"), 7);
}

TEST_F(DesktopRunnerTest, DrawsAPictureOffscreen) {
  OPEN_OR_SKIP();
  const std::string pixels = runner->DrawOffscreen(320, 180);
  // Four bytes a pixel: 320 * 180 * 4 = 230400. The ASSERT also guards the read of pixels[0]
  // below.
  ASSERT_EQ(pixels.size(), 320u * 180u * 4u);
  EXPECT_NE(pixels.find_first_not_of(pixels[0]), std::string::npos) << "a blank picture";
}

}  // namespace
}  // namespace app::testing
