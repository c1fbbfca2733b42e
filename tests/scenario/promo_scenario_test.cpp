// The maker's other games on the menus, through the automation channel: a feed and its pictures
// from a loopback server, as a player would see them, and the shipped configuration, which
// names no feed and so fetches nothing.
#include <chrono>
#include <fstream>
#include <thread>

#include "content/game_config.h"
#include "content/game_scene.h"
#include "engine/net/web_requests.h"
#include "scenario_fixture.h"
#include "tests/engine/net/loopback_server.h"

namespace scenario {
namespace {

namespace fs = std::filesystem;

// Each test gets its own loopback server, data folder, runtime and session. Start must run before
// Send or the helpers built on it, because session_ is null until then.
class PromoScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetStderrEnabled(false);
    // The random suffix gives each run its own folder, so settings and downloads left by another
    // run cannot affect this one.
    dataDir_ = fs::temp_directory_path() / ("citydrive-promo-scenario-" + std::to_string(std::random_device{}()));
    fs::create_directories(dataDir_);
    const fs::path fixtures = fs::path(CITYDRIVE_SOURCE_DIR) / "tests/ads/fixtures";
    server_.ServeFolder(fixtures);
    std::ifstream in(fixtures / "promo_feed.json");
    std::string feed((std::istreambuf_iterator<char>(in)), {});
    // The search restarts from the beginning after each replacement, so the loop ends only because
    // the server's base address does not itself contain "BASE".
    for (std::size_t at; (at = feed.find("BASE")) != std::string::npos;) feed.replace(at, 4, server_.Base());
    server_.Serve("/ad/1.json", feed);
  }
  // The session refers to the runtime and so goes first. The runtime goes before its data folder
  // is deleted, so the folder is not removed under a live runtime.
  void TearDown() override {
    session_.reset();
    runtime_.reset();
    fs::remove_all(dataDir_);
    engine::log::SetStderrEnabled(true);
  }

  // Both tests load the same shipped game.json. The flag replaces only the two feed addresses, so
  // everything else about the scene stays as shipped.
  void Start(bool localFeed) {
    app::RuntimeOptions options;
    options.dataDir = dataDir_;
    const std::string feedUrl = server_.Base() + "/ad/1.json";
    // The lambda is stored in the options and called later by the runtime, so it captures the flag
    // and the address by value.
    options.assemble = [localFeed, feedUrl](engine::Scene& scene) {
      content::GameConfig config = content::LoadGameConfig(content::DataFolder() / "game.json");
      if (localFeed) config.promoFeedUrl = config.promoBackscreenFeedUrl = feedUrl;
      content::AssembleGameScene(scene, config);
    };
    runtime_ = std::make_unique<app::Runtime>(options);
    session_ = std::make_unique<app::AutomationSession>(*runtime_);
  }

  // A refused request is recorded as a failure but does not end the test, and the answer is still
  // returned.
  json Send(json request) {
    request["id"] = ++lastId_;
    json answer = session_->Handle(request);
    EXPECT_TRUE(answer.value("ok", false)) << request.dump() << " -> " << answer.dump();
    return answer;
  }
  // The fourth colour component serves as the sign of a picture: 0 while a banner is hidden, 1
  // once it is shown.
  double Alpha(const std::string& path) { return Send({{"cmd", "get"}, {"path", path}})["color"][3]; }
  std::string Link(int banner, bool backscreen) {
    return Send({{"cmd", "call"}, {"component", "IAS_Manager"}, {"op", "GetAdURL"},
                 {"args", json::array({banner, backscreen})}})["result"];
  }
  // Frames until the widget shows a picture; the pictures come over the loopback, so the
  // frames wait a little for them (bounded).
  bool FramesUntilShown(const std::string& path) {
    // Stepping frames does not wait for the network, so each round also sleeps 2 ms of real time,
    // at least one second over all 500. The check comes before the step, so a picture already
    // shown costs no frame.
    for (int i = 0; i < 500; ++i) {
      if (Alpha(path) == 1.0) return true;
      Send({{"cmd", "step"}, {"frames", 1}});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  testing_net::LoopbackServer server_;
  fs::path dataDir_;
  std::unique_ptr<app::Runtime> runtime_;
  std::unique_ptr<app::AutomationSession> session_;
  int lastId_ = 0;
};

constexpr const char* kBanner1 = "Canvas/MainMenuPanel/PromoBanner 1";
constexpr const char* kBanner2 = "Canvas/MainMenuPanel/PromoBanner 2";
const std::string kStore = "https://store.example.com/apps/details?id=";

// The steps build on each other: every fresh main set moves the rotation on, so the links expected
// later depend on how many sets were asked for before.
TEST_F(PromoScenario, TheMainMenuShowsTheFeedsGamesAndATapOpensTheStorePage) {
  Start(true);
  EXPECT_EQ(Alpha(kBanner1), 0.0) << "transparent until the banners are in";
  ASSERT_TRUE(FramesUntilShown(kBanner1));
  ASSERT_TRUE(FramesUntilShown(kBanner2));
  EXPECT_EQ(Link(1, false), kStore + "com.varnholt.nightracer");
  EXPECT_EQ(Link(2, false), kStore + "com.varnholt.desertrally");
  EXPECT_EQ(Send({{"cmd", "setting"}, {"key", "IAS_ADSlot_0"}, {"type", "int"}})["value"], 1);

  Send({{"cmd", "tap"}, {"path", kBanner1}});
  // The whole list is compared, so a tap that opened the page twice would fail too.
  EXPECT_EQ(Send({{"cmd", "urls"}})["urls"], json::array({kStore + "com.varnholt.nightracer"}));

  // The back key asks to quit, over three of the maker's games.
  Send({{"cmd", "key"}, {"key", "Escape"}});
  ASSERT_TRUE(FramesUntilShown("Canvas/Quit_Panel/BackscreenBanner 3"));
  // A set drops duplicates, so three entries mean that no two of the three banners lead to the
  // same game.
  std::set<std::string> back;
  for (int i = 1; i <= 3; ++i) back.insert(Link(i, true));
  EXPECT_EQ(back.size(), 3u) << "three different games (the repeated tow game counts once)";
  Send({{"cmd", "key"}, {"key", "Escape"}});

  // Coming home asks for a fresh main set: screen 1 moves on to its other game.
  Send({{"cmd", "call"}, {"component", "canvas_handler"}, {"op", "Home"}, {"args", json::array()}});
  Send({{"cmd", "step"}, {"frames", 3}});
  EXPECT_EQ(Link(1, false), kStore + "com.tolvik.harbourtow");
  ASSERT_TRUE(FramesUntilShown(kBanner1));
  EXPECT_EQ(fs::exists(dataDir_ / "cache" / "promo_cache"), true) << "a data folder of its own keeps its downloads";

  // The fuel-empty screen carries banner 3; refuelling asks for a fresh main set again.
  Send({{"cmd", "call"}, {"component", "canvas_handler"}, {"op", "LaterOff"}, {"args", json::array()}});
  ASSERT_TRUE(FramesUntilShown("Canvas/fuelEndPanel/PromoBanner 3"));
  EXPECT_EQ(Link(3, false), kStore + "com.varnholt.citybus");
  Send({{"cmd", "call"}, {"component", "canvas_handler"}, {"op", "OnClickFuelFill"}, {"args", json::array()}});
  Send({{"cmd", "step"}, {"frames", 3}});
  // Screen 1 has two games, so the third main set wraps round to the first: night racer, harbour
  // tow, night racer. Screen 3 moves on from the city bus to the snowplough.
  EXPECT_EQ(Link(1, false), kStore + "com.varnholt.nightracer");
  EXPECT_EQ(Link(3, false), kStore + "com.varnholt.snowplough");
}

TEST_F(PromoScenario, TheShippedConfigurationFetchesNoFeedAndTheBannersStayHidden) {
  Start(false);
  // Thirty frames give a fetch the chance to start, so the checks for its absence mean something.
  Send({{"cmd", "step"}, {"frames", 30}});
  EXPECT_EQ(Alpha(kBanner1), 0.0);
  Send({{"cmd", "tap"}, {"path", kBanner1}});
  EXPECT_TRUE(Send({{"cmd", "urls"}})["urls"].empty());
  Send({{"cmd", "key"}, {"key", "Escape"}});
  Send({{"cmd", "step"}, {"frames", 2}});
  EXPECT_EQ(Alpha("Canvas/Quit_Panel/BackscreenBanner 1"), 0.0);
  const json lines = Send({{"cmd", "log"}})["lines"];
  int off = 0;
  // The comparison adds 0 or 1 per line. The notice must appear exactly once, although both the
  // main menu and the quit panel carry banners.
  for (const json& line : lines) {
    EXPECT_NE(line["level"], "error") << line.dump();
    off += line["text"] == "IAS: no cross-promotion feed is configured; no banners are fetched";
  }
  EXPECT_EQ(off, 1) << lines.dump();
  // The hit count covers only the loopback server. The pending count below also covers requests to
  // other addresses that are still in flight.
  EXPECT_EQ(server_.Hits("/ad/1.json"), 0);
  EXPECT_EQ(runtime_->Web().Pending(), 0) << "nothing was asked of the web at all";
}

}  // namespace
}  // namespace scenario
