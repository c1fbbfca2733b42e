// The ad manager's requests as the SDK sees them: start-up, banners, the interstitial, the
// rewarded video and where its reward goes.
#include "ads/admob_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/ads/ads_fixture.h"

namespace ads::testing {
namespace {

using engine::Vec2;
using engine::ads::AdPosition;
using engine::ads::AdSize;
using engine::ads::Reward;

// ---------------------------------------------------------------- start-up and duplicates

struct StartCase {
  // Becomes the suffix of the generated test name, so within one table it must be unique and hold
  // only letters and digits, as GoogleTest requires. The other case tables use their names the
  // same way.
  const char* name;
  bool testAds;
  bool loadBannerInStart;
  // The whole start-up sequence in order, so an extra, missing or reordered SDK call fails the
  // case.
  Calls expected;
};

// AdsFixture also serves the plain TEST_F tests, so the parameter is mixed in through
// WithParamInterface instead of being part of the fixture.
class FirstStart : public AdsFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(FirstStart, InitialisesThenPreloadsCarThenFuel) {
  const StartCase& c = GetParam();
  // The callback sets the fields before the manager starts, since start-up already reads them.
  // Keeping the start calls matters only here; the other tests count on a list that begins empty
  // after StartManager.
  AdmobManager& m = StartManager(
      [&](AdmobManager& m) {
        m.testAds = c.testAds;
        m.loadBannerInStart = c.loadBannerInStart;
      },
      /*keepStartCalls=*/true);

  EXPECT_EQ(sdk.Calls(), c.expected);
  EXPECT_EQ(m.rewardBasedVideo, &sdk.Video());
  EXPECT_EQ(scene->Get<AdmobManager>(), &m);
  // Every rewarded-video event reaches the manager exactly once.
  auto& v = sdk.Video();
  // A count of 0 would mean a lost event, and 2 would mean each event is handled twice.
  for (std::size_t n : {v.OnAdLoaded.SubscriberCount(), v.OnAdFailedToLoad.SubscriberCount(),
                        v.OnAdOpening.SubscriberCount(), v.OnAdStarted.SubscriberCount(),
                        v.OnAdRewarded.SubscriberCount(), v.OnAdClosed.SubscriberCount(),
                        v.OnAdLeavingApplication.SubscriberCount()})
    EXPECT_EQ(n, 1u);
}

// The banner, when asked for, comes between initialising and the two video loads. In test mode the
// car and fuel requests share one unit id, so the same load appears twice; that is two requests,
// not a repeated one.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStart,
    ::testing::Values(
        StartCase{"Plain", false, false,
                  {"Initialize(1111~2222)", "RewardedVideo.LoadAd(1111/car)",
                   "RewardedVideo.LoadAd(1111/fuel)"}},
        StartCase{"WithBanner", false, true,
                  {"Initialize(1111~2222)", "CreateBanner(1111/banner, Banner, Bottom)", "Banner.LoadAd",
                   "RewardedVideo.LoadAd(1111/car)", "RewardedVideo.LoadAd(1111/fuel)"}},
        StartCase{"TestModeWithBanner", true, true,
                  {"Initialize(0000~test)", "CreateBanner(0000/test-banner, Banner, Bottom)", "Banner.LoadAd",
                   "RewardedVideo.LoadAd(0000/test-rewarded)", "RewardedVideo.LoadAd(0000/test-rewarded)"}}),
    [](const auto& info) { return std::string(info.param.name); });

class Duplicate : public AdsFixture, public ::testing::WithParamInterface<bool> {};

// Whether the second manager wakes in the same load as the first or in a later one, it removes
// its whole object and never touches the SDK.
TEST_P(Duplicate, SecondManagerDestroysItselfAndTheFirstStaysInstance) {
  const bool sameLoad = GetParam();
  // Between BeginLoad and EndLoad the objects are only gathered, so in the same-load case both
  // managers exist before the frame runs.
  scene->BeginLoad();
  AdmobManager& first = AddManager("First");
  // The second manager carries a different app id, so if it ever initialised the SDK, the AppId
  // check below would show 9999~9999.
  if (sameLoad) AddManager("Second", [](AdmobManager& m) { m.ANDROID_AppId = "9999~9999"; });
  scene->EndLoad();
  scene->RunFrame(kFrame);
  // In the later-load case the first manager has already been through a frame and is the
  // established instance when the second is added.
  if (!sameLoad) {
    AddManager("Second", [](AdmobManager& m) { m.ANDROID_AppId = "9999~9999"; });
    scene->RunFrame(kFrame);
  }
  scene->RunFrame(kFrame);

  EXPECT_EQ(scene->FindByName("Second"), nullptr);
  EXPECT_EQ(scene->Get<AdmobManager>(), &first);
  EXPECT_EQ(log.Count("second AdmobManager removed: Second"), 1);
  int initializes = 0;
  // rfind with position 0 matches only at the start of the text, so this adds 1 for
  // "Initialize(1111~2222)" and 0 for "Banner.LoadAd".
  for (const std::string& call : sdk.Calls()) initializes += call.rfind("Initialize(", 0) == 0;
  EXPECT_EQ(initializes, 1);
  EXPECT_EQ(sdk.AppId(), "1111~2222");
  // Had the removed manager subscribed and stayed subscribed, this would be 2 and each reward
  // would be handled twice.
  EXPECT_EQ(sdk.Video().OnAdRewarded.SubscriberCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Loads, Duplicate, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SameLoad" : "LaterLoad"; });

TEST_F(AdsFixture, DestroyedManagerLeavesTheSceneWithoutOneAndHearsNoMoreVideoEvents) {
  AdmobManager& m = StartManager();
  // With the flag at 1 a reward would be paid if the handler were still subscribed; without it the
  // empty target at the end would prove nothing.
  settings->SetInt("AdForCar", 1);
  scene->Destroy(m.Object());
  scene->RunFrame(kFrame);
  // Drops whatever start-up and destruction logged, so any line found later can only come from the
  // events raised below.
  log.Clear();

  auto& v = sdk.Video();
  v.OnAdLoaded.Raise();
  v.OnAdRewarded.Raise(Reward{"coins", 10});
  v.OnAdClosed.Raise();

  EXPECT_EQ(scene->Get<AdmobManager>(), nullptr);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(target.calls.empty());
}

TEST_F(AdsFixture, RegisteringRewardEventsAgainDoesNotPayTwice) {
  AdmobManager& m = StartManager();
  // Start-up has registered once already; this direct call and the one by operation name make
  // three registrations, yet one raised event must give exactly one payout.
  m.RegisterRewardEvents();
  EXPECT_TRUE(m.CallOp("RegisterRewardEvents"));
  settings->SetInt("AdForCar", 1);

  sdk.Video().OnAdRewarded.Raise(Reward{});

  EXPECT_EQ(target.calls, Calls{"RewardForCar"});
}

TEST_F(AdsFixture, WithoutAnSdkServiceEveryRequestIsLoggedAndAnsweredWithNothing) {
  // Replaces the fixture's scene with one that offers no SDK service, and so has to come before
  // the manager starts. The fake SDK still exists, which lets the last check prove that nothing
  // reached it.
  MakeScene(nullptr);
  AdmobManager& m = StartManager();
  m.RequestBanner();
  m.RequestBanner(AdSize::Banner(), AdPosition::Top, true);
  m.RequestBanner(Vec2(320, 50), Vec2(0, 0));
  m.ShowBannerAd();
  m.RequestInterstitial(true);
  m.ShowInterstitial();
  m.ShowRewardBasedVideo();

  EXPECT_EQ(m.bannerView, nullptr);
  EXPECT_FALSE(m.IsInterstitialReady());
  EXPECT_TRUE(log.Contains("AdmobManager: no advertising SDK service"));
  EXPECT_TRUE(sdk.Calls().empty());
}

// ---------------------------------------------------------------- banners

struct SizeCase {
  const char* name;
  BannerAdSizes size;
  std::optional<std::string> sdkSize;  // none: no banner is created
};

class BannerSizeTable : public AdsFixture, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BannerSizeTable, ConfiguredBannerReplacesTheCurrentOneWithTheSelectedSize) {
  const SizeCase& c = GetParam();
  AdmobManager& m = StartManager();
  // Gives the manager a current banner to replace; the calls are then cleared so that only the
  // replacement is compared.
  m.RequestBanner();
  sdk.ClearCalls();

  m.bannerAdsize = c.size;
  m.RequestBanner();

  // The old banner goes first, whatever the new size. A size without an SDK counterpart therefore
  // ends with this single call and no banner in its place.
  Calls expected{"Banner.Destroy"};
  if (c.sdkSize) {
    expected.push_back("CreateBanner(1111/banner, " + *c.sdkSize + ", Bottom)");
    expected.push_back("Banner.LoadAd");
  }
  EXPECT_EQ(sdk.Calls(), expected);
}

// The values 42 and -1 are no enumerators; they check that a number outside the list creates no
// banner instead of falling back to some default size.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BannerSizeTable,
    ::testing::Values(SizeCase{"Standard", BannerAdSizes::StandardBanner_320x50, "Banner"},
                      SizeCase{"Large", BannerAdSizes::LargeBanner_320x100, std::nullopt},
                      SizeCase{"MediumRectangle", BannerAdSizes::IABMediumRectangle_300x250, "MediumRectangle"},
                      SizeCase{"IAB", BannerAdSizes::IABBanner_468x60, "IABBanner"},
                      SizeCase{"Leaderboard", BannerAdSizes::Leaderboard_728x90, "Leaderboard"},
                      SizeCase{"Smart", BannerAdSizes::SmartBanner, "SmartBanner"},
                      SizeCase{"OutOfRange", static_cast<BannerAdSizes>(42), std::nullopt},
                      SizeCase{"Negative", static_cast<BannerAdSizes>(-1), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsFixture, HiddenBannerLoadsHiddenUntilShown) {
  AdmobManager& m = StartManager();
  m.RequestBanner(AdSize::MediumRectangle(), AdPosition::Center, true);

  // Hide comes after LoadAd: the banner is created and loaded like a visible one and only then
  // hidden.
  EXPECT_EQ(sdk.Calls(), (Calls{"CreateBanner(1111/banner, MediumRectangle, Center)", "Banner.LoadAd",
                                "Banner.Hide"}));
  // ASSERT stops the test here, because the next lines dereference the pointer.
  ASSERT_NE(sdk.LastBanner(), nullptr);
  EXPECT_FALSE(sdk.LastBanner()->Visible());
  m.ShowBannerAd();
  EXPECT_TRUE(sdk.LastBanner()->Visible());
}

TEST_F(AdsFixture, BannerRequestedWithoutHideIsVisible) {
  AdmobManager& m = StartManager();
  m.RequestBanner(AdSize::Banner(), AdPosition::Top, false);

  EXPECT_EQ(sdk.Calls(), (Calls{"CreateBanner(1111/banner, Banner, Top)", "Banner.LoadAd"}));
  EXPECT_TRUE(sdk.LastBanner()->Visible());
}

TEST_F(AdsFixture, DestroyedBannerStaysInTheFieldAndIsDestroyedAgainByTheNextRequest) {
  AdmobManager& m = StartManager();
  m.RequestBanner(AdSize::Banner(), AdPosition::Top, false);
  sdk.ClearCalls();

  m.DestroyBannerAd();
  // Destroying leaves the pointer set, so the field being non-null does not mean that a banner is
  // live; Destroyed() tells that.
  ASSERT_NE(m.bannerView, nullptr);
  EXPECT_TRUE(m.bannerView->Destroyed());
  m.RequestBanner(AdSize::MediumRectangle(), AdPosition::Center, true);

  // The first Destroy is the explicit one; the second comes from the new request, which destroys
  // whatever the field still holds before creating its own banner.
  EXPECT_EQ(sdk.Calls(), (Calls{"Banner.Destroy", "Banner.Destroy",
                                "CreateBanner(1111/banner, MediumRectangle, Center)", "Banner.LoadAd",
                                "Banner.Hide"}));
}

TEST_F(AdsFixture, BannerAndInterstitialOperationsBeforeAnyRequestDoNothing) {
  AdmobManager& m = StartManager();
  m.ShowBannerAd();
  m.HideBannerAd();
  m.DestroyBannerAd();
  m.ShowInterstitial();

  EXPECT_FALSE(m.IsInterstitialReady());
  EXPECT_TRUE(sdk.Calls().empty());
}

struct CustomCase {
  const char* name;
  Vec2 size, pos;
  std::string expected;
};

class CustomBanner : public AdsFixture, public ::testing::WithParamInterface<CustomCase> {};

// Fractions are cut off rather than floored: 300.9 becomes 300 and -20.9 becomes -20, where
// rounding down would give -21. NaN becomes 0, and values too large for an int stop at its nearest
// limit, so 1e20 gives 2147483647 and -1e20 gives -2147483648.
TEST_P(CustomBanner, WholeUnitsTowardZero) {
  const CustomCase& c = GetParam();
  AdmobManager& m = StartManager();
  m.RequestBanner(c.size, c.pos);
  EXPECT_EQ(sdk.Calls(), (Calls{c.expected, "Banner.LoadAd"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CustomBanner,
    ::testing::Values(
        CustomCase{"Fractions", Vec2(300.9f, 100.2f), Vec2(10.7f, -20.9f),
                   "CreateBanner(1111/banner, Custom 300x100, 10, -20)"},
        // No defined conversion exists for these; they are pinned instead of left to chance.
        CustomCase{"OutOfRange", Vec2(std::nanf(""), 1e20f), Vec2(-1e20f, std::numeric_limits<float>::infinity()),
                   "CreateBanner(1111/banner, Custom 0x2147483647, -2147483648, 2147483647)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- ids in and out of test mode

struct IdCase {
  const char* name;
  std::function<void(AdmobManager&)> request;
  std::string normal;    // first SDK call with the authored ids
  std::string testMode;  // the same with testAds
};

class IdTable : public AdsFixture, public ::testing::WithParamInterface<IdCase> {};

TEST_P(IdTable, TestModeUsesTestIdsExceptForTheCustomBanner) {
  const IdCase& c = GetParam();
  for (bool testAds : {false, true}) {
    SCOPED_TRACE(testAds ? "test mode" : "authored ids");
    // Each pass needs a fresh scene: in the old one the manager of the first pass would still be
    // the instance, and the second would remove itself.
    MakeScene(&sdk);
    AdmobManager& m = StartManager([&](AdmobManager& m) { m.testAds = testAds; });
    c.request(m);
    // Calling front() on an empty vector is undefined, so a request that made no call has to stop
    // the test here.
    ASSERT_FALSE(sdk.Calls().empty());
    // Only the first call carries the id under test; some requests go on to load or destroy, which
    // other tests cover.
    EXPECT_EQ(sdk.Calls().front(), testAds ? c.testMode : c.normal);
  }
}

// "Bike" is no known kind, so it loads the unit chosen last. Start-up ends with the fuel request,
// which is why 1111/fuel is expected. The custom banner has the same text in both columns because
// it keeps the authored id in test mode.
INSTANTIATE_TEST_SUITE_P(
    Requests, IdTable,
    ::testing::Values(
        IdCase{"ConfiguredBanner", [](AdmobManager& m) { m.RequestBanner(); },
               "CreateBanner(1111/banner, Banner, Bottom)", "CreateBanner(0000/test-banner, Banner, Bottom)"},
        IdCase{"SizedBanner", [](AdmobManager& m) { m.RequestBanner(AdSize::Leaderboard(), AdPosition::TopLeft, false); },
               "CreateBanner(1111/banner, Leaderboard, TopLeft)",
               "CreateBanner(0000/test-banner, Leaderboard, TopLeft)"},
        IdCase{"CustomBanner", [](AdmobManager& m) { m.RequestBanner(Vec2(320, 100), Vec2(5, 6)); },
               "CreateBanner(1111/banner, Custom 320x100, 5, 6)", "CreateBanner(1111/banner, Custom 320x100, 5, 6)"},
        IdCase{"Interstitial", [](AdmobManager& m) { m.RequestInterstitial(false); },
               "CreateInterstitial(1111/interstitial)", "CreateInterstitial(0000/test-interstitial)"},
        IdCase{"CarVideo", [](AdmobManager& m) { m.RequestRewardedVideo("Car"); }, "RewardedVideo.LoadAd(1111/car)",
               "RewardedVideo.LoadAd(0000/test-rewarded)"},
        IdCase{"FuelVideo", [](AdmobManager& m) { m.RequestRewardedVideo("Fuel"); },
               "RewardedVideo.LoadAd(1111/fuel)", "RewardedVideo.LoadAd(0000/test-rewarded)"},
        IdCase{"OtherVideo", [](AdmobManager& m) { m.RequestRewardedVideo("Bike"); },
               "RewardedVideo.LoadAd(1111/fuel)", "RewardedVideo.LoadAd(0000/test-rewarded)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- interstitial

TEST_F(AdsFixture, InterstitialIsShownOnlyOnceLoaded) {
  AdmobManager& m = StartManager();
  m.RequestInterstitial(false);
  EXPECT_EQ(sdk.Calls(), (Calls{"CreateInterstitial(1111/interstitial)", "Interstitial.LoadAd"}));
  EXPECT_FALSE(m.IsInterstitialReady());
  m.ShowInterstitial();
  // Still the two calls of the request, so showing an interstitial that has not loaded never
  // reached the SDK.
  EXPECT_EQ(sdk.Calls().size(), 2u);

  // The fake does not finish loading by itself; the test decides when the ad counts as loaded.
  sdk.LastInterstitial()->SetLoaded(true);
  EXPECT_TRUE(m.IsInterstitialReady());
  m.ShowInterstitial();
  EXPECT_EQ(sdk.Calls().back(), "Interstitial.Show");
}

TEST_F(AdsFixture, InterstitialRequestReplacesTheCurrentOneAndMayShowAtOnce) {
  AdmobManager& m = StartManager();
  m.RequestInterstitial(false);
  sdk.ClearCalls();

  m.RequestInterstitial(true);

  // With true, Show follows LoadAd directly without waiting for the load, unlike ShowInterstitial,
  // which checks readiness first.
  EXPECT_EQ(sdk.Calls(), (Calls{"Interstitial.Destroy", "CreateInterstitial(1111/interstitial)",
                                "Interstitial.LoadAd", "Interstitial.Show"}));
  EXPECT_FALSE(m.IsInterstitialReady());  // the new one has not loaded
}

// ---------------------------------------------------------------- rewarded video

struct VideoForCase {
  const char* name;
  std::vector<std::string> requests;
  std::string unit;  // what the last request loads
};

class VideoFor : public AdsFixture, public ::testing::WithParamInterface<VideoForCase> {};

// Start-up leaves the fuel unit selected, so the cases that expect the car unit to be kept request
// "Car" first. For {"Car", "fuel"} the first sets 1111/car, the second matches nothing, and
// 1111/car is loaded again.
TEST_P(VideoFor, OnlyCarAndFuelChangeTheUnit) {
  const VideoForCase& c = GetParam();
  AdmobManager& m = StartManager();
  for (const std::string& r : c.requests) m.RequestRewardedVideo(r);
  EXPECT_EQ(m.adUnitId, c.unit);
  EXPECT_EQ(sdk.Calls().back(), "RewardedVideo.LoadAd(" + c.unit + ")");
  // An unrecognised text still loads a video, so there is one call for each request.
  EXPECT_EQ(sdk.Calls().size(), c.requests.size());
}

INSTANTIATE_TEST_SUITE_P(Texts, VideoFor,
                         ::testing::Values(VideoForCase{"Car", {"Car"}, "1111/car"},
                                           VideoForCase{"Fuel", {"Car", "Fuel"}, "1111/fuel"},
                                           VideoForCase{"OtherKeepsCar", {"Car", "Other"}, "1111/car"},
                                           VideoForCase{"CaseMatters", {"Car", "fuel"}, "1111/car"},
                                           VideoForCase{"EmptyKeepsFuel", {"Fuel", ""}, "1111/fuel"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The player sees nothing this time, but both units are requested again, in the same order as at
// start-up.
TEST_F(AdsFixture, ShowingWithNothingLoadedShowsNothingAndRequestsCarThenFuel) {
  AdmobManager& m = StartManager();
  m.ShowRewardBasedVideo();
  EXPECT_EQ(sdk.Calls(), (Calls{"RewardedVideo.LoadAd(1111/car)", "RewardedVideo.LoadAd(1111/fuel)"}));
}

TEST_F(AdsFixture, ShowingALoadedVideoOnlyShowsIt) {
  AdmobManager& m = StartManager();
  sdk.Video().SetLoaded(true);
  m.ShowRewardBasedVideo();
  EXPECT_EQ(sdk.Calls(), (Calls{"RewardedVideo.Show"}));
}

struct RewardCase {
  const char* name;
  std::optional<int> adForCar, adForFuel;  // none: the key was never written
  Calls paid;
};

class RewardRouting : public AdsFixture, public ::testing::WithParamInterface<RewardCase> {};

// A flag counts only when it is exactly 1, and the car flag is looked at first. Paying does not
// reset the flags, so they have to be changed elsewhere before a different reward can be chosen.
TEST_P(RewardRouting, StoredFlagsChooseThePayoutAndStaySet) {
  const RewardCase& c = GetParam();
  StartManager();
  if (c.adForCar) settings->SetInt("AdForCar", *c.adForCar);
  if (c.adForFuel) settings->SetInt("AdForFuel", *c.adForFuel);

  sdk.Video().OnAdRewarded.Raise(Reward{"coins", 10});

  EXPECT_EQ(target.calls, c.paid);
  // Read back only where the case wrote a value; dereferencing an empty optional is undefined.
  if (c.adForCar) {
    EXPECT_EQ(settings->GetInt("AdForCar"), *c.adForCar);
  }
  if (c.adForFuel) {
    EXPECT_EQ(settings->GetInt("AdForFuel"), *c.adForFuel);
  }
}

// With car 2 and fuel 1, the car flag is not 1, so the fuel flag decides and pays RewardedFuel.
// With both at 1 the car alone is paid, never both.
INSTANTIATE_TEST_SUITE_P(Flags, RewardRouting,
                         ::testing::Values(RewardCase{"Unset", std::nullopt, std::nullopt, {}},
                                           RewardCase{"BothZero", 0, 0, {}},
                                           RewardCase{"Car", 1, 0, {"RewardForCar"}},
                                           RewardCase{"Fuel", 0, 1, {"RewardedFuel"}},
                                           RewardCase{"BothPayTheCar", 1, 1, {"RewardForCar"}},
                                           RewardCase{"CarNotExactlyOne", 2, 1, {"RewardedFuel"}},
                                           RewardCase{"FuelNotExactlyOne", 0, 2, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsFixture, RewardWithNoTargetPaysNobody) {
  AdmobManager& m = StartManager();
  m.rewardTarget = nullptr;
  // The flag selects a payout, so the missing target is the only reason that nobody is paid.
  settings->SetInt("AdForCar", 1);
  sdk.Video().OnAdRewarded.Raise(Reward{});
  EXPECT_TRUE(target.calls.empty());
}

}  // namespace
}  // namespace ads::testing
