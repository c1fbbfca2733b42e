// The city's seed is read from the configuration file; a missing or wrong entry keeps seed 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "content/game_config.h"
#include "engine/core/log.h"

namespace content {
namespace {

// Writes small JSON documents to a temporary file, loads them through LoadGameConfig and compares
// the resulting fields, then does the same with the game.json of the data folder to pin the values
// the game ships with. Both tests switch the log's stderr output off at the start and on again at
// the end.
TEST(GameConfig, TheCitySeedComesFromTheFileOrStaysAtOne) {
  engine::log::SetStderrEnabled(false);
  struct Case {
    std::string json;
    std::uint32_t seed;
  };
  // In order: a usable seed, no city entry at all, a seed of the wrong type, and a city that is a
  // number instead of an object.
  const Case cases[] = {{R"({"city": {"seed": 77}})", 77},
                        {R"({"store": {}})", 1},
                        {R"({"city": {"seed": "many"}})", 1},
                        {R"({"city": 5})", 1}};
  // The random number in the name keeps test runs at the same time from writing to one another's
  // file.
  const auto file = std::filesystem::temp_directory_path() /
                    ("citydrive-config-" + std::to_string(std::random_device{}()) + ".json");
  for (const Case& c : cases) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load below reads it. Opening it also empties it, so each case replaces the
    // one before.
    std::ofstream(file) << c.json;
    EXPECT_EQ(LoadGameConfig(file).citySeed, c.seed) << c.json;
  }
  std::filesystem::remove(file);
  EXPECT_EQ(LoadGameConfig(DataFolder() / "game.json").citySeed, 1u) << "the shipped city";
  engine::log::SetStderrEnabled(true);
}

TEST(GameConfig, TheCrossPromotionFeedIsOffUnlessTheFileNamesOne) {
  engine::log::SetStderrEnabled(false);
  EXPECT_EQ(DefaultGameConfig().promoFeedUrl, "");
  const GameConfig shipped = LoadGameConfig(DataFolder() / "game.json");
  EXPECT_EQ(shipped.promoFeedUrl, "") << "the shipped game fetches no placeholder";
  EXPECT_EQ(shipped.promoBackscreenFeedUrl, shipped.promoFeedUrl) << "one document serves both sets";
  EXPECT_EQ(shipped.promoRotatedScreens, (std::vector<int>{1, 2, 3, 4, 5}));

  const auto file = std::filesystem::temp_directory_path() /
                    ("citydrive-config-" + std::to_string(std::random_device{}()) + ".json");
  // One entry has the wrong type, a string in place of a list. It must fall back alone, while its
  // valid neighbours are still taken from the file.
  std::ofstream(file) << R"({"promo": {"feedUrl": "file:///tmp/feed.json", "includedScreens": [1],
                              "rotatedScreens": "all", "bundleId": "com.example.mine"}})";
  const GameConfig c = LoadGameConfig(file);
  EXPECT_EQ(c.promoFeedUrl, "file:///tmp/feed.json");
  // The file names only feedUrl, and the back screen's feed takes the same address.
  EXPECT_EQ(c.promoBackscreenFeedUrl, "file:///tmp/feed.json");
  EXPECT_EQ(c.promoIncludedScreens, (std::vector<int>{1}));
  EXPECT_EQ(c.promoRotatedScreens, DefaultGameConfig().promoRotatedScreens) << "wrong type: the default";
  EXPECT_EQ(c.promoBundleId, "com.example.mine");
  std::filesystem::remove(file);
  engine::log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace content
