// The city's seed and size are read from the configuration file; a missing or wrong entry keeps
// seed 1 and the default size, and a size out of range says so in the log.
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

// Each case is written to a temporary file and loaded, then the values and the captured log lines
// are compared with its row. The shipped game.json is loaded last.
TEST(GameConfig, TheCitySeedAndSizeComeFromTheFileOrStayAtTheDefaults) {
  engine::log::SetStderrEnabled(false);
  struct Case {
    std::string json;
    std::uint32_t seed;
    int blocks;
    std::string logged;  // the one error line expected, if any
  };
  const int standard = city::kDefaultBlocksPerSide;
  // Both ends of the range are tried from either side: 3 and 30 are taken, 2 and 31 are refused. A
  // missing entry, or a city that is not an object, falls back silently, while a seed or size of
  // the wrong type also logs a line.
  const Case cases[] = {
      {R"({"city": {"seed": 77}})", 77, standard, ""},
      {R"({"store": {}})", 1, standard, ""},
      {R"({"city": {"seed": "many"}})", 1, standard,
       "config: city.seed has the wrong type; keeping the default"},
      {R"({"city": 5})", 1, standard, ""},
      {R"({"city": {"seed": 3, "blocksPerSide": 30}})", 3, 30, ""},
      {R"({"city": {"blocksPerSide": 3}})", 1, 3, ""},
      {R"({"city": {"blocksPerSide": 2}})", 1, standard,
       "config: city.blocksPerSide 2 is outside 3..30; keeping the default 8"},
      {R"({"city": {"blocksPerSide": 0}})", 1, standard,
       "config: city.blocksPerSide 0 is outside 3..30; keeping the default 8"},
      {R"({"city": {"blocksPerSide": -4}})", 1, standard,
       "config: city.blocksPerSide -4 is outside 3..30; keeping the default 8"},
      {R"({"city": {"blocksPerSide": 31}})", 1, standard,
       "config: city.blocksPerSide 31 is outside 3..30; keeping the default 8"},
      {R"({"city": {"blocksPerSide": "huge"}})", 1, standard,
       "config: city.blocksPerSide has the wrong type; keeping the default"},
  };
  // The random number in the name keeps test processes running at the same time from loading each
  // other's file.
  const auto file = std::filesystem::temp_directory_path() /
                    ("citydrive-config-" + std::to_string(std::random_device{}()) + ".json");
  for (const Case& c : cases) {
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the load. Opening it also truncates, so a short case keeps no tail of a longer one.
    std::ofstream(file) << c.json;
    // A new capture for each case, made before the load, so the lines counted below belong to this
    // case alone.
    engine::CaptureLog log;
    const GameConfig config = LoadGameConfig(file);
    EXPECT_EQ(config.citySeed, c.seed) << c.json;
    EXPECT_EQ(config.cityBlocks, c.blocks) << c.json;
    const std::vector<engine::LogLine> lines = log.Lines();
    if (c.logged.empty()) {
      // The message is evaluated only when the check fails, so front() is not called on an empty
      // vector.
      EXPECT_TRUE(lines.empty()) << c.json << ": " << lines.front().text;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.json;
      EXPECT_EQ(lines[0].text, c.logged) << c.json;
    }
  }
  std::filesystem::remove(file);
  const GameConfig shipped = LoadGameConfig(DataFolder() / "game.json");
  EXPECT_EQ(shipped.citySeed, 1u) << "the shipped city";
  EXPECT_EQ(shipped.cityBlocks, standard) << "the shipped city";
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
  std::ofstream(file) << R"({"promo": {"feedUrl": "file:///tmp/feed.json", "includedScreens": [1],
                              "rotatedScreens": "all", "bundleId": "com.example.mine"}})";
  const GameConfig c = LoadGameConfig(file);
  EXPECT_EQ(c.promoFeedUrl, "file:///tmp/feed.json");
  // The file names only feedUrl, so the back screen's address has to be filled in from it.
  EXPECT_EQ(c.promoBackscreenFeedUrl, "file:///tmp/feed.json");
  EXPECT_EQ(c.promoIncludedScreens, (std::vector<int>{1}));
  EXPECT_EQ(c.promoRotatedScreens, DefaultGameConfig().promoRotatedScreens) << "wrong type: the default";
  EXPECT_EQ(c.promoBundleId, "com.example.mine");
  std::filesystem::remove(file);
  engine::log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace content
