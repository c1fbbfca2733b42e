// Losing the window's focus during a ride pauses the game through its own pause operation;
// anywhere else it changes nothing. Runs on the real game scene with headless services.
#include <gtest/gtest.h>

#include <memory>

#include "content/game_config.h"
#include "content/game_scene.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/desktop/focus_pause.h"
#include "engine/input/input.h"
#include "engine/platform/ad_sdk_standin.h"
#include "engine/platform/app_services.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"

namespace engine::testing {
namespace {

// The first name is the object that must be showing for the pause to apply, the second the
// controller to call, the third the operation called on it.
const FocusPause kGamePause{"Canvas/GamePlay", "canvas_handler", "Pause_Resume"};

class FocusPauseTest : public ::testing::Test {
 protected:
  FocusPauseTest() {
    log::SetStderrEnabled(false);
    ads.SetFillMode(ads::StandInAdSdk::FillMode::Instant);
    // The scene gets pointers to the members below, so they are declared before it and are ready
    // when it is built.
    scene = std::make_unique<Scene>(Services{settings.get(), &input, &audio, &app, &ads, &random});
    content::AssembleGameScene(*scene, content::DefaultGameConfig());
    Frame();  // the main menu
  }
  ~FocusPauseTest() override {
    // Dropped here rather than with the other members, so that anything logged during teardown is
    // still silenced.
    scene.reset();
    log::SetStderrEnabled(true);
  }
  void Frame() {
    ads.Update(1.0 / 60);
    scene->RunFrame(1.0f / 60);
  }
  bool Showing(const char* path) {
    // A path that is not found reads as not showing, so a mistyped path would also pass an
    // EXPECT_FALSE.
    GameObject* o = scene->Find(path);
    return o && o->Showing();
  }
  // What the controller shows during a ride: the HUD and nothing over it.
  void StartRide() {
    // Switches the panels directly instead of going through the menu; the HUD being visible is
    // what marks a ride.
    scene->Find("Canvas/MainMenuPanel")->SetActive(false);
    scene->Find("Canvas/GamePlay")->SetActive(true);
    Frame();
  }

  std::unique_ptr<SettingsStore> settings = SettingsStore::InMemory();
  Input input;
  AudioSystem audio;
  HeadlessAppServices app{"/tmp/citydrive-test"};
  ads::StandInAdSdk ads;
  // A fixed seed gives the same random sequence on each run.
  Random random{1};
  std::unique_ptr<Scene> scene;
};

TEST_F(FocusPauseTest, DuringARideTheGamePauses) {
  StartRide();
  EXPECT_TRUE(PauseOnFocusLoss(*scene, kGamePause));
  Frame();
  EXPECT_TRUE(Showing("Canvas/Pause_Panel"));
  EXPECT_FALSE(Showing("Canvas/GamePlay"));
  EXPECT_EQ(scene->TimeScale(), 0);
}

TEST_F(FocusPauseTest, OncePausedLosingItAgainDoesNotResume) {
  StartRide();
  ASSERT_TRUE(PauseOnFocusLoss(*scene, kGamePause));
  Frame();
  // Pausing hid the HUD, so the condition no longer holds and the operation is not called. A
  // second call would resume the game behind an unfocused window.
  EXPECT_FALSE(PauseOnFocusLoss(*scene, kGamePause)) << "the pause operation toggles";
  EXPECT_TRUE(Showing("Canvas/Pause_Panel"));
}

TEST_F(FocusPauseTest, InTheMenusNothingChanges) {
  // Makes sure the scene really starts in the menu, or the checks below would prove nothing.
  ASSERT_TRUE(Showing("Canvas/MainMenuPanel"));
  EXPECT_FALSE(PauseOnFocusLoss(*scene, kGamePause));
  Frame();
  EXPECT_TRUE(Showing("Canvas/MainMenuPanel"));
  EXPECT_FALSE(Showing("Canvas/Pause_Panel"));
  EXPECT_EQ(scene->TimeScale(), 1);
}

TEST_F(FocusPauseTest, AMissingControllerIsLoggedNotCalled) {
  // The HUD has to be showing, so that the call gets past that condition and fails on the
  // controller's name.
  StartRide();
  CaptureLog log;
  EXPECT_FALSE(PauseOnFocusLoss(*scene, {"Canvas/GamePlay", "no_such_controller", "Pause_Resume"}));
  EXPECT_TRUE(log.Contains("window: no no_such_controller to pause the game"));
}

}  // namespace
}  // namespace engine::testing
