// The city's seed is read from the configuration file; a missing or wrong entry keeps seed 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "content/game_config.h"
#include "engine/core/log.h"

namespace content {
namespace {

TEST(GameConfig, TheCitySeedComesFromTheFileOrStaysAtOne) {
  engine::log::SetStderrEnabled(false);
  struct Case {
    std::string json;
    std::uint32_t seed;
  };
  const Case cases[] = {{R"({"city": {"seed": 77}})", 77},
                        {R"({"store": {}})", 1},
                        {R"({"city": {"seed": "many"}})", 1},
                        {R"({"city": 5})", 1}};
  const auto file = std::filesystem::temp_directory_path() /
                    ("citydrive-config-" + std::to_string(std::random_device{}()) + ".json");
  for (const Case& c : cases) {
    std::ofstream(file) << c.json;
    EXPECT_EQ(LoadGameConfig(file).citySeed, c.seed) << c.json;
  }
  std::filesystem::remove(file);
  EXPECT_EQ(LoadGameConfig(DataFolder() / "game.json").citySeed, 1u) << "the shipped city";
  engine::log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace content
