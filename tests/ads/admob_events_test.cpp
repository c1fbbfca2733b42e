// What the manager writes for each SDK event, and the names buttons and the automation channel
// reach it by.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "engine/scene/value.h"
#include "tests/ads/ads_fixture.h"

namespace ads::testing {
namespace {

using engine::ads::FakeAdSdk;

// One SDK event and the log line it must produce. raise takes the SDK, not an advert, because the
// banner and the interstitial exist only once the test body has requested them.
struct EventCase {
  const char* name;
  std::function<void(FakeAdSdk&)> raise;
  std::string line;
};

// Joins the shared fixture with the parameter, so each case starts with a fixture of its own.
class EventLines : public AdsFixture, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventLines, EachEventWritesExactlyItsLine) {
  const EventCase& c = GetParam();
  AdmobManager& m = StartManager();
  // The banner and interstitial cases raise their events on the last advert created, so both must
  // be requested first. The video cases use sdk.Video() and need no request here.
  m.RequestBanner();
  m.RequestInterstitial(false);
  // Drops whatever starting and requesting logged, so the count below covers the raised event
  // alone.
  log.Clear();

  c.raise(sdk);

  const std::vector<engine::LogLine> lines = log.Lines();
  // An assertion that stops the test, since lines[0] does not exist when nothing was logged.
  // Exactly one line also rules out a handler that is attached twice.
  ASSERT_EQ(lines.size(), 1u);
  // Holds for the failure events too: a failed load is logged as Info, not as a warning or an
  // error.
  EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
  EXPECT_EQ(lines[0].text, c.line);
}

// The lines are compared whole, and their wording does not always follow the operation names: the
// banner's failure reads HandleFailedToReceiveAd while the operation is HandleAdFailedToLoad.
// Failure cases expect the SDK's message after the colon. The last argument names each test after
// its case, so case names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sdk, EventLines,
    ::testing::Values(
        EventCase{"AdLoaded", [](FakeAdSdk& s) { s.LastBanner()->OnAdLoaded.Raise(); },
                  "HandleAdLoaded event received"},
        EventCase{"AdFailedToLoad", [](FakeAdSdk& s) { s.LastBanner()->OnAdFailedToLoad.Raise("No fill"); },
                  "HandleFailedToReceiveAd event received with message: No fill"},
        EventCase{"AdOpened", [](FakeAdSdk& s) { s.LastBanner()->OnAdOpening.Raise(); },
                  "HandleAdOpened event received"},
        EventCase{"AdClosed", [](FakeAdSdk& s) { s.LastBanner()->OnAdClosed.Raise(); },
                  "HandleAdClosed event received"},
        EventCase{"AdLeftApplication", [](FakeAdSdk& s) { s.LastBanner()->OnAdLeavingApplication.Raise(); },
                  "HandleAdLeftApplication event received"},
        EventCase{"InterstitialLoaded", [](FakeAdSdk& s) { s.LastInterstitial()->OnAdLoaded.Raise(); },
                  "HandleInterstitialLoaded event received"},
        EventCase{"InterstitialFailedToLoad",
                  [](FakeAdSdk& s) { s.LastInterstitial()->OnAdFailedToLoad.Raise("Network error"); },
                  "HandleInterstitialFailedToLoad event received with message: Network error"},
        EventCase{"InterstitialOpened", [](FakeAdSdk& s) { s.LastInterstitial()->OnAdOpening.Raise(); },
                  "HandleInterstitialOpened event received"},
        EventCase{"InterstitialClosed", [](FakeAdSdk& s) { s.LastInterstitial()->OnAdClosed.Raise(); },
                  "HandleInterstitialClosed event received"},
        EventCase{"InterstitialLeftApplication",
                  [](FakeAdSdk& s) { s.LastInterstitial()->OnAdLeavingApplication.Raise(); },
                  "HandleInterstitialLeftApplication event received"},
        EventCase{"VideoLoaded", [](FakeAdSdk& s) { s.Video().OnAdLoaded.Raise(); },
                  "HandleRewardBasedVideoLoaded event received"},
        EventCase{"VideoFailedToLoad", [](FakeAdSdk& s) { s.Video().OnAdFailedToLoad.Raise("Invalid request"); },
                  "HandleRewardBasedVideoFailedToLoad event received with message: Invalid request"},
        EventCase{"VideoOpened", [](FakeAdSdk& s) { s.Video().OnAdOpening.Raise(); },
                  "HandleRewardBasedVideoOpened event received"},
        EventCase{"VideoStarted", [](FakeAdSdk& s) { s.Video().OnAdStarted.Raise(); },
                  "HandleRewardBasedVideoStarted event received"},
        EventCase{"VideoClosed", [](FakeAdSdk& s) { s.Video().OnAdClosed.Raise(); },
                  "HandleRewardBasedVideoClosed event received"},
        EventCase{"VideoLeftApplication", [](FakeAdSdk& s) { s.Video().OnAdLeavingApplication.Raise(); },
                  "HandleRewardBasedVideoLeftApplication event received"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsFixture, HandlersRequestNoReplacementAdverts) {
  AdmobManager& m = StartManager();
  m.RequestBanner();
  m.RequestInterstitial(false);
  // Forgets the calls made by the two requests, so what is recorded from here on comes from the
  // event handlers.
  sdk.ClearCalls();

  sdk.LastBanner()->OnAdFailedToLoad.Raise("No fill");
  sdk.LastInterstitial()->OnAdFailedToLoad.Raise("No fill");
  // Closing is raised as well as failing, as both are moments when a manager might load the next
  // advert by itself.
  sdk.LastInterstitial()->OnAdClosed.Raise();
  sdk.Video().OnAdFailedToLoad.Raise("No fill");
  sdk.Video().OnAdClosed.Raise();

  // Not only loads: creating, showing or any other recorded call would fail the test.
  EXPECT_TRUE(sdk.Calls().empty());
}

TEST_F(AdsFixture, ReplacedBannerEventsAreNotHeard) {
  AdmobManager& m = StartManager();
  m.RequestBanner();
  m.RequestBanner();
  log.Clear();

  // Raised on the banner of the second request. A count of 1 means that one event still gives one
  // line after two requests.
  sdk.LastBanner()->OnAdLoaded.Raise();

  EXPECT_EQ(log.Count("HandleAdLoaded event received"), 1);
}

// Buttons, scheduled calls and the automation channel use these exact names.
TEST_F(AdsFixture, OperationsAreReachableByTheirNames) {
  AdmobManager& m = StartManager();
  // A missing operation shows up as a null result, and the name is printed with the failure. The
  // loop goes on after one, so a single run lists every missing name.
  for (const char* name :
       {"RegisterRewardEvents", "RequestBanner", "ShowBannerAd", "HideBannerAd", "DestroyBannerAd",
        "RequestInterstitial", "IsInterstitialReady", "ShowInterstitial", "RequestRewardedVideo",
        "ShowRewardBasedVideo", "HandleAdLoaded", "HandleAdFailedToLoad", "HandleAdOpened", "HandleAdClosed",
        "HandleAdLeftApplication", "HandleInterstitialLoaded", "HandleInterstitialFailedToLoad",
        "HandleInterstitialOpened", "HandleInterstitialClosed", "HandleInterstitialLeftApplication",
        "HandleRewardBasedVideoLoaded", "HandleRewardBasedVideoFailedToLoad", "HandleRewardBasedVideoOpened",
        "HandleRewardBasedVideoStarted", "HandleRewardBasedVideoClosed",
        "HandleRewardBasedVideoLeftApplication"})
    EXPECT_NE(m.Class().FindOp(name), nullptr) << name;

  EXPECT_TRUE(m.CallOp("RequestBanner"));
  // Arguments travel as a list of engine values; this true is the one behind the Interstitial.Show
  // expected at the end.
  const std::vector<engine::Value> showNow{true};
  EXPECT_TRUE(m.CallOp("RequestInterstitial", showNow));
  engine::Value ready;
  // The operation's return value comes back through the last argument, while CallOp's own result
  // is checked separately.
  EXPECT_TRUE(m.CallOp("IsInterstitialReady", {}, &ready));
  EXPECT_EQ(ready, engine::Value(false));
  // The answer follows the loaded state of the advert: false before this line, true after it.
  sdk.LastInterstitial()->SetLoaded(true);
  EXPECT_TRUE(m.CallOp("IsInterstitialReady", {}, &ready));
  EXPECT_EQ(ready, engine::Value(true));
  const std::vector<engine::Value> car{std::string("Car")};
  EXPECT_TRUE(m.CallOp("RequestRewardedVideo", car));

  // Compares the whole list in order, so an extra or swapped call fails too. The two readiness
  // questions leave no entry, and the argument "Car" shows up as the advert unit 1111/car.
  EXPECT_EQ(sdk.Calls(), (Calls{"CreateBanner(1111/banner, Banner, Bottom)", "Banner.LoadAd",
                                "CreateInterstitial(1111/interstitial)", "Interstitial.LoadAd",
                                "Interstitial.Show", "RewardedVideo.LoadAd(1111/car)"}));
}

}  // namespace
}  // namespace ads::testing
