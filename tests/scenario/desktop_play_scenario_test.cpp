// Play as a desktop player meets it: Escape through a ride, when the window holds the pointer,
// the subtitle of a radio call, touch-only controls, and screens laid out without overlaps at
// the two common window sizes.
#include <string>
#include <vector>

#include "app/runner/pointer_capture.h"
#include "engine/audio/audio.h"
#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "game/canvas_handler.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

// Plays the game by tapping canvas paths, pressing keys and stepping time, then checks which
// panels show, whether the pointer would be captured and where interface rectangles fall. The ride
// tests start with StartRide, which ends on foot; GetIn works only from there. Other states are
// set directly on scene objects, such as fuel fills, the canvas's touch flag or the active panels,
// so a test need not play its way to them. Layout is computed for a size handed in, so no window
// is resized.
constexpr const char* kPause = "Canvas/Pause_Panel";
constexpr const char* kQuit = "Canvas/Quit_Panel";
constexpr const char* kSubtitle = "Canvas/RadioSubtitles/Subtitle";

class DesktopPlayScenario : public Scenario {
 protected:
  // Taps through the menus as a player would, then gives loading three seconds to finish. The
  // ASSERT leaves only this helper, so after a failure here the calling test still runs on.
  void StartRide() {
    Frames(1);
    Tap("Canvas/MainMenuPanel/GoToGarage");
    Tap("Canvas/VehicleSelectionPanel/Vehicles/Play 0");
    Step(3);
    ASSERT_TRUE(ScreenShowing("Canvas/GamePlay"));
  }
  // Needs a ride on foot. The wait covers the change-over, after which the car's controls must be
  // up.
  void GetIn() {
    Key("R");
    Step(1.5);
    ASSERT_TRUE(Showing("Canvas/GamePlay/CarControlls"));
  }
  bool Captured() { return app::WantsPointerCapture(Runtime().GetScene()); }
  // Takes a pointer to a clip field, so a test names the radio call and the controller supplies
  // the clip. It only plays the sound and never touches the subtitle, which therefore has to
  // follow from the playback.
  void PlayRadio(engine::ClipRef game::canvas_handler::*clip) {
    game::canvas_handler& h = Controller();
    h.SoundEmitter->PlayOneShot(h.*clip, 0.5f);
  }
  // The path must name an object in the scene, because the result of Find is dereferenced. An
  // object that is left out of the layout fails the expectation, and the rectangle comes back as
  // RectOf left it.
  engine::ui::ScreenRect RectAt(const std::string& path, engine::Vec2 size) {
    engine::ui::ScreenRect r;
    EXPECT_TRUE(engine::ui::RectOf(*Runtime().GetScene().Find(path), size, &r)) << path;
    return r;
  }
};

// Strict comparisons, so rectangles that merely share an edge do not overlap: one from x 0 with
// width 10 and one from x 10 fail the test 10 < 10.
bool Overlap(const engine::ui::ScreenRect& a, const engine::ui::ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(DesktopPlayScenario, EscapePausesTheRideAndTheQuitQuestionStaysOneButtonAway) {
  StartRide();
  Key("Escape");
  EXPECT_TRUE(ScreenShowing(kPause)) << "on foot";
  EXPECT_FALSE(ScreenShowing(kQuit));
  EXPECT_EQ(State()["timeScale"], 0);
  Key("Escape");
  EXPECT_TRUE(ScreenShowing("Canvas/GamePlay"));
  GetIn();
  Key("Escape");
  EXPECT_TRUE(ScreenShowing(kPause)) << "in the car";
  EXPECT_FALSE(ScreenShowing(kQuit));

  Tap(std::string(kPause) + "/Quit");
  EXPECT_TRUE(ScreenShowing(kQuit));
  // Escape closes only the uppermost panel: the quit question goes, the pause panel under it stays
  // and time remains stopped.
  Key("Escape");
  EXPECT_FALSE(ScreenShowing(kQuit));
  EXPECT_TRUE(ScreenShowing(kPause));
  EXPECT_EQ(State()["timeScale"], 0) << "still paused under it";

  // Home leaves the ride, and from the main menu the same key opens the quit question instead of
  // the pause panel.
  Tap(std::string(kPause) + "/Home");
  Key("Escape");
  EXPECT_TRUE(ScreenShowing(kQuit)) << "the main menu asks to quit";
}

TEST_F(DesktopPlayScenario, TheWindowHoldsThePointerOnlyWhileTheMouseLooksAround) {
  Frames(1);
  EXPECT_FALSE(Captured()) << "main menu";
  Tap("Canvas/MainMenuPanel/GoToGarage");
  EXPECT_FALSE(Captured()) << "garage";
  Tap("Canvas/VehicleSelectionPanel/Vehicles/Play 0");
  // Two frames are too few for loading to end, so this catches the state between the garage and
  // the ride.
  Frames(2);
  EXPECT_FALSE(Captured()) << "loading";
  Step(3);
  EXPECT_TRUE(Captured()) << "on foot";
  Key("Escape");
  EXPECT_FALSE(Captured()) << "paused";
  Key("Escape");
  EXPECT_TRUE(Captured()) << "resumed";
  // Asks for the offer directly instead of waiting for one to come up in play.
  Call("RandomMission");
  Frames(1);
  ASSERT_TRUE(ScreenShowing("Canvas/mission_Assign_panel"));
  EXPECT_FALSE(Captured()) << "a mission offer with its buttons";
  Key("Escape");
  EXPECT_FALSE(ScreenShowing("Canvas/mission_Assign_panel")) << "Escape declines it";
  EXPECT_TRUE(Captured());
  GetIn();
  EXPECT_FALSE(Captured()) << "the car: the mouse is free for the HUD's buttons";
}

TEST_F(DesktopPlayScenario, ARadioCallShowsItsWordsWhileItPlaysUnlessSubtitlesAreOff) {
  StartRide();
  EXPECT_FALSE(Showing(kSubtitle));
  PlayRadio(&game::canvas_handler::HeavyFire);
  // The subtitle gets one frame to notice the new voice.
  Frames(1);
  EXPECT_TRUE(Showing(kSubtitle));
  EXPECT_EQ(Text(std::string(kSubtitle) + "/Text"), "Radio: \"Taking heavy fire!\"");
  Step(1);
  EXPECT_TRUE(Showing(kSubtitle)) << "while it plays";
  // With the second stepped above, this brackets the end of the call: words still up after about
  // one second, gone by about four.
  Step(3);
  EXPECT_FALSE(Showing(kSubtitle)) << "gone after the call";

  Key("Escape");
  EXPECT_EQ(Text(std::string(kPause) + "/ToggleSubtitles/Label"), "SUBTITLES: ON") << "the default";
  Tap(std::string(kPause) + "/ToggleSubtitles");
  EXPECT_EQ(Text(std::string(kPause) + "/ToggleSubtitles/Label"), "SUBTITLES: OFF");
  // Reads the stored setting as well, since the label alone could change without the choice being
  // kept.
  EXPECT_EQ(IntSetting("Subtitles"), 0) << "kept";
  Key("Escape");
  // The pause is closed first, so only the setting can be what keeps this call's words away.
  PlayRadio(&game::canvas_handler::transportIsInway);
  Frames(1);
  EXPECT_FALSE(Showing(kSubtitle));
}

TEST_F(DesktopPlayScenario, AClickThatIsNoRadioCallPutsNoSubtitleUp) {
  StartRide();
  Key("Escape");
  Key("Escape");  // two clicks of the pause button's sound
  Frames(1);
  EXPECT_FALSE(Showing(kSubtitle));
}

// Not told by the gauge's colour alone: a LOW mark while the tank is low and no extra tank is left.
TEST_F(DesktopPlayScenario, ALowTankShowsALowMarkBesideTheGauge) {
  // The first four rows have no extra fuel and place the limit between 0.3, not low, and 0.2, low.
  // The last has less in the tank, 0.1, but the extra 0.5 keeps the mark off.
  struct Case {
    float fuel, extra;
    bool low;
  };
  const Case cases[] = {{1, 0, false}, {0.3f, 0, false}, {0.2f, 0, true}, {0, 0, true},
                        {0.1f, 0.5f, false}};
  StartRide();
  game::canvas_handler& h = Controller();
  for (const Case& c : cases) {
    // Setting the gauge images puts the tank at a level without burning fuel; the mark has one
    // frame to follow.
    h.fill_Image->SetFill(c.fuel);
    h.extraFuelFillImg->SetFill(c.extra);
    Frames(1);
    EXPECT_EQ(Showing("Canvas/GamePlay/Stats/LowFuel"), c.low) << c.fuel << " + " << c.extra;
  }
}

TEST_F(DesktopPlayScenario, TouchOnlyControlsLeaveTheLayoutWhileTheCanvasShowsNone) {
  StartRide();
  engine::Scene& scene = Runtime().GetScene();
  auto* canvas = scene.Find("Canvas")->GetComponent<engine::ui::Canvas>();
  const engine::Vec2 size{1280, 720};
  const std::vector<std::string> touchOnly = {"Canvas/GamePlay/FpsControlls/ShootBullet",
                                              "Canvas/GamePlay/EnterExitPlayer"};
  const std::string stick = "Canvas/GamePlay/FpsControlls/Joystick";
  engine::ui::ScreenRect stickRect;
  const std::string kept = "Canvas/GamePlay/Pause_Resume";
  // No frame runs between changing this flag and the queries, so layout and hit testing must read
  // it when asked.
  canvas->touchControls = false;
  EXPECT_FALSE(engine::ui::RectOf(*scene.Find(stick), size, &stickRect))
      << "the stick takes no touch";
  for (const std::string& path : touchOnly) {
    engine::ui::ScreenRect r;
    EXPECT_FALSE(engine::ui::RectOf(*scene.Find(path), size, &r)) << path;
    EXPECT_TRUE(Showing(path)) << path << ": the game's own showing is untouched";
  }
  const engine::ui::ScreenRect pause = RectAt(kept, size);
  // Five units in from the corner is just inside the button, which shows that controls not meant
  // for touch alone still take clicks.
  EXPECT_NE(engine::ui::ButtonAt(scene, size, {pause.x + 5, pause.y + 5}), nullptr) << kept;
  canvas->touchControls = true;
  EXPECT_TRUE(engine::ui::RectOf(*scene.Find(stick), size, &stickRect));
  for (const std::string& path : touchOnly) {
    const engine::ui::ScreenRect r = RectAt(path, size);
    EXPECT_NE(engine::ui::ButtonAt(scene, size, {r.x + r.width / 2, r.y + r.height / 2}), nullptr)
        << path << " can be touched again";
  }
}

TEST_F(DesktopPlayScenario, TextsThatShowTogetherDoNotOverlap) {
  Frames(1);
  engine::Scene& scene = Runtime().GetScene();
  // The spawn offers an advert while the loading screen shows; the first radio call comes with
  // the mission offer.
  scene.Find("Canvas/MainMenuPanel")->SetActive(false);
  // The panels are switched on by hand and no frame runs before measuring, so the game's own logic
  // gets no chance to hide one again.
  scene.Find("Canvas/LoadingPanel")->SetActive(true);
  scene.Find("Canvas/loading_advert_panel")->SetActive(true);
  scene.Find("Canvas/mission_Assign_panel")->SetActive(true);
  scene.Find(kSubtitle)->SetActive(true);
  // Lists only texts that can be up at the same moment; others may share a place on the screen.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Canvas/LoadingPanel/Label", "Canvas/loading_advert_panel/Label"},
      {"Canvas/LoadingPanel/Progress", "Canvas/loading_advert_panel/Label"},
      {kSubtitle, "Canvas/mission_Assign_panel/Card"},
      {"Canvas/InstructionTextObj", kSubtitle},
  };
  scene.Find("Canvas/InstructionTextObj")->SetActive(true);
  for (const engine::Vec2 size : {engine::Vec2(1280, 720), engine::Vec2(1920, 1080)})
    for (const auto& [a, b] : pairs)
      EXPECT_FALSE(Overlap(RectAt(a, size), RectAt(b, size)))
          << a << " and " << b << " at " << size.x;
}

}  // namespace
}  // namespace scenario
