/*
 * Settles the game's settings in two layers: DefaultGameConfig fills a config, and LoadGameConfig
 * lays the values of a JSON file over it, section by section, through Read. A value that is absent
 * or cannot be converted leaves the default beneath it standing, so a caller gets a usable config
 * even when the file cannot be opened or parsed. DataFolder stands apart from both and finds the
 * folder of shipped data.
 */
#include "content/game_config.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/app_services.h"

namespace content {

std::filesystem::path DataFolder() {
  // A variable that is set but empty counts as unset. Its value is returned as given, without the
  // normalising done below.
  if (const char* env = std::getenv(kDataFolderVariable); env && *env) return env;
  const std::filesystem::path program = engine::ExecutableFolder();
  if (program.empty()) return {};
  // lexically_normal folds the path as text and does not ask the disk, so symbolic links play no
  // part.
  return (program / CITYDRIVE_DATA_FROM_BIN).lexically_normal();
}

GameConfig DefaultGameConfig() {
  GameConfig c;
  c.storeGamePage = "https://store.example.com/apps/details?id=com.citydrive.game";
  c.storeDeveloperPage = "https://store.example.com/apps/developer?id=CityDrive+Studio";
  c.testAppId = "0000000000000000~0000000000";
  c.testBannerId = "0000000000000000/1000000001";
  c.testInterstitialId = "0000000000000000/1000000002";
  c.testRewardedId = "0000000000000000/1000000003";
  // The live ids start as copies of the test ids. The copying happens once, here, so ads.testIds
  // in a file changes the test ids and leaves these alone.
  c.adAppId = c.testAppId;
  c.adBannerId = c.testBannerId;
  c.adInterstitialId = c.testInterstitialId;
  c.adRewardedIdForFuel = c.testRewardedId;
  c.adRewardedIdForCar = c.testRewardedId;
  c.promoBundleId = "com.citydrive.game";
  c.promoRotatedScreens = {1, 2, 3, 4, 5};
  return c;
}

namespace {

template <class T>
void Read(const nlohmann::json& object, const char* key, T& into, const std::string& where) {
  if (!object.is_object() || !object.contains(key)) return;
  try {
    // A failed conversion throws before the assignment, so `into` still holds its default.
    into = object.at(key).get<T>();
  } catch (const nlohmann::json::exception&) {
    engine::log::Error("config: " + where + "." + key + " has the wrong type; keeping " +
                       "the default");
  }
}

}  // namespace

GameConfig LoadGameConfig(const std::filesystem::path& file) {
  GameConfig c = DefaultGameConfig();
  std::ifstream in(file);
  if (!in) {
    engine::log::Error("config: cannot read " + file.string() + "; using the defaults");
    return c;
  }
  // With exceptions off, malformed text gives a discarded value, which is not an object, so the
  // one test below covers both cases.
  nlohmann::json root = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) {
    engine::log::Error("config: " + file.string() + " is not a JSON object; using the defaults");
    return c;
  }
  const nlohmann::json empty = nlohmann::json::object();
  // The contains test keeps operator[] from adding a null member. A section that is not an object
  // is skipped inside Read.
  const auto& store = root.contains("store") ? root["store"] : empty;
  Read(store, "gamePage", c.storeGamePage, "store");
  Read(store, "developerPage", c.storeDeveloperPage, "store");
  const auto& ads = root.contains("ads") ? root["ads"] : empty;
  Read(ads, "testMode", c.adTestMode, "ads");
  Read(ads, "appId", c.adAppId, "ads");
  Read(ads, "bannerId", c.adBannerId, "ads");
  Read(ads, "interstitialId", c.adInterstitialId, "ads");
  Read(ads, "rewardedIdForFuel", c.adRewardedIdForFuel, "ads");
  Read(ads, "rewardedIdForCar", c.adRewardedIdForCar, "ads");
  Read(ads, "bannerSize", c.adBannerSize, "ads");
  Read(ads, "bannerPosition", c.adBannerPosition, "ads");
  Read(ads, "loadBannerInStart", c.adLoadBannerInStart, "ads");
  const auto& test = ads.is_object() && ads.contains("testIds") ? ads["testIds"] : empty;
  Read(test, "appId", c.testAppId, "ads.testIds");
  Read(test, "bannerId", c.testBannerId, "ads.testIds");
  Read(test, "interstitialId", c.testInterstitialId, "ads.testIds");
  Read(test, "rewardedId", c.testRewardedId, "ads.testIds");
  const auto& promo = root.contains("promo") ? root["promo"] : empty;
  Read(promo, "feedUrl", c.promoFeedUrl, "promo");
  // One feed serves both sets unless the backscreen set names its own.
  c.promoBackscreenFeedUrl = c.promoFeedUrl;
  // Has to follow the copy above, which would otherwise overwrite the file's own backscreen
  // address.
  Read(promo, "backscreenFeedUrl", c.promoBackscreenFeedUrl, "promo");
  Read(promo, "bundleId", c.promoBundleId, "promo");
  Read(promo, "includedScreens", c.promoIncludedScreens, "promo");
  Read(promo, "rotatedScreens", c.promoRotatedScreens, "promo");
  const auto& city = root.contains("city") ? root["city"] : empty;
  Read(city, "seed", c.citySeed, "city");
  // Read into a local first, so that a number outside the range is logged without ever reaching c.
  int blocks = c.cityBlocks;
  Read(city, "blocksPerSide", blocks, "city");
  if (city::IsValidBlocksPerSide(blocks))
    c.cityBlocks = blocks;
  else
    engine::log::Error("config: city.blocksPerSide " + std::to_string(blocks) + " is outside " +
                       std::to_string(city::kMinBlocksPerSide) + ".." +
                       std::to_string(city::kMaxBlocksPerSide) + "; keeping the default " +
                       std::to_string(c.cityBlocks));
  return c;
}

}  // namespace content
