// The scene controller's core: start-up, the back key, pause, quit, sound, instruction text,
// the rate-us prompt, store links and the advert wait.
#include "ads/admob_manager.h"
#include "ads/ias_manager.h"
#include "game_fixture.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/unfreeze_manager.h"

namespace game::testing {
namespace {

using engine::Key;
using FillMode = engine::ads::StandInAdSdk::FillMode;

// Builds the whole game scene with StartGame and drives its controller `h` by tapping buttons,
// pressing Escape, calling methods and running frames. Where playing up to a screen would take
// long, tests switch panels on and off directly. Results are read from the panels showing, the
// time scale, the volume, the stored settings and what the app and advert services recorded. Those
// services belong to the fixture and outlive a scene, so tests with several cases reset the scene
// and start the game again. Delays are measured in simulated frames, not real time.
class CanvasHandlerTest : public GameFixture {};

TEST_F(CanvasHandlerTest, AFreshStartShowsTheMainMenuWithTheDefaultCash) {
  StartGame();
  EXPECT_TRUE(Showing("Canvas/MainMenuPanel"));
  for (const char* hidden : {"Canvas/VehicleSelectionPanel", "Canvas/GamePlay", "Canvas/Pause_Panel",
                             "Canvas/M_complete_Panel", "Canvas/M_failed_Panel", "Canvas/Quit_Panel"})
    EXPECT_FALSE(Showing(hidden)) << hidden;
  // Nothing is stored yet, so this is the default balance of 1. The menu and the HUD word the same
  // amount differently.
  EXPECT_EQ(Text("Canvas/MainMenuPanel/TotalCash"), "CASH: 1 $");
  EXPECT_EQ(Text("Canvas/GamePlay/Stats/TotalCashInGame"), "1 $");
  EXPECT_EQ(audio.Volume(), 1.0f);
  EXPECT_EQ(TimeScale(), 1.0f);
  EXPECT_FALSE(h->mission_continue);
  EXPECT_TRUE(app.ScreenNeverSleeps());
  EXPECT_NE(h->HealthFillImg.Get(), nullptr) << "child 3 of the health bar";
  EXPECT_NE(h->SoundEmitter.Get(), nullptr);
}

// Tests, the bench and the soak build game scenes one after another or side by side: each has
// its own controller, mission flag and managers, and one going leaves the other as it was.
TEST_F(CanvasHandlerTest, TwoGameScenesInOneProcessKeepTheirOwnControllerFlagAndManagers) {
  StartGame();
  // Set before the second scene is built, so a flag shared between scenes would show up either
  // way: as true in the new scene or as false in this one.
  h->mission_continue = true;
  // Both scenes use the same services, so whatever differs between them has to be held by the
  // scenes themselves.
  auto other = std::make_unique<engine::Scene>(
      engine::Services{settings.get(), &input, &audio, &app, &ads, &random});
  content::AssembleGameScene(*other, content::DefaultGameConfig());
  other->RunFrame(kFrame);

  // A Ref rather than a pointer, because it is asked after the scene is gone whether its
  // controller still exists.
  const engine::Ref<canvas_handler> second(other->Get<canvas_handler>());
  ASSERT_TRUE(second);
  EXPECT_NE(second.Get(), h);
  EXPECT_EQ(&second->Object().GetScene(), other.get());
  EXPECT_FALSE(second->mission_continue) << "a scene built after another starts with no mission";
  EXPECT_TRUE(h->mission_continue);
  for (engine::Scene* s : {scene.get(), other.get()}) {
    const engine::Component* managers[] = {
        s->Get<ads::AdmobManager>(), s->Get<ads::IAS_Manager>(),
        s->Get<traffic::TrafficLaneManager>(), s->Get<traffic::UnfreezeManager>()};
    for (const engine::Component* m : managers) {
      // Stops the test on a missing manager, as the next line dereferences it.
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(&m->Object().GetScene(), s) << m->Class().Name();
    }
  }

  // The second scene goes first, while `h` still points into the fixture's own. The checks below
  // show that its controller stayed registered and its mission flag stayed set.
  other.reset();
  EXPECT_FALSE(second) << "nothing of the gone scene is left to reach";
  EXPECT_EQ(scene->Get<canvas_handler>(), h);
  EXPECT_TRUE(h->mission_continue);
  Frame();
  EXPECT_TRUE(Showing("Canvas/MainMenuPanel")) << "the first scene runs on as it was";
}

TEST_F(CanvasHandlerTest, StoredCashAndSoundSwitchAreApplied) {
  struct Case {
    int cash;
    int audioVolume;
    const char* menu;
    const char* hud;
    float volume;
  };
  // A stored 0 is shown as 0 and not replaced by the default of 1, and a negative balance is shown
  // as it is. The sound setting is a switch: 0 mutes, while 7 gives the same full volume as 1.
  const Case cases[] = {{1234567, 1, "CASH: 1234567 $", "1234567 $", 1},
                        {0, 0, "CASH: 0 $", "0 $", 0},
                        {-5, 7, "CASH: -5 $", "-5 $", 1}};
  for (const Case& c : cases) {
    // Stored before the start, because start-up is what reads both values into the labels and the
    // volume.
    settings->SetInt("Doller", c.cash);
    settings->SetInt("AudioVolume", c.audioVolume);
    StartGame();
    EXPECT_EQ(Text("Canvas/MainMenuPanel/TotalCash"), c.menu);
    EXPECT_EQ(Text("Canvas/GamePlay/Stats/TotalCashInGame"), c.hud);
    EXPECT_EQ(audio.Volume(), c.volume) << c.audioVolume;
    scene.reset();
  }
}

TEST_F(CanvasHandlerTest, BackKeyInTheMainMenuTogglesTheQuitConfirmation) {
  StartGame();
  PressKey(Key::Escape);
  EXPECT_TRUE(Showing("Canvas/Quit_Panel"));
  EXPECT_TRUE(Showing("Canvas/MainMenuPanel")) << "an overlay: the menu stays";
  EXPECT_EQ(TimeScale(), 0.0f);
  Frames(2);  // the key went down once only
  EXPECT_TRUE(Showing("Canvas/Quit_Panel"));
  PressKey(Key::Escape);
  EXPECT_FALSE(Showing("Canvas/Quit_Panel"));
  EXPECT_EQ(TimeScale(), 1.0f);
  // One click for each of the two key presses, though no button was touched.
  EXPECT_EQ(ClicksHeard(), 2);
}

TEST_F(CanvasHandlerTest, QuitYesEndsTheApplication) {
  StartGame();
  // Ending takes two taps: this one asks the question and Quit_Yes answers it. The app service
  // records the request, so the test process itself carries on.
  ASSERT_TRUE(Tap("Canvas/MainMenuPanel/Quit"));
  ASSERT_TRUE(Tap("Canvas/Quit_Panel/Card/Quit_Yes"));
  EXPECT_TRUE(app.QuitRequested());
}

TEST_F(CanvasHandlerTest, BackKeyInTheGarageClosesTheLockPanelFirstThenGoesHome) {
  StartGame();
  ASSERT_TRUE(Tap("Canvas/MainMenuPanel/GoToGarage"));
  EXPECT_TRUE(Showing("Canvas/VehicleSelectionPanel"));
  EXPECT_FALSE(Showing("Canvas/MainMenuPanel"));
  // Opened directly instead of by choosing a locked vehicle. It lies over the garage, so the first
  // press must close it and leave the garage up.
  Object("Canvas/VehicleSelectionPanel/AdPanel").SetActive(true);
  PressKey(Key::Escape);
  EXPECT_FALSE(Showing("Canvas/VehicleSelectionPanel/AdPanel"));
  EXPECT_TRUE(Showing("Canvas/VehicleSelectionPanel"));
  PressKey(Key::Escape);
  EXPECT_TRUE(Showing("Canvas/MainMenuPanel"));
  EXPECT_FALSE(Showing("Canvas/VehicleSelectionPanel"));
  // The press that leads home must not count again in the menu it has just opened, where Escape
  // asks to quit.
  EXPECT_FALSE(Showing("Canvas/Quit_Panel"));
}

TEST_F(CanvasHandlerTest, BackKeyIsIgnoredOnLoadingFuelEmptyAndAdvertWait) {
  for (const char* screen :
       {"Canvas/LoadingPanel", "Canvas/fuelEndPanel", "Canvas/loading_advert_panel"}) {
    StartGame();
    // With the main menu still up, Escape would ask to quit and hide whether the tested screen
    // ignores the key.
    Object("Canvas/MainMenuPanel").SetActive(false);
    Object(screen).SetActive(true);
    PressKey(Key::Escape);
    EXPECT_FALSE(Showing("Canvas/Quit_Panel")) << screen;
    EXPECT_TRUE(Showing(screen)) << screen;
    EXPECT_EQ(TimeScale(), 1.0f) << screen;
    scene.reset();
  }
}

TEST_F(CanvasHandlerTest, PauseFreezesTimeAndSoundAndResumeRestoresThem) {
  StartGame();
  // Swaps the menu for the HUD by hand, which is enough for the pause button to work without
  // starting a ride.
  Object("Canvas/MainMenuPanel").SetActive(false);
  Object("Canvas/GamePlay").SetActive(true);
  ASSERT_TRUE(Tap("Canvas/GamePlay/Pause_Resume"));
  EXPECT_TRUE(Showing("Canvas/Pause_Panel"));
  // Pausing replaces the HUD, unlike the quit question, which lies over the screen below it.
  // Resuming therefore has to bring the HUD back as well as time and sound.
  EXPECT_FALSE(Showing("Canvas/GamePlay"));
  EXPECT_EQ(TimeScale(), 0.0f);
  EXPECT_EQ(audio.Volume(), 0.0f);
  PressKey(Key::Escape);  // the back key resumes
  EXPECT_FALSE(Showing("Canvas/Pause_Panel"));
  EXPECT_TRUE(Showing("Canvas/GamePlay"));
  EXPECT_EQ(TimeScale(), 1.0f);
  EXPECT_EQ(audio.Volume(), 1.0f);
}

// The back key during a ride: the HUD pauses (on foot and in a vehicle alike), an offer is
// declined, a result asks to quit, and the quit question over the pause screen closes first.
TEST_F(CanvasHandlerTest, TheBackKeyDuringARide) {
  struct Case {
    const char* over;  // shown over the HUD, or null
    bool hudHidden;    // a main screen in place of the HUD
    const char* thenShowing;
    const char* thenHidden;
    float timeScale;
  };
  // Declining an offer returns to a running HUD, so that row ends at time scale 1. The others end
  // on a pause or quit screen, which stops time. A result stands in place of the HUD, so those
  // rows hide it first.
  const Case cases[] = {
      {nullptr, false, "Canvas/Pause_Panel", "Canvas/Quit_Panel", 0},
      {"Canvas/GamePlay/CarControlls", false, "Canvas/Pause_Panel", "Canvas/Quit_Panel", 0},
      {"Canvas/mission_Assign_panel", false, "Canvas/GamePlay", "Canvas/mission_Assign_panel", 1},
      {"Canvas/M_complete_Panel", true, "Canvas/Quit_Panel", "Canvas/Pause_Panel", 0},
      {"Canvas/M_failed_Panel", true, "Canvas/Quit_Panel", "Canvas/Pause_Panel", 0},
  };
  for (const Case& c : cases) {
    // A null `over` means the bare HUD. It cannot be made into a string, so the failure messages
    // get a name of their own.
    const std::string name = c.over ? c.over : "the HUD";
    StartGame();
    Object("Canvas/MainMenuPanel").SetActive(false);
    Object("Canvas/GamePlay").SetActive(!c.hudHidden);
    if (c.over) Object(c.over).SetActive(true);
    PressKey(Key::Escape);
    EXPECT_TRUE(Showing(c.thenShowing)) << name;
    EXPECT_FALSE(Showing(c.thenHidden)) << name;
    EXPECT_EQ(TimeScale(), c.timeScale) << name;
    scene.reset();
  }
}

TEST_F(CanvasHandlerTest, TheQuitQuestionAskedFromThePauseScreenClosesBackToIt) {
  StartGame();
  Object("Canvas/MainMenuPanel").SetActive(false);
  Object("Canvas/GamePlay").SetActive(true);
  PressKey(Key::Escape);
  // The question now lies over a game that is already paused. In the main menu, closing it sets
  // the time scale back to 1; here both ways of closing it, the back key and the no button, must
  // leave it at 0.
  ASSERT_TRUE(Tap("Canvas/Pause_Panel/Quit"));
  EXPECT_TRUE(Showing("Canvas/Quit_Panel"));
  PressKey(Key::Escape);
  EXPECT_FALSE(Showing("Canvas/Quit_Panel"));
  EXPECT_TRUE(Showing("Canvas/Pause_Panel")) << "the pause screen stays";
  EXPECT_EQ(TimeScale(), 0.0f) << "and the game stays paused";
  ASSERT_TRUE(Tap("Canvas/Pause_Panel/Quit"));
  ASSERT_TRUE(Tap("Canvas/Quit_Panel/Card/Quit"));  // its no button
  EXPECT_EQ(TimeScale(), 0.0f);
  PressKey(Key::Escape);
  EXPECT_TRUE(Showing("Canvas/GamePlay")) << "then the back key resumes";
  EXPECT_EQ(TimeScale(), 1.0f);
}

TEST_F(CanvasHandlerTest, PauseOverAMissionOfferOrResultOnlyClicks) {
  for (const char* overlay :
       {"Canvas/mission_Assign_panel", "Canvas/M_complete_Panel", "Canvas/M_failed_Panel"}) {
    StartGame();
    Object("Canvas/MainMenuPanel").SetActive(false);
    Object("Canvas/GamePlay").SetActive(true);
    Object(overlay).SetActive(true);
    // Compared as a difference, so the check holds whatever clicks were heard before.
    const int clicks = ClicksHeard();
    // Called directly with the overlay up. The click sounds, but nothing pauses: the panel stays
    // away and time runs on.
    h->Pause_Resume();
    EXPECT_EQ(ClicksHeard(), clicks + 1) << overlay;
    EXPECT_FALSE(Showing("Canvas/Pause_Panel")) << overlay;
    EXPECT_EQ(TimeScale(), 1.0f) << overlay;
    scene.reset();
  }
}

TEST_F(CanvasHandlerTest, ASecondInstructionWithinThreeSecondsIsHiddenWithTheFirst) {
  StartGame();
  h->SetInstructionText("Reach the marker");
  EXPECT_TRUE(Showing("Canvas/InstructionTextObj"));
  EXPECT_EQ(Text("Canvas/InstructionTextObj/Text"), "Reach the marker");
  // Now at 2 s. The second text would be due to hide at 5 s, but the first text's call at 3 s
  // hides the shared panel for both.
  Seconds(2);
  h->SetInstructionText("Hurry up");
  EXPECT_EQ(Text("Canvas/InstructionTextObj/Text"), "Hurry up");
  Seconds(1.1);  // the first one's three seconds are over
  EXPECT_FALSE(Showing("Canvas/InstructionTextObj"));
  // Shown at 3.1 s, so its own hiding is due at 6.1 s.
  h->SetInstructionText("Again");
  // Now at 5.6 s, past the 5 s at which the second text's call was due. Had that call survived,
  // the panel would be gone already.
  Seconds(2.5);
  EXPECT_TRUE(Showing("Canvas/InstructionTextObj")) << "the second's pending call was cancelled";
  // Now at 6.2 s, just past the third text's own three seconds.
  Seconds(0.6);
  EXPECT_FALSE(Showing("Canvas/InstructionTextObj"));
}

TEST_F(CanvasHandlerTest, RateUsPromptComesOnTheFifthRefillUntilClosedOrRated) {
  StartGame();
  for (int refill = 1; refill <= 4; ++refill) {
    h->Rate_us_popup();
    EXPECT_FALSE(Showing("Canvas/Rate_us_popup_panel")) << refill;
  }
  // Four calls raise the stored count to 4. The fifth finds 4 there and shows the prompt without
  // counting further, so the value is still 4 below.
  EXPECT_EQ(settings->GetInt("Game Won"), 4);
  h->Rate_us_popup();
  EXPECT_TRUE(Showing("Canvas/Rate_us_popup_panel"));
  EXPECT_EQ(settings->GetInt("Game Won"), 4);

  ASSERT_TRUE(Tap("Canvas/Rate_us_popup_panel/Card/close_Rate_us_popup"));
  EXPECT_FALSE(Showing("Canvas/Rate_us_popup_panel"));
  // Closing starts the count over, so the prompt takes five more calls to return.
  EXPECT_EQ(settings->GetInt("Game Won"), 0);

  for (int refill = 1; refill <= 5; ++refill) h->Rate_us_popup();
  EXPECT_TRUE(Showing("Canvas/Rate_us_popup_panel"));
  ASSERT_TRUE(Tap("Canvas/Rate_us_popup_panel/Card/RateUs"));
  EXPECT_FALSE(Showing("Canvas/Rate_us_popup_panel"));
  // Rating stores 10, beyond the 4 that brings the prompt up, so the ten further calls below leave
  // it hidden.
  EXPECT_EQ(settings->GetInt("Game Won"), 10);
  ASSERT_EQ(app.OpenedUrls().size(), 1u);
  EXPECT_EQ(app.OpenedUrls()[0], content::DefaultGameConfig().storeGamePage);
  for (int refill = 1; refill <= 10; ++refill) h->Rate_us_popup();
  EXPECT_FALSE(Showing("Canvas/Rate_us_popup_panel")) << "rated: never again";
}

TEST_F(CanvasHandlerTest, MoreGamesOpensTheDeveloperPage) {
  StartGame();
  ASSERT_TRUE(Tap("Canvas/MainMenuPanel/MoreGames"));
  // Checked before the first entry is read, and an exact count also catches a page opened twice.
  ASSERT_EQ(app.OpenedUrls().size(), 1u);
  EXPECT_EQ(app.OpenedUrls()[0], content::DefaultGameConfig().storeDeveloperPage);
}

TEST_F(CanvasHandlerTest, WithNoInterstitialTheAdvertWaitNeverShows) {
  StartGame(FillMode::Never);
  Frames(2);
  h->show_admob();
  // Looks after each of the 300 frames, so a panel that flashed up briefly would be caught too.
  // The assert stops at the first such frame instead of repeating the failure.
  for (int i = 0; i < 300; ++i) {
    Frame();
    ASSERT_FALSE(Showing("Canvas/loading_advert_panel"));
  }
  EXPECT_FALSE(ads.ShowingInterstitial());
}

TEST_F(CanvasHandlerTest, AdvertWaitShowsTwoSecondsThenTheAdvertThenHidesOneSecondLater) {
  StartGame(FillMode::Instant);
  Frames(2);  // the interstitial asked for at start is loaded
  h->show_admob();
  EXPECT_TRUE(Showing("Canvas/loading_advert_panel"));
  // Just short of the two-second wait: the panel is up and the advert has not opened.
  Seconds(1.9);
  EXPECT_TRUE(Showing("Canvas/loading_advert_panel"));
  EXPECT_FALSE(ads.ShowingInterstitial());
  // Now at 2.1 s. The advert is showing, and the panel stays up behind it for one more second.
  Seconds(0.2);
  EXPECT_TRUE(ads.ShowingInterstitial());
  EXPECT_TRUE(Showing("Canvas/loading_advert_panel"));
  // Now at 3.1 s, past the 2 + 1 seconds at which the panel hides.
  Seconds(1.0);
  EXPECT_FALSE(Showing("Canvas/loading_advert_panel"));
  EXPECT_TRUE(log.Contains("HandleInterstitialOpened event received"));
}

TEST_F(CanvasHandlerTest, StartUpAsksForATopBannerAndAnInterstitial) {
  StartGame(FillMode::Instant);
  // One frame is enough with instant filling: both requests have been answered and their events
  // logged by its end.
  Frames(1);
  const auto banners = ads.Banners();
  // An exact count, so a second banner requested at start-up would fail, and the reads of the
  // first entry below are valid.
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0]->Size(), engine::ads::AdSize::Banner());
  EXPECT_EQ(banners[0]->Placement().anchor, engine::ads::AdPosition::Top);
  EXPECT_TRUE(banners[0]->Visible());
  EXPECT_TRUE(log.Contains("HandleAdLoaded event received"));
  EXPECT_TRUE(log.Contains("HandleInterstitialLoaded event received"));
}

TEST_F(CanvasHandlerTest, HomeDuringAMissionDestroysItButKeepsTheVehicle) {
  StartGame();
  // Bare objects are enough here, since the test looks at whether they survive and not at how they
  // behave.
  engine::GameObject& mission = scene->CreateObject("Mission");
  engine::GameObject& car = scene->CreateObject("Car");
  h->CurrentMission = engine::ObjectRef(&mission);
  h->PlayerCar = engine::ObjectRef(&car);
  // Both calls have five seconds to run and the test advances a single frame, so if they are no
  // longer pending, Home cancelled them; they cannot have run.
  h->Invoke("RandomMission", 5);
  h->Invoke("CloseMAssignPanel", 5);
  h->Home();
  // Lets the destruction complete, after which the mission's reference reads as empty while the
  // vehicle's still holds.
  Frame();
  EXPECT_FALSE(h->CurrentMission);
  EXPECT_TRUE(h->PlayerCar);
  EXPECT_FALSE(h->IsInvoking("RandomMission"));
  EXPECT_FALSE(h->IsInvoking("CloseMAssignPanel"));
}

}  // namespace
}  // namespace game::testing
