// Configuration of this build: store links, advertising ids and the city's seed and size. Read
// from data/game.json; missing or malformed entries keep the built-in defaults (the vendor's test
// ids), with a log line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "content/city/city_plan.h"

namespace content {

struct GameConfig {
  std::string storeGamePage;
  std::string storeDeveloperPage;

  std::string adAppId;
  std::string adBannerId;
  std::string adInterstitialId;
  std::string adRewardedIdForFuel;
  std::string adRewardedIdForCar;
  bool adTestMode = true;
  int adBannerSize = 0;      // BannerAdSizes of the configured banner
  int adBannerPosition = 0;  // SDK position of the configured banner
  bool adLoadBannerInStart = false;

  std::string testAppId;
  std::string testBannerId;
  std::string testInterstitialId;
  std::string testRewardedId;

  // Cross-promotion: the feed of the maker's other games (both banner sets read it; empty: no
  // cross-promotion, and nothing is fetched), this
  // game's package name (never advertised), the banner numbers that get images (empty: all)
  // and the screens 1-5 whose rotation position is kept between runs.
  std::string promoFeedUrl;
  std::string promoBackscreenFeedUrl;
  std::string promoBundleId;
  std::vector<int> promoIncludedScreens;
  std::vector<int> promoRotatedScreens;

  // The generated city: the same seed and size give the same city on every run.
  std::uint32_t citySeed = 1;
  int cityBlocks = city::kDefaultBlocksPerSide;  // blocks along each side of the town
};

// The environment variable that names the folder of shipped data files in place of the usual one.
inline constexpr const char* kDataFolderVariable = "CITYDRIVE_DATA";
// The folder of shipped data files (game.json, fonts, sounds): $CITYDRIVE_DATA when set, else
// the one at a fixed place relative to the program (share/citydrive beside bin/ when installed;
// the build tree keeps a copy at the same place).
std::filesystem::path DataFolder();

GameConfig DefaultGameConfig();
// Starts from the defaults and applies what the file sets.
GameConfig LoadGameConfig(const std::filesystem::path& file);

}  // namespace content
