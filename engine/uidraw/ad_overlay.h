// What the advertising stand-in shows, as plain data, so UI drawing needs no SDK: visible
// loaded banners and the one full-screen advert. ad_overlay_standin.h fills it from the
// desktop's StandInAdSdk.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/layout.h"

namespace engine::ui {

struct AdOverlay {
  struct Banner {
    // Top-left corner and size in the SDK's screen units (density-independent pixels).
    float x = 0, y = 0, width = 0, height = 0;
  };
  std::vector<Banner> banners;
  bool interstitial = false;  // a full-screen house advert
  double interstitialSecondsLeft = 0;
  bool rewardedVideo = false;  // a full-screen video counting down to its reward
  double rewardedSecondsLeft = 0;
  double rewardedSecondsTotal = 0;  // the video's length, for its progress bar; 0 when unknown
};

// What the stand-in's own adverts say and show. The engine draws their frames, buttons and
// countdowns; the words and pictures are the game's, set on the UI renderer at start. A text or
// sprite left empty is not drawn.
struct HouseAdverts {
  std::string bannerBadge;  // the banner's badge
  std::string bannerLine;   // the banner's line beside it
  std::string title;        // over the full-screen advert's card
  std::string picture;      // the sprite on the card
  std::string line;         // under the picture
  std::string button;       // the card's button
  std::string closesIn;     // under the card: "{0}" is the whole seconds left
  std::string videoFrame;   // the sprite the rewarded video plays over
  std::string rewardIn;     // under the video: "{0}" is the whole seconds left
  std::string noReward;     // under that: what closing early costs
};

// Screen pixels per SDK unit: the SDK's units scale with the window height like the UI does,
// a 720-pixel-high window being one pixel per unit.
float AdUnitScale(Vec2 screenSize);

// The screen size in SDK units, what banner placement and smart-banner sizes are worked out in.
Vec2 AdScreenUnits(Vec2 screenSize);

// Where a full-screen advert's close button is drawn, so the window can route a click there to
// the SDK's close.
ScreenRect AdCloseButtonRect(Vec2 screenSize);

}  // namespace engine::ui
