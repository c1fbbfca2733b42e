// The mission flow of the scene controller: offers on their timers, acceptance, results and the
// reward, Continue, free ride and the mission map. The mission templates here are small
// stand-ins that carry a MissionHandler of a kind with nothing but a countdown.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/graphics/camera.h"
#include "missions/mission_handler.h"
#include "ride_fixture.h"
#include "traffic/traffic_lane_manager.h"

namespace game::testing {
namespace {

// A scenario starts a ride with replaceable missions, brings up an offer by waiting or by calling
// the controller directly, accepts it and reports the result itself. Times are game time, counted
// from the end of the loading screen.
class MissionFlowTest : public RideFixture {
 protected:
  // Ten playable stand-ins: a countdown of a minute, no goal of their own (the test reports).
  void UseStandInMissions() {
    // A mission number indexes both lists, so they are emptied and refilled together. Entry 3 of
    // one has to belong to entry 3 of the other.
    h->mission_environment.clear();
    h->Mission_description_string.clear();
    for (int i = 0; i < 10; ++i) {
      h->Mission_description_string.push_back("Offer " + std::to_string(i));
      templates_[i] = {"Mission " + std::to_string(i), [](engine::GameObject& root) {
                         auto& handler = root.AddComponent<missions::MissionHandler>();
                         handler.ThisMissionNo = 11;
                         // A minute is longer than the 21 s that the slowest scenario here leaves
                         // a mission running, so the countdown does not end one by itself.
                         handler.CountDown = 60;
                       }};
      // The controller's list takes pointers, so the templates live in the fixture's array, which
      // lasts as long as the test.
      h->mission_environment.push_back(&templates_[i]);
    }
  }
  void StartRideWithMissions(int videosWatched = 110) {
    // Stored before the game starts. The default of 110 videos is enough for the highest unlock
    // level, so the choice of vehicle is not held up by a lock.
    settings->SetInt("VideosWatched", videosWatched);
    StartGame();
    // Needs the controller that StartGame brings up, and has to be done before the ride can draw
    // an offer from the lists.
    UseStandInMissions();
    StartRide(kCar);  // the first offer is due 20 s from here
    // Messages and sounds from starting up are dropped, so later checks see just what the scenario
    // caused.
    log.Clear();
    audio.ClearHistory();
  }
  bool OfferShowing() { return h->mission_Assign_panel->Showing(); }
  // Runs frames until an offer shows (at most `limit` seconds); the game time it showed.
  double SecondsUntilOffer(double limit) {
    // Steps one frame at a time, so the time returned is exact to a frame. If no offer comes, the
    // check below fails but the current time is still returned.
    for (int frame = 0; frame < int(limit / kFrame) && !OfferShowing(); ++frame) Frame();
    EXPECT_TRUE(OfferShowing());
    return scene->GetTime().time;
  }
  // Accepts offer `i` straight away.
  void Accept(int i) {
    // Names the mission directly instead of waiting for the random draw, which leaves the ride's
    // own first offer still scheduled.
    h->Mission_Assign_panel(i);
    h->GO();
    Frame();
  }
  int Traffic() {
    auto* manager = scene->Get<traffic::TrafficLaneManager>();
    // -1 means there is no traffic manager, which keeps that case apart from a manager with no
    // vehicles out.
    return manager ? manager->TotalAIVehicles : -1;
  }
  bool Logged(const std::string& part) {
    for (const auto& line : log.Lines())
      if (line.text.find(part) != std::string::npos) return true;
    return false;
  }
  // Rows count from zero, so a result of two stars belongs to row 1.
  bool StarRowShowing(int row) { return h->stars[static_cast<std::size_t>(row)]->Showing(); }

  engine::Template templates_[10];
};

TEST_F(MissionFlowTest, OffersComeTwentySecondsIntoTheRideStaySevenAndReturnThirtyLater) {
  StartRideWithMissions();
  // The ride has already run for 0.1 s when StartRide returns, so its start lies that far back.
  const double rideStart = scene->GetTime().time - 0.1;  // LoadingOff ran 2.9 s after Play
  const double offered = SecondsUntilOffer(30);
  EXPECT_NEAR(offered - rideStart, 20, 0.05);
  EXPECT_EQ(h->mission_no, h->RandomNumber);
  EXPECT_GE(h->RandomNumber, 0);
  EXPECT_LT(h->RandomNumber, 10);
  EXPECT_EQ(h->Mission_des_text->GetText(),
            h->Mission_description_string[static_cast<std::size_t>(h->RandomNumber)]);

  // 6.8 s is just inside the seven seconds and the next 0.4 s goes just past them, which pins the
  // time-out from both sides.
  Seconds(6.8);
  EXPECT_TRUE(OfferShowing());
  Seconds(0.4);
  EXPECT_FALSE(OfferShowing()) << "the offer times out after 7 s";
  // Measured from one appearance to the next: 7 s on screen plus 30 s of waiting makes 37.
  EXPECT_NEAR(SecondsUntilOffer(40) - offered, 37, 0.05)
      << "the next offer comes 30 s after a timed-out one";
}

TEST_F(MissionFlowTest, AbortClosesTheOfferAndTheNextOneComesThirtySecondsLater) {
  StartRideWithMissions();
  SecondsUntilOffer(30);
  h->Abort();
  // The 30 s are counted from the abort. Counting from the appearance, as for a time-out, would
  // give a different figure.
  const double aborted = scene->GetTime().time;
  Frame();
  EXPECT_FALSE(OfferShowing());
  EXPECT_TRUE(h->GamePlay->Showing());
  EXPECT_NEAR(SecondsUntilOffer(40) - aborted, 30, 0.05)
      << "the aborted offer's own time-out was cancelled, the next offer is 30 s away";
}

TEST_F(MissionFlowTest, OffersArePostponedByTwentySecondsOverThePauseScreen) {
  StartRideWithMissions();
  Seconds(10);
  h->Pause_Resume();  // time stands still while paused, so the offer falls due behind it
  h->Pause_Resume();
  Seconds(9);
  h->Pause_Resume();
  Frame();
  // Called by hand about 19 s into the ride. The refusal puts the offer off by 20 s, and the two
  // waits below add up to 20.2 s, just past that.
  h->RandomMission();  // due now, but the pause screen shows
  EXPECT_FALSE(OfferShowing());
  h->Pause_Resume();
  Seconds(1.2);        // the ride's own offer (20 s) is also postponed...
  Seconds(19);
  EXPECT_TRUE(OfferShowing()) << "...by 20 s";
}

TEST_F(MissionFlowTest, AnOfferFallingDueDuringAMissionOrItsResultWaitsForTheRide) {
  StartRideWithMissions();
  Accept(3);  // the ride's own first offer is still pending
  // The ride's first offer falls due at 20 s, inside this wait, while the mission is still
  // running.
  Seconds(21);
  EXPECT_FALSE(OfferShowing());
  h->Mission_Completed_Fn(1);
  Seconds(20);
  EXPECT_FALSE(OfferShowing()) << "not over the result screen";
  h->Continue();
  const double continued = scene->GetTime().time;
  // The postponed offer was put off in steps of 20 s, so it can come sooner than 20 s after
  // Continue but not later. The extra 0.05 allows for whole frames.
  EXPECT_LE(SecondsUntilOffer(25) - continued, 20.05) << "the ride's offers go on after it";
}

TEST_F(MissionFlowTest, RadioCallsAndTheOfferTextSizeFollowTheMissionNumber) {
  StartRideWithMissions();
  struct Case {
    int mission;
    const char* call;  // "" for none
    const char* answer;
    int fontSize;
  };
  // The numbers sit on both sides of the changes. The call stops between 2 and 3 and a different
  // one starts at 5, the answer changes between 4 and 5, and mission 7 alone in this table has the
  // smaller text.
  const Case cases[] = {{0, "HeavyFire", "persuitOfsuspect", 200},
                        {2, "HeavyFire", "persuitOfsuspect", 200},
                        {3, "", "persuitOfsuspect", 200},
                        {4, "", "persuitOfsuspect", 200},
                        {5, "NeedTransport", "transportIsInway", 200},
                        {7, "NeedTransport", "transportIsInway", 160},
                        {9, "NeedTransport", "transportIsInway", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mission " + std::to_string(c.mission));
    audio.ClearHistory();
    h->Mission_Assign_panel(c.mission);
    h->RadioSoundForAssignMission(c.mission);
    EXPECT_EQ(h->Mission_des_text->fontSize, c.fontSize);
    // Both calls are summed, so a wrong or doubled call shows up as well as a missing one. An
    // empty string's first character is zero, which makes the expected sum 0.
    EXPECT_EQ(SoundsHeard("HeavyFire") + SoundsHeard("NeedTransport"), *c.call ? 1 : 0);
    if (*c.call) {
      EXPECT_EQ(SoundsHeard(c.call), 1);
    }
    h->RadioRespondOfPlayer(c.mission);
    EXPECT_EQ(SoundsHeard(c.answer), 1);
  }
}

TEST_F(MissionFlowTest, AcceptingStartsTheMissionWithoutTrafficAndWithTheMissionMap) {
  StartRideWithMissions();
  // Traffic has to be out beforehand, or the zero checked later would prove nothing.
  ASSERT_GT(Traffic(), 0);
  Seconds(20.2);
  ASSERT_TRUE(OfferShowing());
  // Read before accepting, because the mission that starts has to be the one that was on offer.
  const int offered = h->mission_no;
  h->GO();
  Frame();
  EXPECT_FALSE(OfferShowing());
  EXPECT_TRUE(h->mission_continue);
  ASSERT_TRUE(h->CurrentMission);
  EXPECT_EQ(h->CurrentMission->Name(), "Mission " + std::to_string(offered));
  // The flag reads opposite to its name: it is true while traffic is out and false once a mission
  // has sent it away.
  EXPECT_FALSE(h->DestroyTraffic);
  Seconds(1);
  EXPECT_EQ(Traffic(), 0);
  EXPECT_TRUE(h->MiniMap->Child(1).Showing());
  EXPECT_FALSE(h->Stats->Showing());
  Seconds(10);
  EXPECT_FALSE(OfferShowing()) << "the accepted offer's time-out was cancelled";
}

TEST_F(MissionFlowTest, ReturnAcceptsTheOfferAndContinuesAfterTheResult) {
  StartRideWithMissions();
  // With neither an offer nor a result on screen, the key has to leave the ride alone.
  PressKey(engine::Key::Return);  // nothing to confirm yet
  EXPECT_FALSE(h->CurrentMission);
  h->Mission_Assign_panel(3);
  Frame();
  PressKey(engine::Key::Return);
  ASSERT_TRUE(h->CurrentMission);
  EXPECT_TRUE(h->mission_continue);
  h->Mission_Failed_Fn();
  Frame();
  PressKey(engine::Key::Return);
  EXPECT_FALSE(h->M_failed_Panel->Showing());
  EXPECT_TRUE(h->GamePlay->Showing());
}

TEST_F(MissionFlowTest, TheFireKeyLaunchesMissilesOnlyWhileTheMissileButtonShows) {
  StartRideWithMissions();
  GetIn();
  PressKey(engine::Key::F);
  EXPECT_FALSE(h->Missile) << "no missiles outside a chase";
  // The button is shown by hand, so the key is seen to depend on it and not on a running mission.
  h->missileShotBtnCar->SetActive(true);  // a chase shows the button
  PressKey(engine::Key::F);
  EXPECT_TRUE(h->Missile);
}

TEST_F(MissionFlowTest, AWinPaysStarsPlusThirtyOnceAndShowsItsStarRow) {
  StartRideWithMissions();
  Accept(6);
  const engine::Vec3 cameraBefore = h->MainCamera->GetTransform().Position();
  h->Mission_Completed_Fn(2);
  Frame();
  EXPECT_TRUE(h->M_complete_Panel->Showing());
  EXPECT_FALSE(h->GamePlay->Showing());
  EXPECT_FALSE(h->mission_continue);
  EXPECT_EQ(h->cash_on_MC->GetText(), "You won 32 $");
  // No cash is stored at first and a missing entry reads as 1, so 2 stars + 30 gives 1 + 32 = 33.
  EXPECT_EQ(settings->GetInt("Doller", 1), 33);
  EXPECT_EQ(h->TotalCashInGame->GetText(), "33 $");
  EXPECT_FALSE(StarRowShowing(0));
  EXPECT_TRUE(StarRowShowing(1));
  EXPECT_FALSE(StarRowShowing(2));
  EXPECT_NEAR(h->MainCamera->GetTransform().Position().y, cameraBefore.y + 10, 1e-3f);

  // Late and repeated reports change nothing.
  h->Mission_Completed_Fn(3);
  h->Mission_Failed_Fn();
  Frame();
  EXPECT_EQ(settings->GetInt("Doller", 1), 33);
  EXPECT_FALSE(h->M_failed_Panel->Showing());
  EXPECT_TRUE(StarRowShowing(1));
}

TEST_F(MissionFlowTest, AFailureShowsTheFailedScreenAndALateWinPaysNothing) {
  StartRideWithMissions();
  Accept(1);
  h->Mission_Failed_Fn();
  // Comes in the same frame as the failure, so the first report has to settle the result at once
  // and not on the next frame.
  h->Mission_Completed_Fn(3);
  Frame();
  EXPECT_TRUE(h->M_failed_Panel->Showing());
  EXPECT_FALSE(h->M_complete_Panel->Showing());
  EXPECT_EQ(settings->GetInt("Doller", 1), 1);
}

TEST_F(MissionFlowTest, TheRewardSaturatesAtTheLargestCash) {
  // Ten below the limit, while three stars pay 33: a plain addition would overflow the int.
  settings->SetInt("Doller", std::numeric_limits<int>::max() - 10);
  StartRideWithMissions();
  Accept(0);
  h->Mission_Completed_Fn(3);
  EXPECT_EQ(settings->GetInt("Doller", 1), std::numeric_limits<int>::max());
}

TEST_F(MissionFlowTest, ContinueClearsTheMissionBringsTrafficBackAndAnnouncesAnUnlock) {
  settings->SetInt("Doller", 40);  // the win crosses the first cash level (50)
  // No videos are stored, because 110 would already mean the top unlock level and leave nothing to
  // announce. The win takes cash from 40 to 73, past the level at 50.
  StartRideWithMissions(0);
  Accept(8);
  Seconds(1);
  h->Mission_Completed_Fn(3);
  Frame();
  h->Continue();
  Frame();
  EXPECT_FALSE(h->CurrentMission);
  EXPECT_FALSE(h->M_complete_Panel->Showing());
  EXPECT_TRUE(h->GamePlay->Showing());
  EXPECT_TRUE(Camera().Enabled());
  EXPECT_TRUE(Car().engineRunning);
  EXPECT_TRUE(h->DestroyTraffic);
  EXPECT_GT(Traffic(), 0);
  EXPECT_FALSE(h->MiniMap->Child(1).Showing());
  EXPECT_TRUE(h->Stats->Showing());
  Seconds(1.1);
  EXPECT_TRUE(h->PlayerGotunlock_Panel->Showing());
  // Together with the 1.1 s above this makes just over 20 s since Continue.
  Seconds(19);
  EXPECT_TRUE(OfferShowing()) << "the next offer comes 20 s after Continue";
}

TEST_F(MissionFlowTest, FreeRideLetsAPendingOfferComeOnceAndThenNoMore) {
  StartRideWithMissions();
  h->SetFreeRideMode();
  EXPECT_TRUE(h->FreeModeTick->Showing());
  Seconds(20.2);
  EXPECT_TRUE(OfferShowing()) << "the offer scheduled before free ride still comes";
  Seconds(7);
  EXPECT_FALSE(OfferShowing());
  // A timed-out offer would normally return after 30 s. Waiting twice as long shows that free ride
  // did not schedule another.
  Seconds(60);
  EXPECT_FALSE(OfferShowing());
  h->SetFreeRideMode();
  EXPECT_FALSE(h->FreeModeTick->Showing());
}

TEST_F(MissionFlowTest, HomeEndsTheMissionAndItsPendingOffers) {
  StartRideWithMissions();
  Accept(2);
  h->Home();
  Frame();
  EXPECT_FALSE(h->CurrentMission);
  EXPECT_FALSE(h->mission_continue)
      << "a flag left standing would stop the next ride's fuel tick";
  EXPECT_FALSE(h->freeRideMode);
  EXPECT_TRUE(h->PlayerCar) << "the vehicle stays until the next Play";
  // A call left scheduled would bring an offer up over the menus or early in the next ride.
  EXPECT_FALSE(h->IsInvoking("RandomMission"));
}

TEST_F(MissionFlowTest, AMissionThatCannotBePlayedIsRefusedAndTheRideGoesOn) {
  StartRideWithMissions();
  // Three ways to be unplayable: a template that builds an object without a handler, a null entry,
  // and number 12, which lies beyond the ten entries and so has no text either.
  engine::Template empty{"Mission 4", [](engine::GameObject&) {}};
  h->mission_environment[4] = &empty;
  h->mission_environment[9] = nullptr;
  struct Case {
    int mission;
    const char* logged;
  };
  for (const Case& c : {Case{4, "'Mission 4' has no MissionHandler"},
                        Case{9, "no mission template for mission 9"},
                        Case{12, "no mission template for mission 12"}}) {
    SCOPED_TRACE(c.mission);
    // Cleared for each case, so that a message logged for an earlier mission cannot satisfy this
    // one.
    log.Clear();
    h->Mission_Assign_panel(c.mission);
    h->GO();
    Frame();
    EXPECT_FALSE(h->mission_continue);
    EXPECT_FALSE(h->CurrentMission);
    EXPECT_FALSE(OfferShowing());
    EXPECT_TRUE(h->GamePlay->Showing());
    EXPECT_TRUE(Logged(c.logged));
    if (c.mission == 12) {
      EXPECT_TRUE(Logged("no offer text for mission 12"));
    }
  }
}

}  // namespace
}  // namespace game::testing
