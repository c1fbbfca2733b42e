// Which addresses the cross-promotion manager asks the web for: none without a configured feed,
// https unless the configured feed is plain http, and a feed that cannot be reached is an
// ordinary event (an info line), not an error. Also the move of a banner cache left in the data
// folder by an earlier version.
#include <fstream>

#include "tests/ads/promo_fixture.h"

namespace ads::testing {
namespace {

namespace fs = std::filesystem;

class IasFeedPolicy : public PromoFixture {
 protected:
  int Errors() const {
    int errors = 0;
    for (const engine::LogLine& line : log.Lines()) errors += line.level == engine::LogLevel::Error;
    return errors;
  }
};

TEST_F(IasFeedPolicy, AnEmptyFeedAddressFetchesNothingAndSaysSoOnce) {
  struct Case {
    std::string main, backscreen;
    bool mainFetched, backscreenFetched;
  };
  const Case cases[] = {
      {"", "", false, false},
      {kFeedUrl, "", true, false},
      {"", kFeedUrl, false, true},
  };
  for (const Case& c : cases) {
    ServeFeed({{"1a", Store("com.varnholt.a"), "http://promo.test/a.png?1"}});
    log.Clear();
    web.ClearRequested();
    MakeScene();
    IAS_Manager& m = AddManager([&](IAS_Manager& manager) {
      manager.IAS_AdURL = c.main;
      manager.IAS_AdURL_Backscreen = c.backscreen;
    });
    Frames(10);
    EXPECT_EQ(m.Main_IASReady(), c.mainFetched) << c.main << "|" << c.backscreen;
    EXPECT_EQ(m.Backscreen_IASReady(), c.backscreenFetched) << c.main << "|" << c.backscreen;
    EXPECT_FALSE(m.MainFeedFailed() || m.BackscreenFeedFailed()) << "off is not a failure";
    if (!c.mainFetched && !c.backscreenFetched) {
      EXPECT_TRUE(web.Requested().empty());
      EXPECT_EQ(log.Count("IAS: no cross-promotion feed is configured; no banners are fetched"), 1);
      m.ResetMainBanners();
      m.ResetBackscreenBanners();
      Frames(2);
      EXPECT_TRUE(web.Requested().empty()) << "a reset of a set that is off starts nothing";
    }
    EXPECT_EQ(Errors(), 0);
  }
}

TEST_F(IasFeedPolicy, AnUnreachableFeedIsAnInfoLineAndTheSetsStayBlank) {
  IAS_Manager& m = AddManager();  // nothing served: the host cannot be reached
  Frames(5);
  EXPECT_TRUE(m.MainFeedFailed());
  EXPECT_TRUE(m.BackscreenFeedFailed());
  int told = 0;
  for (const engine::LogLine& line : log.Lines())
    told += line.text.rfind(std::string("IAS: the main feed ") + kFeedUrl + " could not be fetched", 0) == 0 ||
            line.text.rfind(std::string("IAS: the backscreen feed ") + kFeedUrl + " could not be fetched", 0) == 0;
  EXPECT_EQ(told, 2);
  EXPECT_EQ(Errors(), 0);
}

TEST_F(IasFeedPolicy, RequestsUseHttpsUnlessTheConfiguredFeedIsPlainHttp) {
  struct Case {
    std::string address, configured, fetched;
  };
  const Case cases[] = {
      {"http://cdn.test/a.png?1", "https://promo.test/ad/1.json", "https://cdn.test/a.png?1"},
      {"HTTP://cdn.test/a.png", "https://promo.test/ad/1.json", "https://cdn.test/a.png"},
      {"http://cdn.test/a.png", "http://promo.test/ad/1.json", "http://cdn.test/a.png"},
      {"https://cdn.test/a.png", "http://promo.test/ad/1.json", "https://cdn.test/a.png"},
      {"promo.test/ad/1.json", "promo.test/ad/1.json", "https://promo.test/ad/1.json"},
      {"//promo.test/ad/1.json", "//promo.test/ad/1.json", "https://promo.test/ad/1.json"},
      {"http://promo.test/ad/1.json", "http://promo.test/ad/1.json", "http://promo.test/ad/1.json"},
      {"file:///tmp/feed.json", "file:///tmp/feed.json", "file:///tmp/feed.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(PromoFetchAddress(c.address, c.configured), c.fetched) << c.address;

  // Through the manager: an https feed whose pictures are named with http.
  const std::string feed = "https://promo.test/ad/1.json";
  web.ServeBody(feed, Feed({{"1a", Store("com.varnholt.a"), "http://cdn.test/a.png?1"}}));
  web.ServeBody("https://cdn.test/a.png?1", FixtureBytes("night_racer.png"));
  IAS_Manager& m = AddManager([&](IAS_Manager& manager) { manager.IAS_AdURL = manager.IAS_AdURL_Backscreen = feed; });
  UntilReady(m);
  for (const std::string& url : web.Requested()) {
    EXPECT_NE(engine::net::SchemeOf(url), "http") << url;
  }
  ASSERT_EQ(m.Main_BannerTextures.size(), 1u);
  EXPECT_EQ(m.Main_BannerTextures[0]->width, 320) << "the picture came over https";
}

TEST_F(IasFeedPolicy, ACacheInTheDataFolderIsMovedToTheCacheFolderOnce) {
  const fs::path old = dataDir / IAS_Manager::kCacheFolderName;
  const fs::path moved = app->CacheFolder() / IAS_Manager::kCacheFolderName;
  fs::create_directories(old);
  std::ofstream(old / "1234abcd_car_race_3.png") << "picture";
  AddManager([](IAS_Manager& m) { m.IAS_AdURL = m.IAS_AdURL_Backscreen = ""; });
  Frames(1);
  EXPECT_FALSE(fs::exists(old));
  EXPECT_EQ(FilesIn(moved), std::vector<std::string>{"1234abcd_car_race_3.png"});
  EXPECT_EQ(log.Count("IAS: moved the banner cache from " + old.string() + " to " + moved.string()), 1);

  // Both there (an older version ran again): what the new folder lacks joins it, and a file it
  // has already is kept as it is.
  fs::create_directories(old);
  std::ofstream(old / "1234abcd_car_race_3.png") << "older";
  std::ofstream(old / "5678ef00_bus_1.png") << "bus";
  log.Clear();
  MakeScene();
  AddManager([](IAS_Manager& m) { m.IAS_AdURL = m.IAS_AdURL_Backscreen = ""; });
  Frames(1);
  EXPECT_FALSE(fs::exists(old));
  EXPECT_EQ(FilesIn(moved), (std::vector<std::string>{"1234abcd_car_race_3.png", "5678ef00_bus_1.png"}));
  std::ifstream kept(moved / "1234abcd_car_race_3.png");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "picture");

  // Once moved, a later run has nothing to do.
  log.Clear();
  MakeScene();
  AddManager([](IAS_Manager& m) { m.IAS_AdURL = m.IAS_AdURL_Backscreen = ""; });
  Frames(1);
  for (const engine::LogLine& line : log.Lines()) EXPECT_EQ(line.text.find("moved the banner cache"), std::string::npos);
}

}  // namespace
}  // namespace ads::testing
