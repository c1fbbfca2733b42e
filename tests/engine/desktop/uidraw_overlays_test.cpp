// The advert stand-in's overlay and the statistics text.
#include "engine/platform/ad_sdk_standin.h"
#include "engine/uidraw/ad_overlay.h"
#include "engine/uidraw/ad_overlay_standin.h"
#include "uidraw_test_helpers.h"

namespace engine::testing {
namespace {

// Comes to 51, 102, 153. The pixel counts below treat anything close to it as not drawn on.
const Rgba kClearRgba = ToRgba(kClear);

TEST(UiAdOverlay, ReadsVisibleLoadedBannersAndTheShownAdvertFromTheStandIn) {
  ads::StandInAdSdk sdk;
  sdk.SetFillMode(ads::StandInAdSdk::FillMode::Instant);
  sdk.Initialize("ca-app-pub-1~2");
  auto bottom = sdk.CreateBanner("unit", ads::AdSize::Banner(), ads::AdPosition::Bottom);
  auto placed = sdk.CreateBanner("unit", ads::AdSize::Custom(100, 40), 30, 20);
  auto smart = sdk.CreateBanner("unit", ads::AdSize::SmartBanner(), ads::AdPosition::Top);
  auto notLoaded = sdk.CreateBanner("unit", ads::AdSize::Banner(), ads::AdPosition::Center);
  // The fourth banner gets no LoadAd call, so it has to be absent from the overlay although it
  // exists and was never hidden.
  for (auto* b : {bottom.get(), placed.get(), smart.get()}) b->LoadAd({});
  // The banners are read only after an update has followed LoadAd; the interstitial below goes
  // through the same steps before Show.
  sdk.Update(0.1);

  // A 1920 x 1080 window is 1280 x 720 SDK units.
  const ui::AdOverlay overlay = ui::ReadAdOverlay(sdk, {1920, 1080});
  ASSERT_EQ(overlay.banners.size(), 3u);
  const auto& b = overlay.banners;
  // In units the window is 1080 / 1.5 = 720 high and 1920 / 1.5 = 1280 wide. A 320 x 50 banner
  // centred at the bottom is therefore at x = (1280 - 320) / 2 = 480 and y = 720 - 50 = 670.
  EXPECT_EQ((std::vector<float>{b[0].x, b[0].y, b[0].width, b[0].height}),
            (std::vector<float>{480, 670, 320, 50}));
  EXPECT_EQ((std::vector<float>{b[1].x, b[1].y, b[1].width, b[1].height}),
            (std::vector<float>{30, 20, 100, 40}));
  // The smart banner takes the full width of 1280 units, not a fixed size.
  EXPECT_EQ((std::vector<float>{b[2].x, b[2].y, b[2].width, b[2].height}),
            (std::vector<float>{0, 0, 1280, 50}));
  EXPECT_FALSE(overlay.interstitial);

  // Of the three loaded banners two stay visible, which is the count expected after the
  // interstitial is shown.
  bottom->Hide();
  auto interstitial = sdk.CreateInterstitial("unit");
  interstitial->LoadAd({});
  sdk.Update(0.1);
  interstitial->Show();
  const ui::AdOverlay shown = ui::ReadAdOverlay(sdk, {1280, 720});
  EXPECT_EQ(shown.banners.size(), 2u);
  EXPECT_TRUE(shown.interstitial);
  EXPECT_GT(shown.interstitialSecondsLeft, 0);
  EXPECT_FALSE(shown.rewardedVideo);
}

TEST(UiAdOverlay, BannersScaleWithTheWindowAndFullScreenAdvertsCoverIt) {
  const Vec2 sizes[] = {{1280, 720}, {2560, 1440}};
  for (Vec2 size : sizes) {
    SCOPED_TRACE(size.y);
    UiDrawContext context(int(size.x), int(size.y));
    UIDRAW_REQUIRE_CONTEXT(context);
    // Pixels per unit: 1 at 720 high and 2 at 1440, where the banner below covers 960, 1340, 640 x
    // 100 pixels.
    const float unit = size.y / 720;
    ui::AdOverlay overlay;
    overlay.banners.push_back({480, 670, 320, 50});
    context.Clear();
    context.Renderer().DrawAdOverlay(overlay, context.Size());
    Picture p = context.Read();
    const ui::ScreenRect banner{480 * unit, 670 * unit, 320 * unit, 50 * unit};
    // Two pixels in from each side, so that the banner's outline does not decide the count. At 720
    // high this leaves 316 x 46 pixels, of which 99% must differ from the background.
    const ui::ScreenRect inside{banner.x + 2, banner.y + 2, banner.width - 4, banner.height - 4};
    EXPECT_GT(p.CountOther(inside, kClearRgba, 2), int(inside.width * inside.height * 0.99f));
    EXPECT_EQ(p.CountOther({0, 0, size.x, banner.y - 2}, kClearRgba), 0);

    // One kind of full-screen advert at a time: the interstitial first, then the rewarded video.
    for (bool video : {false, true}) {
      ui::AdOverlay full;
      full.interstitial = !video;
      full.rewardedVideo = video;
      full.rewardedSecondsLeft = full.interstitialSecondsLeft = 2.5;
      full.rewardedSecondsTotal = 5;
      context.Clear();
      context.Renderer().DrawAdOverlay(full, context.Size());
      p = context.Read();
      EXPECT_EQ(p.CountNear({0, 0, size.x, size.y}, kClearRgba, 6), 0) << "covers the screen";
      const ui::ScreenRect close = ui::AdCloseButtonRect(context.Size());
      EXPECT_GT(close.x, size.x * 0.8f);
      EXPECT_GT(p.CountNear(close, {245, 247, 250, 255}, 20), 10) << "a white X";
    }
  }
}

// On the left edge under the HUD's top-left readouts, and only inside the rectangle it names.
TEST(UiStatsOverlay, DrawsOnTheLeftEdgeInsideItsRectangleOnly) {
  UiDrawContext context(1280, 720);
  UIDRAW_REQUIRE_CONTEXT(context);
  // The overlay is drawn directly, without the helper's Draw that clears first, so the known
  // background has to be laid down here.
  context.Clear();
  const std::vector<std::string> lines = {"frame 16.7 ms", "draw calls 12", "triangles 3400"};
  context.Renderer().DrawStatsOverlay(lines, context.Size());
  const ui::ScreenRect box = context.Renderer().StatsOverlayRect(lines, context.Size());
  EXPECT_GE(box.y, 290.0f) << "below the cash, speed, fuel and the fuel-video button";
  EXPECT_LT(box.x, 20.0f);
  const Picture p = context.Read();
  // One pixel beyond the box, so that a fractional edge rounded outwards does not count as drawing
  // outside it.
  const float right = box.x + box.width + 1, bottom = box.y + box.height + 1;
  EXPECT_GT(p.CountNear({box.x, box.y, 200, 80}, {245, 247, 250, 255}, 30), 100) << "white text";
  EXPECT_EQ(p.CountOther({0, 0, 1280, box.y - 1}, kClearRgba), 0) << "nothing above it";
  EXPECT_EQ(p.CountOther({right, 0, 1280 - right, 720}, kClearRgba), 0) << "nothing right of it";
  EXPECT_EQ(p.CountOther({0, bottom, 1280, 720 - bottom}, kClearRgba), 0) << "nothing under it";
}

}  // namespace
}  // namespace engine::testing
