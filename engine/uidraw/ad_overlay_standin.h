// Reads the desktop advert stand-in into the plain AdOverlay the UI renderer draws. Header-only
// on purpose: engine_uidraw does not link the platform services; whoever holds the stand-in
// (the desktop window) does.
#pragma once

#include "engine/platform/ad_sdk_standin.h"
#include "engine/uidraw/ad_overlay.h"

namespace engine::ui {

// The top-left corner of a banner of `size` at an anchored position, in SDK units.
inline Vec2 AnchoredBannerCorner(ads::AdPosition position, Vec2 size, Vec2 screen) {
  const float left = 0, centreX = (screen.x - size.x) / 2, right = screen.x - size.x;
  const float top = 0, centreY = (screen.y - size.y) / 2, bottom = screen.y - size.y;
  switch (position) {
    case ads::AdPosition::Top:
      return {centreX, top};
    case ads::AdPosition::Bottom:
      return {centreX, bottom};
    case ads::AdPosition::TopLeft:
      return {left, top};
    case ads::AdPosition::TopRight:
      return {right, top};
    case ads::AdPosition::BottomLeft:
      return {left, bottom};
    case ads::AdPosition::BottomRight:
      return {right, bottom};
    case ads::AdPosition::Center:
      return {centreX, centreY};
  }
  return {centreX, bottom};
}

inline AdOverlay ReadAdOverlay(const ads::StandInAdSdk& sdk, Vec2 screenSize) {
  AdOverlay overlay;
  const Vec2 units = AdScreenUnits(screenSize);
  for (const ads::BannerView* banner : sdk.Banners()) {
    if (!banner->Visible() || !banner->Loaded() || banner->Destroyed()) continue;
    const ads::AdSize size = banner->Size().ResolvedFor(int(units.x), int(units.y));
    const Vec2 extent{float(size.width), float(size.height)};
    const ads::BannerPlacement& placement = banner->Placement();
    const Vec2 corner = placement.anchor ? AnchoredBannerCorner(*placement.anchor, extent, units)
                                         : Vec2{float(placement.x), float(placement.y)};
    overlay.banners.push_back({corner.x, corner.y, extent.x, extent.y});
  }
  overlay.interstitial = sdk.ShowingInterstitial();
  overlay.interstitialSecondsLeft = sdk.InterstitialSecondsLeft();
  overlay.rewardedVideo = sdk.ShowingRewardedVideo();
  overlay.rewardedSecondsLeft = sdk.RewardedSecondsLeft();
  overlay.rewardedSecondsTotal = sdk.Settings().rewardedSeconds;
  return overlay;
}

}  // namespace engine::ui
