// Banner images: the memory cache by address and stamp, the cache files that carry them across
// runs, the 30-day clean-up, and what never reaches the cache folder.
#include <chrono>

#include "engine/net/curl_web_service.h"
#include "tests/ads/promo_fixture.h"
#include "tests/engine/net/loopback_server.h"

namespace ads::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const std::string kImg = "http://cdn.test/img/";

class IasCache : public PromoFixture {
 protected:
  // One game on one screen, its picture at `imgurl`.
  IAS_Manager& RunWith(const std::string& imgurl, const std::string& picture = "snow_plough.png") {
    // Each call plays one run of the game. The new scene starts with an empty memory cache, while
    // the cache folder on disk carries over from the run before.
    web.ServeBody(kFeedUrl, Feed({{"1a", Store("com.varnholt.a"), imgurl}}));
    web.ServeBody(imgurl, FixtureBytes(picture));
    MakeScene();
    IAS_Manager& m = AddManager();
    UntilReady(m);
    return m;
  }
  int FileReads() const {
    return int(std::count_if(web.Requested().begin(), web.Requested().end(),
                             [](const std::string& u) { return u.rfind("file://", 0) == 0; }));
  }
  fs::path CacheFolder() const { return app->CacheFolder() / IAS_Manager::kCacheFolderName; }
};

TEST_F(IasCache, StampsComeAfterTheQuestionMark) {
  struct Case {
    std::string address, key;
    int stamp;
  };
  // The address is cut at the first question mark, and the digits after it become the stamp. "5?6"
  // gives 5, while a missing, empty or non-numeric stamp gives 0. So does 99999999999, which does
  // not fit an int.
  const Case cases[] = {
      {"http://h/car_race.png?17", "http://h/car_race.png", 17},
      {"http://h/car_race.png", "http://h/car_race.png", 0},
      {"http://h/car_race.png?v2", "http://h/car_race.png", 0},
      {"http://h/car_race.png?", "http://h/car_race.png", 0},
      {"http://h/a.png?5?6", "http://h/a.png", 5},
      {"http://h/a.png?99999999999", "http://h/a.png", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitImageAddress(c.address), std::make_pair(c.key, c.stamp)) << c.address;
  }
}

TEST_F(IasCache, AFirstRunDownloadsAndALaterRunReadsTheFileUntilTheStampChanges) {
  const std::string v3 = kImg + "car_race.png?3";
  RunWith(v3);
  EXPECT_EQ(Requests(v3), 2) << "both sets asked for it before either had it";
  const std::vector<std::string> files = FilesIn(CacheFolder());
  ASSERT_EQ(files.size(), 1u);
  // The stamp goes between name and extension, so car_race.png?3 is stored as car_race_3.png. Only
  // part of the name is checked because the full one also has to tell apart equal names from
  // different addresses.
  EXPECT_NE(files[0].find("car_race_3.png"), std::string::npos) << files[0];
  // The file must hold the downloaded bytes unchanged, not a re-encoded picture.
  EXPECT_EQ(FixtureBytes("snow_plough.png"), [&] {
    std::ifstream in(CacheFolder() / files[0], std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }());

  // A restart: the memory cache is empty, the file is there.
  web.ClearRequested();
  IAS_Manager& again = RunWith(v3);
  EXPECT_EQ(Requests(v3), 0);
  EXPECT_GE(FileReads(), 1);
  // 320 is the width of the real picture. A placeholder would have kBlankSize, so this shows that
  // the file was read and decoded.
  EXPECT_EQ(again.Main_BannerTextures.at(0)->width, 320);

  // Within a run a known address and stamp costs nothing at all.
  web.ClearRequested();
  // The reset makes the main set load again within the same run. Nothing at all is requested,
  // neither the feed nor a cache file, because memory answers first.
  again.ResetMainBanners();
  UntilReady(again);
  EXPECT_TRUE(web.Requested().empty());

  // A new stamp is a new picture.
  web.ClearRequested();
  const std::string v4 = kImg + "car_race.png?4";
  RunWith(v4);
  EXPECT_GE(Requests(v4), 1);
  // The file for stamp 3 stays beside the new one. A changed stamp does not remove its
  // predecessor, which is left for the clean-up by age.
  EXPECT_EQ(FilesIn(CacheFolder()).size(), 2u);
}

TEST_F(IasCache, AnAddressWithoutStampIsStampZeroAndCachingOffAlwaysUsesTheNetwork) {
  const std::string plain = kImg + "plain.png";
  RunWith(plain);
  ASSERT_EQ(FilesIn(CacheFolder()).size(), 1u);
  EXPECT_NE(FilesIn(CacheFolder())[0].find("plain_0.png"), std::string::npos);

  web.ClearRequested();
  // RunWith offers no way to change the manager's fields, so the second run is set up by hand. The
  // file from the first run is still on disk, which is what makes zero file reads meaningful.
  web.ServeBody(kFeedUrl, Feed({{"1a", Store("com.varnholt.a"), plain}}));
  MakeScene();
  IAS_Manager& m = AddManager([](IAS_Manager& mm) { mm.UseCaching = false; });
  UntilReady(m);
  EXPECT_GE(Requests(plain), 1);
  EXPECT_EQ(FileReads(), 0);
}

TEST_F(IasCache, ABrokenCacheFileIsReplacedFromTheNetwork) {
  const std::string address = kImg + "broken.png?1";
  RunWith(address);
  const fs::path file = CacheFolder() / FilesIn(CacheFolder()).at(0);
  // The file keeps its name but no longer decodes as a picture, so a lookup by name alone would
  // still accept it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "half a pic";
  web.ClearRequested();
  IAS_Manager& m = RunWith(address);
  EXPECT_GE(Requests(address), 1);
  EXPECT_EQ(m.Main_BannerTextures.at(0)->width, 320);
  // The size matching the full picture shows that the bad file was overwritten. Otherwise each
  // later run would fail on it and download again.
  EXPECT_EQ(fs::file_size(file), FixtureBytes("snow_plough.png").size());
}

TEST_F(IasCache, FailedOrNonPictureDownloadsKeepThePlaceholderAndNeverReachTheCache) {
  struct Case {
    std::string name;
    engine::net::WebResponse response;
  };
  engine::net::WebResponse notFound;
  notFound.status = 404;
  notFound.error = "HTTP status 404";
  notFound.body = "<html>404</html>";
  // This response succeeds as far as HTTP is concerned, so only decoding the body can reveal that
  // it is no picture.
  engine::net::WebResponse page;
  page.ok = true;
  page.status = 200;
  page.body = "<html>moved</html>";
  const Case cases[] = {{"404", notFound}, {"not a picture", page}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop variable is a reference into the array, so the subtraction gives its index:
    // bad_0.png and bad_1.png. Separate addresses keep one case from answering for the other.
    const std::string address = kImg + "bad_" + std::to_string(&c - cases) + ".png";
    web.ServeBody(kFeedUrl, Feed({{"1a", Store("com.varnholt.a"), address}}));
    web.Serve(address, c.response);
    MakeScene();
    IAS_Manager& m = AddManager();
    UntilReady(m);
    ASSERT_EQ(m.Main_BannerTextures.size(), 1u);
    EXPECT_EQ(m.Main_BannerTextures[0]->width, IAS_Manager::kBlankSize);
    EXPECT_EQ(m.Backscreen_BannerTextures.at(0)->width, IAS_Manager::kBlankSize);
    // The body must be stored only after it has decoded. Stored earlier, an error page would be
    // found in the cache by the next run.
    EXPECT_TRUE(FilesIn(CacheFolder()).empty());
  }
}

TEST_F(IasCache, FeedAddressesAreOnlyFetchedOverTheWeb) {
  const fs::path secret = dataDir / "settings.db";
  std::ofstream(secret) << "private";
  for (const std::string& address : std::vector<std::string>{"file://" + secret.string(), "ftp://cdn.test/a.png", "/etc/passwd"}) {
    SCOPED_TRACE(address);
    web.ClearRequested();
    web.ServeBody(kFeedUrl, Feed({{"1a", Store("com.varnholt.a"), address}}));
    MakeScene();
    IAS_Manager& m = AddManager();
    UntilReady(m);
    EXPECT_EQ(m.Main_BannerTextures.at(0)->width, IAS_Manager::kBlankSize);
    EXPECT_THAT(web.Requested(), ElementsAre(kFeedUrl)) << "the image was never asked for, the feed once for both sets";
  }
}

TEST_F(IasCache, HostileImageNamesStayInsideTheCacheFolder) {
  const std::string hostile[] = {
      "http://cdn.test/../../../../etc/cron.d/job.png?1",
      "http://cdn.test/img/..",
      "http://cdn.test/img/..%2F..%2Fsettings.db",
      "http://cdn.test/img/a\\..\\..\\x.png",
      "http://cdn.test/img/" + std::string(400, 'n') + ".png",
      "http://cdn.test/img/.hidden",
      "http://cdn.test/img/name\nwith\tcontrol.png?2",
      "http://cdn.test/",
  };
  // The first half asks CacheFileFor directly, without fetching anything, so each name can be
  // checked on its own.
  IAS_Manager& m = AddManager();
  for (const std::string& address : hostile) {
    const auto [key, stamp] = SplitImageAddress(address);
    const fs::path file = m.CacheFileFor(key, stamp);
    // The parent must be the cache folder exactly, which also rules out subfolders made from
    // slashes in the address.
    EXPECT_EQ(file.parent_path(), CacheFolder()) << address;
    // The name with 400 letters has to be shortened, as common file systems refuse names above 255
    // bytes.
    EXPECT_LE(file.filename().string().size(), 120u) << address;
    EXPECT_EQ(file.filename().string().find_first_of("/\\\n\t"), std::string::npos) << address;
    EXPECT_NE(file.filename(), "..");
  }

  // And through a whole fetch: every file lands in the cache folder.
  std::vector<Slot> slots;
  for (std::size_t i = 0; i < std::size(hostile); ++i) {
    slots.push_back({std::to_string(i + 1) + "a", Store("com.varnholt.h" + std::to_string(i)), hostile[i]});
  }
  slots.resize(9);  // one per screen digit
  ServeFeed(slots);
  MakeScene();
  IAS_Manager& run = AddManager();
  UntilReady(run);
  // The whole data folder is listed, not just the cache folder, so a file that landed anywhere
  // else below it would be found.
  for (const std::string& file : FilesIn(dataDir)) {
    EXPECT_EQ(file.rfind("cache/" + std::string(IAS_Manager::kCacheFolderName) + "/", 0), 0u) << file;
  }
  // One file for each address: names that were cleaned or shortened must not fall together, and an
  // address with no file name at all still gets one.
  EXPECT_EQ(FilesIn(CacheFolder()).size(), std::size(hostile));
}

TEST_F(IasCache, TwoPicturesWithTheSameFileNameKeepSeparateFiles) {
  // Both addresses end in banner.png?1 and differ only in their folder. A cache name built from
  // the last part and the stamp alone would make them overwrite each other.
  web.ServeBody(kFeedUrl, Feed({{"2a", Store("com.varnholt.b"), "http://cdn.test/b/banner.png?1"},
                                {"1a", Store("com.varnholt.a"), "http://cdn.test/a/banner.png?1"}}));
  web.ServeBody("http://cdn.test/a/banner.png?1", FixtureBytes("night_racer.png"));
  web.ServeBody("http://cdn.test/b/banner.png?1", FixtureBytes("city_bus.png"));
  IAS_Manager& m = AddManager();
  UntilReady(m);
  EXPECT_EQ(FilesIn(CacheFolder()).size(), 2u);
  web.ClearRequested();
  MakeScene();
  IAS_Manager& again = AddManager();
  UntilReady(again);
  ASSERT_EQ(again.Main_BannerTextures.size(), 2u);
  // The pixels are compared after a restart, because during the first run the memory cache could
  // hide a mix-up on disk.
  EXPECT_NE(again.Main_BannerTextures[0]->rgba, again.Main_BannerTextures[1]->rgba)
      << "each game its own picture after a restart";
}

TEST_F(IasCache, TheCleanUpRemovesFilesUnusedForThirtyDaysAndNothingOutsideTheFolder) {
  fs::create_directories(CacheFolder());
  const auto now = fs::file_time_type::clock::now();
  struct Case {
    std::string name;
    std::chrono::hours age;
    bool kept;
  };
  using std::chrono::hours;
  // The limit is 30 days, or 720 hours. At 719 hours a file stays and at 720 it goes. The full
  // hour of margin keeps the time the test itself takes from tipping the second case over.
  const Case cases[] = {
      {"fresh_1.png", hours(1), true},
      {"almost_1.png", hours(24 * 30 - 1), true},
      {"exactly_1.png", hours(24 * 30), false},
      {"old_1.png", hours(24 * 90), false},
  };
  for (const Case& c : cases) {
    std::ofstream(CacheFolder() / c.name) << "x";
    fs::last_write_time(CacheFolder() / c.name, now - c.age);
  }
  // At 400 days this file is far past the limit, so only its place outside the cache folder keeps
  // it.
  std::ofstream(dataDir / "settings.db") << "x";
  fs::last_write_time(dataDir / "settings.db", now - hours(24 * 400));

  ServeFeed({{"1a", Store("com.varnholt.a"), kImg + "a.png"}});
  IAS_Manager& m = AddManager();
  UntilReady(m);
  EXPECT_TRUE(m.CacheCleanedThisSession);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(CacheFolder() / c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::exists(dataDir / "settings.db"));

  // Once per run: a file aged later in the run stays until the next start.
  std::ofstream(CacheFolder() / "later_1.png") << "x";
  fs::last_write_time(CacheFolder() / "later_1.png", now - hours(24 * 90));
  // The reset starts another load in the same run, but CacheCleanedThisSession is already set and
  // the folder is not swept again.
  m.ResetMainBanners();
  UntilReady(m);
  EXPECT_TRUE(fs::exists(CacheFolder() / "later_1.png"));
}

TEST_F(IasCache, AReadFromTheCacheRefreshesTheFilesTime) {
  const std::string address = kImg + "kept.png?1";
  RunWith(address);
  const fs::path file = CacheFolder() / FilesIn(CacheFolder()).at(0);
  // At 29 days the file is still under the limit, so the second run's clean-up spares it and there
  // is something left to read. Without the refresh a picture in daily use would be removed a day
  // later.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 29);
  fs::last_write_time(file, old);
  RunWith(address);
  // A day of margin is enough to tell a renewed time from the old one without depending on the
  // exact moment of the read.
  EXPECT_GT(fs::last_write_time(file), old + std::chrono::hours(24));
}

// The real thing: the feed and pictures over loopback HTTP through libcurl.
TEST_F(IasCache, OverLoopbackHttpAMissingPictureIsAFailureAndTheOthersShow) {
  testing_net::LoopbackServer server;
  server.ServeFolder(fs::path(CITYDRIVE_SOURCE_DIR) / "tests/ads/fixtures");
  // The fixture folder supplies city_bus.png, and missing.png matches nothing, so the server
  // answers it with a 404.
  server.Serve("/ad/1.json", Feed({{"2a", Store("com.varnholt.b"), server.Base() + "/missing.png?1"},
                                   {"1a", Store("com.varnholt.a"), server.Base() + "/city_bus.png?1"}}));
  engine::net::CurlWebService curl(engine::net::CurlWebService::Config{.localOnly = true});
  scene.reset();
  engine::Services services;
  services.settings = settings.get();
  services.app = app.get();
  services.random = &random;
  services.web = &curl;
  scene = std::make_unique<engine::Scene>(services);
  scene->BeginLoad();
  auto& m = scene->CreateObject("IAS_Manager").AddComponent<IAS_Manager>();
  // Both sets use the same feed address, as either one alone would leave the other never ready.
  m.IAS_AdURL = m.IAS_AdURL_Backscreen = server.Base() + "/ad/1.json";
  scene->EndLoad();
  // The transfers run in real time, so the loop alternates between polling curl and running a
  // frame. The deadline turns a stuck transfer into a failed assert below instead of a test that
  // never ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(m.Main_IASReady() && m.Backscreen_IASReady()) && std::chrono::steady_clock::now() < deadline) {
    curl.Poll();
    scene->RunFrame(kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(m.Main_IASReady());
  ASSERT_EQ(m.Main_BannerTextures.size(), 2u);
  // The textures follow the slot names and not the order in the feed. 1a comes first with the real
  // picture although 2a is listed before it.
  EXPECT_EQ(m.Main_BannerTextures[0]->width, 320);
  EXPECT_EQ(m.Main_BannerTextures[1]->width, IAS_Manager::kBlankSize) << "the 404 picture";
  // Only the picture that arrived is stored. The failed one leaves no file, so a later run asks
  // for it again.
  ASSERT_EQ(FilesIn(CacheFolder()).size(), 1u);
  EXPECT_NE(FilesIn(CacheFolder())[0].find("city_bus_1.png"), std::string::npos);
  scene.reset();  // before the web service it uses
}

}  // namespace
}  // namespace ads::testing
