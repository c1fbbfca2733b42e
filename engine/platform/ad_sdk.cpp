/*
 * Turns advert positions and sizes into text and works out a smart banner's real size from the
 * screen, keeping no state between calls.
 */
#include "engine/platform/ad_sdk.h"

namespace engine::ads {

std::string_view ToString(AdPosition position) {
  switch (position) {
    case AdPosition::Top: return "Top";
    case AdPosition::Bottom: return "Bottom";
    case AdPosition::TopLeft: return "TopLeft";
    case AdPosition::TopRight: return "TopRight";
    case AdPosition::BottomLeft: return "BottomLeft";
    case AdPosition::BottomRight: return "BottomRight";
    case AdPosition::Center: return "Center";
  }
  // Reached only by a value outside the enumerators, such as 7 cast to AdPosition.
  return "Unknown";
}

std::string ToString(const AdSize& size) {
  switch (size.kind) {
    case AdSize::Kind::Banner: return "Banner";
    case AdSize::Kind::MediumRectangle: return "MediumRectangle";
    case AdSize::Kind::IABBanner: return "IABBanner";
    case AdSize::Kind::Leaderboard: return "Leaderboard";
    case AdSize::Kind::SmartBanner: return "SmartBanner";
    case AdSize::Kind::Custom:
      return "Custom " + std::to_string(size.width) + "x" + std::to_string(size.height);
  }
  return "Unknown";
}

AdSize AdSize::ResolvedFor(int screenWidth, int screenHeight) const {
  if (kind != Kind::SmartBanner) return *this;
  // The height steps keep the banner a readable fraction of short phones and large tablets.
  const int bannerHeight = screenHeight <= 400 ? 32 : screenHeight <= 720 ? 50 : 90;
  // The kind stays SmartBanner, so a resolved size can be resolved again for another screen:
  // 360x640 gives 360x50, and the same value asked for 800x1280 gives 800x90.
  return {Kind::SmartBanner, screenWidth, bannerHeight};
}

}  // namespace engine::ads
