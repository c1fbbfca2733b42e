// The bench component's buttons, pressed by name as a button would.
#include "ads/admob_test_call.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/ads/ads_fixture.h"

namespace ads::testing {
namespace {

struct ButtonCase {
  const char* op;
  std::function<void(AdmobManager&, engine::ads::FakeAdSdk&)> before;  // runs before the press
  Calls expected;
};

class TestCallButtons : public AdsFixture, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(TestCallButtons, PressActsOnTheManager) {
  const ButtonCase& c = GetParam();
  AdmobManager& m = StartManager();
  auto& buttons = scene->CreateObject("AdmobTestCall").AddComponent<AdmobTestCall>();
  // An empty function means the case needs no preparation, and calling one would throw. The record
  // is cleared afterwards, so only the press itself is compared.
  if (c.before) c.before(m, sdk);
  sdk.ClearCalls();

  // True means the operation name was found, not that an ad was requested or shown.
  EXPECT_TRUE(buttons.CallOp(c.op));

  EXPECT_EQ(sdk.Calls(), c.expected);
}

void WithBanner(AdmobManager& m, engine::ads::FakeAdSdk&) { m.RequestBanner(); }
// The loaded state can only be set on the fake, which is why the preparation functions receive the
// SDK as well as the manager.
void WithLoadedInterstitial(AdmobManager& m, engine::ads::FakeAdSdk& sdk) {
  m.RequestInterstitial(false);
  sdk.LastInterstitial()->SetLoaded(true);
}

// ShowInterstitial appears twice, once with the ad still loading and once loaded. The cases have
// no name generator and are numbered, since GoogleTest rejects repeated names.
INSTANTIATE_TEST_SUITE_P(
    Buttons, TestCallButtons,
    ::testing::Values(
        ButtonCase{"RequestInterstitial", {}, {"CreateInterstitial(1111/interstitial)", "Interstitial.LoadAd"}},
        ButtonCase{"ShowInterstitial", [](AdmobManager& m, engine::ads::FakeAdSdk&) { m.RequestInterstitial(false); },
                   {}},
        ButtonCase{"ShowInterstitial", WithLoadedInterstitial, {"Interstitial.Show"}},
        ButtonCase{"RequestBanner", {}, {"CreateBanner(1111/banner, Banner, Bottom)", "Banner.LoadAd"}},
        ButtonCase{"ShowBannerAd", WithBanner, {"Banner.Show"}},
        ButtonCase{"HideBannerAd", WithBanner, {"Banner.Hide"}},
        ButtonCase{"DestroyBannerAd", WithBanner, {"Banner.Destroy"}},
        ButtonCase{"ShowRewardBasedVideo", {}, {"RewardedVideo.LoadAd(1111/car)", "RewardedVideo.LoadAd(1111/fuel)"}}));

TEST_F(AdsFixture, LoadSceneSaysThereIsNoOtherScene) {
  auto& buttons = scene->CreateObject("AdmobTestCall").AddComponent<AdmobTestCall>();
  buttons.sceneToLoad = "Garage";
  // The press succeeds and leaves its only trace in the log, naming the requested scene.
  EXPECT_TRUE(buttons.CallOp("LoadScene"));
  EXPECT_EQ(log.Count("AdmobTestCall: scene loading is not available: Garage"), 1);
}

TEST_F(AdsFixture, ButtonsWithoutAManagerOnlyLog) {
  auto& buttons = scene->CreateObject("AdmobTestCall").AddComponent<AdmobTestCall>();
  // LoadScene is left out because it logs its own message and needs no manager. The seven
  // operations here give one line each, hence the 7 below.
  for (const char* op : {"RequestInterstitial", "ShowInterstitial", "RequestBanner", "ShowBannerAd",
                         "HideBannerAd", "DestroyBannerAd", "ShowRewardBasedVideo"})
    EXPECT_TRUE(buttons.CallOp(op)) << op;
  EXPECT_EQ(log.Count("AdmobTestCall: no ad manager in the scene"), 7);
  EXPECT_TRUE(sdk.Calls().empty());
}

}  // namespace
}  // namespace ads::testing
