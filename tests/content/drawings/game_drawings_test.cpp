// The game's drawings on the desktop UI renderer: the garage vehicles, the backdrop, and what the
// house adverts say and show.
#include <set>
#include <string>
#include <vector>

#include "content/drawings/game_drawings.h"
#include "content/vehicle_pictures.h"
#include "engine/uidraw/ad_overlay.h"
#include "engine/uidraw/sprites.h"
#include "tests/engine/desktop/uidraw_test_helpers.h"

namespace content {
namespace {

using engine::testing::CanvasScene;
using engine::testing::kClear;
using engine::testing::Picture;
using engine::testing::Rgba;
using engine::testing::ToRgba;
using engine::testing::UiDrawContext;
using engine::ui::ScreenRect;

const Rgba kClearRgba = ToRgba(kClear);

TEST(GameDrawings, EachVehicleAndTheBackdropDrawTheirOwnPictureInsideTheirRect) {
  UiDrawContext context(1280, 720);
  UIDRAW_REQUIRE_CONTEXT(context);
  AddGameDrawings(context.Renderer());
  CanvasScene canvas;
  engine::GameObject& o = canvas.Node("Picture", {0, 0}, {240, 140});
  auto& image = o.AddComponent<engine::ui::Image>();
  image.color = {0.9f, 0.9f, 0.9f, 1};
  const ScreenRect r = canvas.Rect(o, context.Size());
  // The same rect with a margin of 8 pixels on every side, used to catch paint outside the
  // picture.
  const ScreenRect around{r.x - 8, r.y - 8, r.width + 16, r.height + 16};

  std::vector<std::string> names = {"skyline"};
  // Numbers 0 to 11 are the garage's vehicles. With the skyline that makes 13 names, each of which
  // must give a picture of its own.
  for (int i = 0; i < 12; ++i) names.push_back(VehicleSpriteName(i));
  std::set<std::string> pictures;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(context.Renderer().Sprites().Knows(name));
    image.sprite = name;
    const Picture p = context.Draw(canvas.scene);
    EXPECT_GT(p.CountOther(r, kClearRgba), int(r.width * r.height * 0.05f));
    // The rect lies inside the wider one, so the difference of the two counts is the number of
    // painted pixels in the margin alone.
    EXPECT_EQ(p.CountOther(around, kClearRgba) - p.CountOther(r, kClearRgba), 0) << "spills out";
    // The picture becomes a string of colours, taking every second pixel in both directions, so
    // that a set can tell pictures apart. Equal pictures fall together and leave the set smaller
    // than the list of names.
    std::string pixels;
    for (int y = int(r.y); y < int(r.y + r.height); y += 2)
      for (int x = int(r.x); x < int(r.x + r.width); x += 2) {
        const Rgba c = p.At(x, y);
        pixels += {char(c.r), char(c.g), char(c.b)};
      }
    pictures.insert(pixels);
  }
  EXPECT_EQ(pictures.size(), names.size()) << "two names draw the same picture";

  // The garage has twelve vehicles; a number past them is no sprite and draws flat.
  EXPECT_FALSE(context.Renderer().Sprites().Knows(VehicleSpriteName(12)));
  image.sprite = VehicleSpriteName(12);
  // The inner part only, 20 pixels in from each edge, so the edges of the flat shape have no say
  // in an exact count.
  const ScreenRect inside{r.x + 20, r.y + 20, r.width - 40, r.height - 40};
  // The image's own colour shows: 0.9 of 255 is 229.5, so about 230 in each channel, with a
  // tolerance of 3 for rounding. Every pixel inside has to match.
  EXPECT_EQ(context.Draw(canvas.scene).CountNear(inside, {230, 230, 230, 255}, 3),
            int(inside.width * inside.height));
}

// At 1280 x 720 one SDK unit is a pixel: the house advert's card is 760 x 500 in the middle.
constexpr ScreenRect kTitle{260, 134, 760, 60};
// The card starts at x = (1280 - 760) / 2 = 260 and y = (720 - 500) / 2 = 110. This area is
// centred on it, 180 in from either side and 100 down from its top.
constexpr ScreenRect kCardPicture{440, 210, 400, 200};
constexpr Rgba kGold{250, 189, 46, 255};
constexpr Rgba kRacerRed{230, 33, 41, 255};
constexpr Rgba kSun{255, 184, 97, 255};

struct AdvertCase {
  const char* name;
  bool video;
  ScreenRect where;
  Rgba colour;
};

TEST(GameDrawings, TheHouseAdvertsShowTheGamesWordsAndPicturesOnlyOnceAdded) {
  const AdvertCase cases[] = {
      {"the interstitial's title", false, kTitle, kGold},
      {"the racer on the interstitial's card", false, kCardPicture, kRacerRed},
      {"the skyline's sun behind the video", true, {190, 87, 900, 506}, kSun},
  };
  // Each pass builds its own context, so the drawings added in the second pass cannot reach the
  // first. The pass without them shows that the colours looked for come from the game's drawings
  // and not from the overlay itself.
  for (bool added : {false, true}) {
    UiDrawContext context(1280, 720);
    UIDRAW_REQUIRE_CONTEXT(context);
    if (added) AddGameDrawings(context.Renderer());
    for (const AdvertCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (added ? ", added" : ", not added"));
      engine::ui::AdOverlay overlay;
      overlay.interstitial = !c.video;
      overlay.rewardedVideo = c.video;
      // Both countdowns are set for either kind of advert, though only one advert is switched on.
      // The video is held at its middle, 2.5 of 5 seconds left.
      overlay.interstitialSecondsLeft = overlay.rewardedSecondsLeft = 2.5;
      overlay.rewardedSecondsTotal = 5;
      // The cases of one pass share a context, so the previous advert has to be wiped or its
      // pixels would be counted again.
      context.Clear();
      context.Renderer().DrawAdOverlay(overlay, context.Size());
      const int seen = context.Read().CountNear(c.where, c.colour, 12);
      if (added)
        EXPECT_GT(seen, 200);
      else
        EXPECT_EQ(seen, 0);
    }
  }
}

}  // namespace
}  // namespace content
