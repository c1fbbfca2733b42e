// The cross-promotion manager: which games each banner set shows, and when.
#include "tests/ads/promo_fixture.h"

namespace ads::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

const std::string kImg = "http://cdn.test/img/";

// Screens 2, 2, 1, 1 as the server lists them (highest screen first).
std::vector<Slot> TwoScreens() {
  // The digit of a slot id is the screen and the letter tells its games apart. The main set
  // reverses the list, so screen 1 has to be served last to become banner 1.
  return {{"2a", Store("com.varnholt.two_a"), kImg + "two_a.png?1"},
          {"2b", Store("com.varnholt.two_b"), kImg + "two_b.png?1"},
          {"1a", Store("com.varnholt.one_a"), kImg + "one_a.png?1"},
          {"1b", Store("com.varnholt.one_b"), kImg + "one_b.png?1"}};
}

// The tests prepare the feed, settings and installed packages first, then add the manager and run
// frames until its sets are ready. A test that needs several runs calls MakeScene between them,
// while the fixture's settings, web and bridge carry over; that is why such tests set the stored
// position or clear the log at the start of each pass.
class IasManager : public PromoFixture {};

TEST_F(IasManager, ScreenOneBecomesBannerOneAndEachScreenYieldsOneGame) {
  ServeFeed(TwoScreens());
  IAS_Manager& m = AddManager();
  UntilReady(m);
  // Reversed: 1b 1a 2b 2a. Stored position 0 gives pick 1 of each screen's two games.
  EXPECT_THAT(m.Main_BannerURLs, ElementsAre(Store("com.varnholt.one_a"), Store("com.varnholt.two_a")));
  EXPECT_THAT(m.Main_BannerImageURLs, ElementsAre(kImg + "one_a.png?1", kImg + "two_a.png?1"));
  ASSERT_EQ(m.Main_BannerTextures.size(), 2u);
  EXPECT_EQ(m.Main_BannerTextures[0]->width, 320) << "the banner's picture, not the placeholder";
  // Banner numbers start at 1, so 2 reads entry 1 of the list. A number past the end gives an
  // empty link and a null texture instead of an error.
  EXPECT_EQ(m.GetAdURL(2, false), Store("com.varnholt.two_a"));
  EXPECT_EQ(m.GetAdURL(3, false), "") << "outside the set";
  EXPECT_EQ(m.GetAdTexture(3, false), nullptr);
  EXPECT_GT(m.MainLastUpdated(), 0);
}

TEST_F(IasManager, ThePickFollowsTheStoredPositionAndAdvancesOnlyWhereItsFlagIsSet) {
  struct Case {
    int games;
    int stored;
    bool flag;
    int pick;
    int storedAfter;
  };
  // The pick is (stored + 1) mod games: 1 of 3 gives 2, 2 of 3 wraps to 0, and a stale 5 with 2
  // games gives 6 mod 2 = 0. With the flag set the pick itself is stored, so the 5 becomes 0;
  // without it the stored value stays as it was, even -1.
  const Case cases[] = {
      {3, 1, true, 2, 2}, {3, 1, false, 2, 1}, {3, 2, true, 0, 0},
      {2, 5, true, 0, 0}, {1, 0, true, 0, 0},  {3, -1, false, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("games " + std::to_string(c.games) + ", stored " + std::to_string(c.stored));
    std::vector<Slot> slots;
    for (int g = c.games - 1; g >= 0; --g)  // served last-first, so reversal gives game 0 first
      slots.push_back({std::string("1") + char('a' + g), Store("com.varnholt.g" + std::to_string(g)),
                       kImg + "g" + std::to_string(g) + ".png"});
    ServeFeed(slots);
    // Slot 0 holds the position of screen 1, the screen that isAd1 controls. It is written before
    // the manager exists so that its first set already uses it.
    settings->SetInt("IAS_ADSlot_0", c.stored);
    MakeScene();
    IAS_Manager& m = AddManager([&](IAS_Manager& mm) { mm.isAd1 = c.flag; });
    UntilReady(m);
    EXPECT_THAT(m.Main_BannerURLs, ElementsAre(Store("com.varnholt.g" + std::to_string(c.pick))));
    EXPECT_EQ(settings->GetInt("IAS_ADSlot_0", 0), c.storedAfter);
  }
}

TEST_F(IasManager, EachFreshMainSetRotatesToTheScreensNextGame) {
  std::vector<Slot> slots = {{"1c", Store("com.varnholt.c"), kImg + "c.png"},
                             {"1b", Store("com.varnholt.b"), kImg + "b.png"},
                             {"1a", Store("com.varnholt.a"), kImg + "a.png"}};
  ServeFeed(slots);
  IAS_Manager& m = AddManager([](IAS_Manager& mm) { mm.isAd1 = true; });
  std::vector<std::string> shown;
  // Reversed, the games are a, b, c. From stored position 0 the picks are 1, 2, 0, 1, which gives
  // b, c, a and b again after the wrap.
  for (int fetch = 0; fetch < 4; ++fetch) {
    UntilReady(m);
    shown.push_back(m.Main_BannerURLs.at(0));
    m.ResetMainBanners();
    // The set stops being ready within the reset call itself, without a frame in between, so the
    // next UntilReady waits for the new set.
    EXPECT_FALSE(m.Main_IASReady());
  }
  EXPECT_THAT(shown, ElementsAre(Store("com.varnholt.b"), Store("com.varnholt.c"), Store("com.varnholt.a"),
                                 Store("com.varnholt.b")));
  EXPECT_EQ(std::count(web.Requested().begin(), web.Requested().end(), kFeedUrl), 1)
      << "the two sets share one download of their one address; later fetches reuse it";
}

TEST_F(IasManager, InstalledGamesAreLeftOutWhileOthersRemainAndThisGameIsNoMainBanner) {
  // Lists are registered by package prefix, and each name ends with a comma. The last comma
  // matters: the split drops one final character.
  bridge.packages["com.varnholt."] = "com.varnholt.one_b,com.varnholt.two_a,com.varnholt.two_b,";
  std::vector<Slot> slots = TwoScreens();
  slots.push_back({"1c", Store("com.varnholt.thisgame"), kImg + "self.png"});
  ServeFeed(slots);
  IAS_Manager& m = AddManager();
  UntilReady(m);
  EXPECT_THAT(m.InstalledApps(), ElementsAre("com.varnholt.one_b", "com.varnholt.two_a", "com.varnholt.two_b"));
  EXPECT_TRUE(log.Contains("All games in slot installed (Main) Screen ID: 2"));
  // Screen 1 keeps only one_a; screen 2 (all installed) is filled again on the re-run with its
  // installed games: pick 1 of two_b, two_a.
  EXPECT_THAT(m.Main_BannerURLs, ElementsAre(Store("com.varnholt.one_a"), Store("com.varnholt.two_a")));
  EXPECT_EQ(std::count(m.Main_BannerURLs.begin(), m.Main_BannerURLs.end(), Store("com.varnholt.thisgame")), 0);
}

TEST_F(IasManager, ThePackageListerIsAskedForBothMakersAndItsListsAreSplit) {
  // installed is the list expected after both answers are split. Spaces around a name are trimmed
  // and blank entries are left out. emptyLine tells whether the log must mention an empty entry: a
  // lone comma causes that line, two empty answers do not.
  struct Case {
    std::string varnholt, tolvik;
    std::vector<std::string> installed;
    bool emptyLine;
  };
  const std::vector<Case> cases = {
      {"", "com.tolvik.a,com.tolvik.b,", {"com.tolvik.a", "com.tolvik.b"}, false},
      {" com.varnholt.x, ,\n", "", {"com.varnholt.x"}, false},
      {"com.varnholt.x", "", {"com.varnholt."}, false},  // no trailing separator: one character lost
      {",", "com.tolvik.c,", {"com.tolvik.c"}, true},
      {"", "", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.varnholt + " | " + c.tolvik);
    bridge.packages = {{"com.varnholt.", c.varnholt}, {"com.tolvik.", c.tolvik}};
    log.Clear();
    MakeScene();
    IAS_Manager& m = AddManager();
    // Called directly, so the split can be checked without a feed or a frame.
    m.UpdateInstalledPackages();
    EXPECT_EQ(m.InstalledApps(), c.installed);
    EXPECT_EQ(log.Contains("Installed package array length was 0"), c.emptyLine);
  }
  EXPECT_EQ(bridge.calls.back(), "GetPackageList(com.tolvik.)");
}

TEST_F(IasManager, TheBackscreenSetIsThreeDistinctGamesInSeededRandomOrder) {
  std::vector<Slot> slots;
  for (int g = 0; g < 6; ++g)
    slots.push_back({"1" + std::string(1, char('a' + g)), Store("com.varnholt.g" + std::to_string(g)),
                     kImg + "g" + std::to_string(g) + ".png"});
  // The link has an extra parameter, another picture and another screen, yet it counts as a
  // duplicate: games are compared by package and not by the whole link.
  slots.push_back({"2a", Store("com.varnholt.g3") + "&ref=promo", kImg + "dup.png"});  // g3 again
  ServeFeed(slots);

  auto backscreen = [&](std::uint32_t seed) {
    // Seeding comes before the new scene and manager, so the shuffle starts from the same state
    // for the same seed and does not depend on earlier runs.
    random.Seed(seed);
    MakeScene();
    IAS_Manager& m = AddManager();
    UntilReady(m);
    EXPECT_EQ(m.Backscreen_BannerTextures.size(), 3u);
    // All six distinct links stay in the shuffled list, but only three banners get pictures. That
    // is why the comparison takes just the first three links.
    EXPECT_EQ(m.Backscreen_BannerURLs.size(), 6u) << "the duplicate link is dropped";
    std::vector<std::string> first3(m.Backscreen_BannerURLs.begin(), m.Backscreen_BannerURLs.begin() + 3);
    return first3;
  };
  const auto a = backscreen(7);
  EXPECT_EQ(backscreen(7), a) << "the same seed, the same three";
  std::set<std::string> distinct(a.begin(), a.end());
  EXPECT_EQ(distinct.size(), 3u);
  bool anotherOrder = false;
  // Two seeds may give the same three games in the same order by chance, so up to twelve seeds are
  // tried and the loop ends at the first that differs.
  for (std::uint32_t seed = 8; seed < 20 && !anotherOrder; ++seed) anotherOrder = backscreen(seed) != a;
  EXPECT_TRUE(anotherOrder);
  EXPECT_TRUE(log.Contains("test>>>>>>3"));
  EXPECT_TRUE(log.Contains("FullFilename: g0_0.png") || log.Contains("Filename: g0") ||
              log.Contains("Filetype: .png"));
}

TEST_F(IasManager, TooFewUninstalledGamesBringTheInstalledOnesBackIntoTheBackscreenSet) {
  // One of three games is installed, which leaves two, fewer than the three the set wants. The
  // installed game is therefore let back in.
  bridge.packages["com.tolvik."] = "com.tolvik.installed,";
  ServeFeed({{"1a", Store("com.varnholt.a"), kImg + "a.png"},
             {"1b", Store("com.tolvik.installed"), kImg + "i.png"},
             {"1c", Store("com.varnholt.c"), kImg + "c.png"}});
  IAS_Manager& m = AddManager();
  UntilReady(m);
  // The order is random here and no seed is fixed, so only the contents are compared.
  EXPECT_THAT(m.Backscreen_BannerURLs,
              UnorderedElementsAre(Store("com.varnholt.a"), Store("com.tolvik.installed"), Store("com.varnholt.c")));
  EXPECT_EQ(m.Backscreen_BannerTextures.size(), 3u);
}

TEST_F(IasManager, AFeedWithFewerGamesGivesASmallerBackscreenSet) {
  ServeFeed({{"1a", Store("com.varnholt.a"), kImg + "a.png"}});
  IAS_Manager& m = AddManager();
  UntilReady(m);
  // The set becomes ready with the one game there is; it is neither padded nor filled with repeats
  // up to three.
  EXPECT_EQ(m.Backscreen_BannerTextures.size(), 1u);
  EXPECT_EQ(m.GetAdURL(1, true), Store("com.varnholt.a"));
}

TEST_F(IasManager, BadFeedsAreLoggedAndLeaveTheSetsNotReady) {
  // The first body is cut off and fails to parse. The other two are valid JSON of the wrong shape:
  // a list at the top level, and an object where the list of slots belongs.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"slots\": [", "is not valid JSON"},
      {"[1, 2]", "has no \"slots\" array"},
      {"{\"slots\": {\"slotid\": \"1a\"}}", "has no \"slots\" array"},
  };
  for (const auto& [body, line] : cases) {
    SCOPED_TRACE(body);
    web.ServeBody(kFeedUrl, body);
    log.Clear();
    MakeScene();
    IAS_Manager& m = AddManager();
    // The main set cannot become ready from these bodies, so the test runs a fixed number of
    // frames instead of waiting.
    Frames(10);
    EXPECT_EQ(m.Main_BannerURLs.size(), 0u);
    // This allows the backscreen set to be ready as long as it is empty; what must not happen is a
    // ready set with links from a bad feed.
    EXPECT_FALSE(m.Backscreen_IASReady() && !m.Backscreen_BannerURLs.empty());
    bool logged = false;
    for (const auto& l : log.Lines()) logged = logged || l.text.find(line) != std::string::npos;
    EXPECT_TRUE(logged) << line;
  }
}

TEST_F(IasManager, EntriesThatDoNotFitAreSkippedWithALineAndTheRestStillShow) {
  // The good entry comes from the fixture's own feed text, and the bad ones are appended after it,
  // so one bad entry must not cost the others their place.
  nlohmann::json doc = nlohmann::json::parse(Feed({{"1a", Store("com.varnholt.good"), kImg + "good.png"}}));
  // A number and a missing field end in the same complaint about adurl. The two after them fail on
  // the slot id: "a" has no digit, and the 0 of "0a" lies outside 1-9.
  doc["slots"].push_back({{"slotid", "1b"}, {"adurl", 42}, {"imgurl", kImg + "x.png"}});
  doc["slots"].push_back({{"slotid", "1c"}, {"imgurl", kImg + "x.png"}});
  doc["slots"].push_back({{"slotid", "a"}, {"adurl", Store("com.varnholt.short")}, {"imgurl", kImg + "x.png"}});
  doc["slots"].push_back({{"slotid", "0a"}, {"adurl", Store("com.varnholt.zero")}, {"imgurl", kImg + "x.png"}});
  doc["slots"].push_back("not an entry");
  web.ServeBody(kFeedUrl, doc.dump());
  web.ServeBody(kImg + "good.png", FixtureBytes("city_bus.png"));
  IAS_Manager& m = AddManager();
  UntilReady(m);
  EXPECT_THAT(m.Main_BannerURLs, ElementsAre(Store("com.varnholt.good")));
  EXPECT_THAT(m.Backscreen_BannerURLs, ElementsAre(Store("com.varnholt.good")));
  for (const char* text : {"has no text \"adurl\"", "without a screen digit 1-9", "is not an object"}) {
    bool logged = false;
    for (const auto& l : log.Lines()) logged = logged || l.text.find(text) != std::string::npos;
    EXPECT_TRUE(logged) << text;
  }
}

TEST_F(IasManager, AFailedFeedKeepsTheSetNotReadyAndResetDoesNothing) {
  IAS_Manager& m = AddManager();  // nothing served: the request fails
  Frames(5);
  EXPECT_TRUE(m.MainFeedFailed());
  EXPECT_FALSE(m.Main_IASReady());
  // The failed request is cleared away first, so any address in the list below would come from the
  // reset.
  web.ClearRequested();
  m.ResetMainBanners();
  Frames(5);
  EXPECT_TRUE(web.Requested().empty()) << "not tried again this run";
  bool logged = false;
  for (const auto& l : log.Lines()) logged = logged || l.text.find("could not be fetched") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(IasManager, ResetWhileTheMainSetIsLoadingDoesNothing) {
  ServeFeed(TwoScreens());
  // With requests held, the main set stays in the middle of its fetch, which is the state the
  // reset has to meet.
  web.Hold(true);
  IAS_Manager& m = AddManager();
  Frames(3);
  EXPECT_TRUE(m.MainFetching());
  m.ResetMainBanners();
  web.Hold(false);
  UntilReady(m);
  EXPECT_EQ(m.Main_BannerURLs.size(), 2u) << "one fetch, not two appended together";
  // No routine may be left running once the sets are ready; a second fetch started by the reset
  // could still be pending here.
  EXPECT_EQ(scene->RoutineCount(), 0u);
}

TEST_F(IasManager, TheGKeyAsksForAFreshMainSet) {
  ServeFeed(TwoScreens());
  IAS_Manager& m = AddManager();
  UntilReady(m);
  const double first = m.MainLastUpdated();
  // The press is only queued. Until a frame handles it the old set still counts as ready, so the
  // frames have to run before the wait, and the later time proves that the set was renewed.
  input.QueueKeyPress(engine::Key::G);
  Frames(2);  // the images are in memory now: the fresh set is ready within the frame
  UntilReady(m);
  EXPECT_GT(m.MainLastUpdated(), first);
}

TEST_F(IasManager, IncludedScreensLimitWhichBannersGetPictures) {
  ServeFeed(TwoScreens());
  IAS_Manager& m = AddManager([](IAS_Manager& mm) { mm.includedScreenIDs = {1}; });
  UntilReady(m);
  // The excluded screen keeps an entry in the texture list, so banner numbers point at the same
  // game in textures and links.
  ASSERT_EQ(m.Main_BannerTextures.size(), 2u);
  EXPECT_EQ(m.Main_BannerTextures[0]->width, 320);
  EXPECT_EQ(m.Main_BannerTextures[1]->width, IAS_Manager::kBlankSize) << "the placeholder";
  EXPECT_EQ(m.GetAdURL(2, false), Store("com.varnholt.two_a")) << "but still a link";
}

TEST_F(IasManager, ADesktopWithoutThePlugInTreatsNoGameAsInstalled) {
  // The bridge is swapped before the manager is added, so its own question about installed
  // packages already goes to the desktop one.
  JarLoader::Bridge = previousBridge;  // the desktop's: no Java runtime
  ServeFeed(TwoScreens());
  IAS_Manager& m = AddManager();
  UntilReady(m);
  EXPECT_TRUE(m.InstalledApps().empty());
  EXPECT_EQ(JarLoader::GetPackageList(*scene, "com.varnholt."), "");
  // Without Java the density falls back to that of the screen, 96 here.
  EXPECT_EQ(JarLoader::GetDensity(*scene), 96);
}

}  // namespace
}  // namespace ads::testing
