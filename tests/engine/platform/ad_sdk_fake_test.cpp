/*
 * Checks a fake ad SDK that writes each command it receives as a line of text and lets a test play
 * the network's part. Adverts are created through the SDK and owned by the caller, while the fake
 * keeps a way to reach the latest living one, through which a test sets the loaded state or raises
 * events by hand. The last test covers adverts that live longer than the fake that made them.
 */
#include "engine/platform/ad_sdk_fake.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/platform/ad_recorder.h"

namespace engine::ads {
namespace {

using Calls = std::vector<std::string>;

TEST(FakeAdSdk, RecordsEveryCallInOrder) {
  FakeAdSdk sdk;
  sdk.Initialize("ca-app-pub-1~2");
  auto banner = sdk.CreateBanner("banner-unit", AdSize::MediumRectangle(), AdPosition::Center);
  banner->LoadAd(AdRequest{});
  banner->Hide();
  banner->Show();
  banner->Destroy();
  // A repeated Destroy is recorded again, so a game that destroys twice shows up in the list.
  banner->Destroy();
  auto custom = sdk.CreateBanner("banner-unit", AdSize::Custom(300, 100), 10, 20);
  auto interstitial = sdk.CreateInterstitial("interstitial-unit");
  interstitial->LoadAd(AdRequest{});
  (void)interstitial->IsLoaded();
  // Recorded although nothing was ever loaded: the fake logs the call without judging it.
  interstitial->Show();
  interstitial->Destroy();
  sdk.RewardBasedVideo().LoadAd(AdRequest{}, "car-unit");
  sdk.RewardBasedVideo().Show();
  // Neither this Update nor the IsLoaded query above has a line in the expected list; only
  // commands are recorded.
  sdk.Update(0.016);

  // The parentheses around the list keep the macro from splitting it at its commas.
  EXPECT_EQ(sdk.Calls(), (Calls{
                             "Initialize(ca-app-pub-1~2)",
                             "CreateBanner(banner-unit, MediumRectangle, Center)",
                             "Banner.LoadAd",
                             "Banner.Hide",
                             "Banner.Show",
                             "Banner.Destroy",
                             "Banner.Destroy",
                             "CreateBanner(banner-unit, Custom 300x100, 10, 20)",
                             "CreateInterstitial(interstitial-unit)",
                             "Interstitial.LoadAd",
                             "Interstitial.Show",
                             "Interstitial.Destroy",
                             "RewardedVideo.LoadAd(car-unit)",
                             "RewardedVideo.Show",
                         }));
  EXPECT_EQ(sdk.AppId(), "ca-app-pub-1~2");
  EXPECT_EQ(sdk.Video().AdUnitId(), "car-unit");
  sdk.ClearCalls();
  EXPECT_TRUE(sdk.Calls().empty());
}

TEST(FakeAdSdk, TestsSetLoadedStateAndRaiseEventsOnTheLatestAdverts) {
  FakeAdSdk sdk;
  auto older = sdk.CreateBanner("unit", AdSize::Banner(), AdPosition::Top);
  auto banner = sdk.CreateBanner("unit", AdSize::SmartBanner(), AdPosition::Bottom);
  auto interstitial = sdk.CreateInterstitial("unit");
  // Two banners exist by now, and the newer one must be the one returned.
  ASSERT_EQ(sdk.LastBanner(), banner.get());
  ASSERT_EQ(sdk.LastInterstitial(), interstitial.get());

  testing::EventList bannerEvents;
  testing::EventList videoEvents;
  testing::Record(*banner, bannerEvents);
  testing::Record(sdk.RewardBasedVideo(), videoEvents);
  // Raised through the fake's pointer but heard by the handlers set on the caller's banner, since
  // both are the same object.
  sdk.LastBanner()->OnAdFailedToLoad.Raise("No fill");
  sdk.Video().OnAdRewarded.Raise(Reward{"coins", 1});
  EXPECT_EQ(bannerEvents, testing::EventList{"failed: No fill"});
  EXPECT_EQ(videoEvents, testing::EventList{"rewarded coins 1"});

  EXPECT_FALSE(interstitial->IsLoaded());
  // SetLoaded changes only the state; no load was requested and no event is needed for IsLoaded to
  // turn true.
  sdk.LastInterstitial()->SetLoaded(true);
  sdk.Video().SetLoaded(true);
  EXPECT_TRUE(interstitial->IsLoaded());
  EXPECT_TRUE(sdk.RewardBasedVideo().IsLoaded());

  // Dropping the newest banner makes the older one the latest again, so the fake must forget an
  // advert when it is destroyed.
  banner.reset();
  EXPECT_EQ(sdk.LastBanner(), older.get()) << "a dropped banner is no longer reachable";
  interstitial.reset();
  EXPECT_EQ(sdk.LastInterstitial(), nullptr);
}

TEST(FakeAdSdk, AdvertsOutlivingTheFakeStopRecording) {
  std::unique_ptr<BannerView> banner;
  {
    // The inner scope ends the fake's life while the banner is still held outside; the calls below
    // must not reach back into it.
    FakeAdSdk sdk;
    banner = sdk.CreateBanner("unit", AdSize::Banner(), AdPosition::Top);
  }
  banner->LoadAd(AdRequest{});
  banner->Destroy();
  EXPECT_TRUE(banner->Destroyed());
}

}  // namespace
}  // namespace engine::ads
