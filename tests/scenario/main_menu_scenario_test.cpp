// A player's first minutes, through the automation channel: the main menu on an empty data
// folder, the back key, pause and resume, instruction texts, the rate-us prompt and adverts.
#include "scenario_fixture.h"

#include "engine/scene/scene.h"

namespace scenario {
namespace {

// Counts whole-line matches only: a line with a prefix or any other extra text doesn't count,
// which is what lets the advert test pin the exact wording.
int Count(const std::vector<std::string>& lines, const std::string& text) {
  return int(std::count(lines.begin(), lines.end(), text));
}

TEST_F(Scenario, AnEmptyDataFolderStartsInTheMainMenuWithOneDollar) {
  Frames(1);
  EXPECT_TRUE(ScreenShowing("Canvas/MainMenuPanel"));
  EXPECT_FALSE(ScreenShowing("Canvas/VehicleSelectionPanel"));
  EXPECT_EQ(Text("Canvas/MainMenuPanel/TotalCash"), "CASH: 1 $");
  EXPECT_EQ(Text("Canvas/GamePlay/Stats/TotalCashInGame"), "1 $");
  const json state = State();
  EXPECT_EQ(state["volume"], 1.0);
  EXPECT_EQ(state["timeScale"], 1.0);
}

// The same key is a toggle here. The first press lays the quit panel over the menu, which stays
// showing, and sets the time scale to 0; the second takes the panel away and puts the scale back
// to 1.
TEST_F(Scenario, TheBackKeyInTheMainMenuAsksToQuitAndFreezesTime) {
  Frames(1);
  Key("Escape");
  EXPECT_TRUE(ScreenShowing("Canvas/Quit_Panel"));
  EXPECT_TRUE(ScreenShowing("Canvas/MainMenuPanel"));
  EXPECT_EQ(State()["timeScale"], 0.0);
  Key("Escape");
  EXPECT_FALSE(ScreenShowing("Canvas/Quit_Panel"));
  EXPECT_EQ(State()["timeScale"], 1.0);
}

TEST_F(Scenario, TheGarageAndBackAgain) {
  Frames(1);
  Tap("Canvas/MainMenuPanel/GoToGarage");
  EXPECT_TRUE(ScreenShowing("Canvas/VehicleSelectionPanel"));
  EXPECT_FALSE(ScreenShowing("Canvas/MainMenuPanel"));
  // With the starting balance the first vehicle has no lock showing and the second has one.
  EXPECT_FALSE(Showing("Canvas/VehicleSelectionPanel/Vehicles/Play 0/Lock 0"));
  EXPECT_TRUE(Showing("Canvas/VehicleSelectionPanel/Vehicles/Play 1/Lock 1"));
  Key("Escape");
  EXPECT_TRUE(ScreenShowing("Canvas/MainMenuPanel"));
}

// The tap comes before any frame has run, unlike in the other garage test. If the first frame put
// up the main menu unconditionally, it would cover the garage the tap had just opened.
TEST_F(Scenario, ATapBeforeTheFirstStepIsNotUndoneByIt) {
  Tap("Canvas/MainMenuPanel/GoToGarage");
  Frames(1);
  EXPECT_TRUE(ScreenShowing("Canvas/VehicleSelectionPanel"));
  EXPECT_FALSE(ScreenShowing("Canvas/MainMenuPanel"));
}

TEST_F(Scenario, PauseResumeAndTheMissionOverlayGuard) {
  Frames(1);
  Call("LoadingOff");  // the ride starts: the driving screen
  EXPECT_TRUE(ScreenShowing("Canvas/GamePlay"));
  Tap("Canvas/GamePlay/Pause_Resume");
  EXPECT_TRUE(ScreenShowing("Canvas/Pause_Panel"));
  EXPECT_FALSE(ScreenShowing("Canvas/GamePlay"));
  json state = State();
  EXPECT_EQ(state["timeScale"], 0.0);
  EXPECT_EQ(state["volume"], 0.0);
  // Compared for exact equality below: at time scale 0 a full second of stepping must add nothing
  // at all to game time.
  const double frozen = state["time"];
  Step(1);
  EXPECT_EQ(State()["time"], frozen) << "game time stands still while paused";
  Key("Escape");
  state = State();
  EXPECT_FALSE(ScreenShowing("Canvas/Pause_Panel"));
  EXPECT_EQ(state["timeScale"], 1.0);
  EXPECT_EQ(state["volume"], 1.0);

  // With a mission offer on screen the pause button only clicks.
  Runtime().GetScene().Find("Canvas/mission_Assign_panel")->SetActive(true);
  // The answer is dropped on purpose. Reading the sounds clears those of the earlier taps, so the
  // next read holds just the click of the tap that follows.
  Send({{"cmd", "sounds"}});
  Tap("Canvas/GamePlay/Pause_Resume");
  EXPECT_FALSE(ScreenShowing("Canvas/Pause_Panel"));
  EXPECT_EQ(State()["timeScale"], 1.0);
  const json sounds = Send({{"cmd", "sounds"}})["sounds"];
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["clip"], "btn_click");
}

TEST_F(Scenario, ASecondInstructionWithinThreeSecondsGoesWithTheFirst) {
  Frames(1);
  Call("SetInstructionText", {"Find the car"});
  EXPECT_TRUE(ScreenShowing("Canvas/InstructionTextObj"));
  Step(2);
  Call("SetInstructionText", {"Drive to the marker"});
  EXPECT_EQ(Text("Canvas/InstructionTextObj/Text"), "Drive to the marker");
  // This is 3.1 s after the first text but only 1.1 s after the second. The panel closes on the
  // first text's three seconds; if the second text restarted the wait, it would still be showing.
  Step(1.1);
  EXPECT_FALSE(ScreenShowing("Canvas/InstructionTextObj"));
}

TEST_F(Scenario, TheRateUsPromptOnTheFifthRefill) {
  Frames(1);
  for (int i = 0; i < 4; ++i) Call("Rate_us_popup");
  EXPECT_FALSE(ScreenShowing("Canvas/Rate_us_popup_panel"));
  Call("Rate_us_popup");
  EXPECT_TRUE(ScreenShowing("Canvas/Rate_us_popup_panel"));
  Tap("Canvas/Rate_us_popup_panel/Card/close_Rate_us_popup");
  EXPECT_FALSE(ScreenShowing("Canvas/Rate_us_popup_panel"));
  // Closing the prompt leaves the setting at 0, and five more calls bring the prompt back. The
  // RateUs button stores 10 instead.
  EXPECT_EQ(IntSetting("Game Won"), 0);
  for (int i = 0; i < 5; ++i) Call("Rate_us_popup");
  EXPECT_TRUE(ScreenShowing("Canvas/Rate_us_popup_panel"));
  Tap("Canvas/Rate_us_popup_panel/Card/RateUs");
  EXPECT_FALSE(ScreenShowing("Canvas/Rate_us_popup_panel"));
  EXPECT_EQ(IntSetting("Game Won"), 10);
  const json urls = Send({{"cmd", "urls"}})["urls"];
  // Exactly one address over the whole test, so closing the first prompt opened none. The
  // assertion also guards the index below.
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_TRUE(urls[0].get<std::string>().starts_with("https://"));
}

TEST_F(Scenario, NoInterstitialMeansNoAdvertWait) {
  Send({{"cmd", "ads"}, {"mode", "never"}});
  Call("LoadInterstitial");
  Frames(2);
  Call("show_admob");
  // Looks every half second for 5 s, longer than the roughly 3 s an advert wait lasts when an
  // interstitial is loaded, so a panel that opens late is caught too.
  for (int i = 0; i < 10; ++i) {
    Step(0.5);
    ASSERT_FALSE(ScreenShowing("Canvas/loading_advert_panel"));
  }
}

TEST_F(Scenario, ALoadedInterstitialShowsAfterTwoSecondsOfAdvertWait) {
  Send({{"cmd", "ads"}, {"mode", "instant"}});
  Call("LoadInterstitial");
  Frames(2);
  Call("show_admob");
  EXPECT_TRUE(ScreenShowing("Canvas/loading_advert_panel"));
  // Times from show_admob: at 1.9 s the panel is up without an advert, at 2.1 s the advert is
  // showing, and by 3.0 s the panel is gone.
  Step(1.9);
  EXPECT_TRUE(ScreenShowing("Canvas/loading_advert_panel"));
  EXPECT_FALSE(Send({{"cmd", "ads"}})["showingInterstitial"].get<bool>());
  Step(0.2);
  EXPECT_TRUE(Send({{"cmd", "ads"}})["showingInterstitial"].get<bool>());
  Step(0.9);
  EXPECT_FALSE(ScreenShowing("Canvas/loading_advert_panel"));
}

TEST_F(Scenario, EveryAdvertEventIsLoggedWithItsExactLine) {
  // Set before the first frame, because that frame already requests adverts. In manual mode their
  // events come when the test sends them, so no stray line upsets the counts.
  Send({{"cmd", "ads"}, {"mode", "manual"}});
  Frames(1);  // first start: a top banner, an interstitial and two video loads are pending
  // Called to empty the log of start-up lines; each later read then sees what the event just sent
  // has added.
  LogTexts();
  struct Case {
    const char* event;
    const char* line;
  };
  // The failure cases send no message of their own and expect the default, "No fill".
  const Case cases[] = {
      {"banner_loaded", "HandleAdLoaded event received"},
      {"banner_failed", "HandleFailedToReceiveAd event received with message: No fill"},
      {"banner_opened", "HandleAdOpened event received"},
      {"banner_closed", "HandleAdClosed event received"},
      {"banner_left", "HandleAdLeftApplication event received"},
      {"interstitial_loaded", "HandleInterstitialLoaded event received"},
      {"interstitial_failed",
       "HandleInterstitialFailedToLoad event received with message: No fill"},
      {"interstitial_opened", "HandleInterstitialOpened event received"},
      {"interstitial_closed", "HandleInterstitialClosed event received"},
      {"interstitial_left", "HandleInterstitialLeftApplication event received"},
      {"rewarded_loaded", "HandleRewardBasedVideoLoaded event received"},
      {"rewarded_failed",
       "HandleRewardBasedVideoFailedToLoad event received with message: No fill"},
      {"rewarded_opened", "HandleRewardBasedVideoOpened event received"},
      {"rewarded_started", "HandleRewardBasedVideoStarted event received"},
      {"rewarded_closed", "HandleRewardBasedVideoClosed event received"},
      {"rewarded_left", "HandleRewardBasedVideoLeftApplication event received"},
  };
  for (const Case& c : cases) {
    Send({{"cmd", "ads"}, {"event", c.event}});
    const auto lines = LogTexts();
    // Exactly one, not at least one: a handler subscribed twice would log its line twice and fail
    // here.
    EXPECT_EQ(Count(lines, c.line), 1) << c.event;
  }
  // A message sent with the event replaces the default and must reach the log unchanged.
  Send({{"cmd", "ads"}, {"event", "interstitial_failed"}, {"message", "Network error"}});
  EXPECT_EQ(Count(LogTexts(),
                  "HandleInterstitialFailedToLoad event received with message: Network error"),
            1);
}

TEST_F(Scenario, QuitFlushesTheSettings) {
  Frames(1);
  Send({{"cmd", "set_setting"}, {"key", "Doller"}, {"type", "int"}, {"value", 250}});
  Send({{"cmd", "quit"}});
  app::RuntimeOptions options;
  // A second runtime on the same data folder shares no memory with the first one's settings, so it
  // can show 250 only if quitting wrote the value to disk.
  options.dataDir = Runtime().DataDir();
  app::Runtime again(options);
  // The label is read after one frame, as in the other tests, so that start-up has filled in the
  // cash text.
  again.Frame();
  app::AutomationSession session(again);
  const json answer = session.Handle({{"cmd", "get"}, {"path", "Canvas/MainMenuPanel/TotalCash"}});
  // A missing text falls back to an empty string, which fails the comparison instead of throwing.
  EXPECT_EQ(answer.value("text", ""), "CASH: 250 $");
}

}  // namespace
}  // namespace scenario

namespace scenario {
namespace {

TEST_F(Scenario, TheLoadingBarFillsOverTheLoadingScreen) {
  Frames(1);
  Tap("Canvas/MainMenuPanel/GoToGarage");
  Tap("Canvas/VehicleSelectionPanel/Vehicles/Play 0");
  EXPECT_TRUE(ScreenShowing("Canvas/LoadingPanel"));
  // Half full at 1.45 s puts the full bar at about 2.9 s. The next step brings the total to 3.05
  // s, just past that, when the loading screen must be gone.
  Step(1.45);
  EXPECT_NEAR(Get("Canvas/LoadingPanel/Progress")["fill"].get<double>(), 0.5, 0.05);
  Step(1.6);
  EXPECT_FALSE(ScreenShowing("Canvas/LoadingPanel")) << "the ride has started";
}

}  // namespace
}  // namespace scenario
