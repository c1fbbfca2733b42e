// The banner view on its widget, and the package-lister bridge.
#include "tests/ads/promo_fixture.h"

#include "engine/ui/widgets.h"

namespace ads::testing {
namespace {

// Plain http like kFeedUrl, so the manager asks for these addresses unchanged. Under an https feed
// it would ask for https ones, and the bodies served here would not be found.
const std::string kImg = "http://cdn.test/img/";

class IasHandler : public PromoFixture {
 protected:
  // A banner widget the way the menus build one: picture, view and button.
  IAS_Handler& AddBanner(const std::string& name, int bannerID, bool backscreen) {
    // The view's fields are set between BeginLoad and EndLoad, so they are in place before it
    // wakes.
    scene->BeginLoad();
    engine::GameObject& o = scene->CreateObject(name);
    o.AddComponent<engine::ui::RawImage>();
    auto& view = o.AddComponent<IAS_Handler>();
    view.bannerID = bannerID;
    view.backscreen_ad = backscreen;
    // The click is bound by the method's name as text, so a rename of the method has to be carried
    // over here.
    o.AddComponent<engine::ui::Button>().BindClick(view, "FncBtnPress");
    scene->EndLoad();
    return view;
  }
  // TextureIas is dereferenced unchecked, so run a frame after AddBanner before asking for the
  // picture.
  static engine::ui::RawImage& Picture(IAS_Handler& view) { return *view.TextureIas; }
  static bool Tap(IAS_Handler& view) { return view.Object().GetComponent<engine::ui::Button>()->Tap(); }

  // Both entries belong to screen 1 (slots 1a and 1b), so a set holds one banner and a reset has a
  // second game to turn to. The two pictures differ.
  void ServeTwoGames() {
    web.ServeBody(kFeedUrl, Feed({{"1b", Store("com.varnholt.b"), kImg + "b.png"},
                                  {"1a", Store("com.varnholt.a"), kImg + "a.png"}}));
    web.ServeBody(kImg + "a.png", FixtureBytes("night_racer.png"));
    web.ServeBody(kImg + "b.png", FixtureBytes("city_bus.png"));
  }
};

TEST_F(IasHandler, AViewStaysTransparentAndItsTapOnlyLogsUntilItsSetIsReady) {
  // Answers are held back before the first frame, so the sets cannot become ready although
  // everything is served.
  web.Hold(true);
  ServeTwoGames();
  AddManager();
  IAS_Handler& view = AddBanner("Banner", 1, false);
  Frames(3);
  EXPECT_EQ(Picture(view).color.a, 0);
  EXPECT_EQ(Picture(view).texture, nullptr);
  EXPECT_TRUE(Tap(view));
  EXPECT_TRUE(log.Contains("Banner: I am clicked."));
  EXPECT_TRUE(app->OpenedUrls().empty());
}

TEST_F(IasHandler, AReadySetShowsItsPictureOpaqueAndATapOpensTheStoreLink) {
  ServeTwoGames();
  IAS_Manager& m = AddManager();
  IAS_Handler& main = AddBanner("Main", 1, false);
  IAS_Handler& back = AddBanner("Back", 1, true);
  UntilReady(m);
  Frames(2);
  // bannerID counts from 1 and the set's lists from 0, so banner 1 shows element 0.
  EXPECT_EQ(Picture(main).texture, m.Main_BannerTextures.at(0));
  EXPECT_EQ(Picture(main).color, (engine::ui::Color{1, 1, 1, 1}));
  EXPECT_EQ(Picture(back).texture, m.Backscreen_BannerTextures.at(0));
  EXPECT_TRUE(Tap(main));
  EXPECT_TRUE(Tap(back));
  ASSERT_EQ(app->OpenedUrls().size(), 2u);
  EXPECT_EQ(app->OpenedUrls()[0], m.Main_BannerURLs.at(0));
  EXPECT_EQ(app->OpenedUrls()[1], m.Backscreen_BannerURLs.at(0));
  EXPECT_TRUE(log.Contains("BannerIndex>>>>>>>>>>>1"));
}

TEST_F(IasHandler, AViewFollowsEachFreshSetAndAViewBeyondTheSetStaysBlank) {
  ServeTwoGames();
  IAS_Manager& m = AddManager([](IAS_Manager& mm) { mm.isAd1 = true; });
  IAS_Handler& view = AddBanner("Main", 1, false);
  IAS_Handler& beyond = AddBanner("Beyond", 2, false);
  UntilReady(m);
  Frames(2);
  // A copy, not a reference, so it still names the old picture after the view changes.
  const TexturePtr first = Picture(view).texture;
  ASSERT_TRUE(first);
  m.ResetMainBanners();  // rotates screen 1 to its other game
  // UntilReady tests readiness before it runs a frame, so this waits only because the reset clears
  // the main set's ready state at once.
  UntilReady(m);
  Frames(2);
  EXPECT_NE(Picture(view).texture, first);
  EXPECT_EQ(Picture(view).texture, m.Main_BannerTextures.at(0));
  EXPECT_EQ(Picture(beyond).color.a, 0);
  Tap(beyond);
  EXPECT_TRUE(app->OpenedUrls().empty()) << "no link: nothing opened";
}

TEST_F(IasHandler, AViewCreatedAfterItsSetIsReadyShowsItAtOnceAndReloadsOnce) {
  ServeTwoGames();
  IAS_Manager& m = AddManager();
  UntilReady(m);
  Frames(3);
  IAS_Handler& late = AddBanner("Late", 1, false);
  Frame();
  EXPECT_EQ(Picture(late).texture, m.Main_BannerTextures.at(0));
  EXPECT_GT(late.LastUpdated, m.MainLastUpdated()) << "its first frame asked for one reload";
  Frame();
  EXPECT_TRUE(late.textureSet);
  // Drops the lines of the wanted first reload, so a match below can come only from the next three
  // frames. Keep the searched text in step with the logged line, since its absence is what passes.
  log.Clear();
  Frames(3);
  EXPECT_FALSE(log.Contains("GetAdTexture requested! bannerIndex:1, isBackscreen:False"))
      << "no further reloads until a fresh set";
}

TEST_F(IasHandler, OnlyWebAndStoreLinksFromTheFeedAreOpened) {
  // Each link has its own screen number, so three views each try one scheme.
  web.ServeBody(kFeedUrl, Feed({{"1a", "javascript:alert(1)", kImg + "a.png"},
                                {"2a", "file:///etc/passwd", kImg + "a.png"},
                                {"3a", "market://details?id=com.varnholt.a", kImg + "a.png"}}));
  web.ServeBody(kImg + "a.png", FixtureBytes("night_racer.png"));
  IAS_Manager& m = AddManager();
  std::vector<IAS_Handler*> views;
  for (int i = 1; i <= 3; ++i) views.push_back(&AddBanner("B" + std::to_string(i), i, false));
  UntilReady(m);
  Frames(2);
  for (IAS_Handler* v : views) Tap(*v);
  EXPECT_EQ(app->OpenedUrls(), std::vector<std::string>{"market://details?id=com.varnholt.a"});
}

// Adds nothing to the fixture, which already installs the fake bridge and zeroes the cached Java
// handles before each test.
class JarLoaderTest : public PromoFixture {};

TEST_F(JarLoaderTest, ASecondBridgeObjectDestroysItselfAndTheFirstStays) {
  auto& first = scene->CreateObject("JarLoaderObj").AddComponent<JarLoader>();
  auto& second = scene->CreateObject("Another").AddComponent<JarLoader>();
  // Both objects exist until this frame. Afterwards the second must not be used through its
  // reference, so it is looked up by name.
  Frame();
  EXPECT_TRUE(JarLoader::ScriptReady(*scene));
  EXPECT_EQ(scene->Get<JarLoader>(), &first);
  EXPECT_EQ(scene->FindByName("Another"), nullptr);
  EXPECT_NE(scene->FindByName("JarLoaderObj"), nullptr);
  (void)second;

  // The bridge's object is its scene's: another scene has none until it asks for one.
  engine::Scene other;
  EXPECT_FALSE(JarLoader::ScriptReady(other));
  // Called for its side effect: it makes the bridge object, which ScriptReady does not.
  JarLoader::GetDensity(other);
  EXPECT_TRUE(JarLoader::ScriptReady(other));
  EXPECT_EQ(other.FindAllByName("JarLoaderObj").size(), 1u);
}

TEST_F(JarLoaderTest, TheBridgeIsMadeOnFirstUseAndTalksToThePlugIn) {
  // The fake looks up the exact text, so the key needs its final dot. The other prefix has no
  // entry and answers with an empty string.
  bridge.packages["com.tolvik."] = "com.tolvik.a,";
  EXPECT_EQ(JarLoader::GetPackageList(*scene, "com.tolvik."), "com.tolvik.a,");
  EXPECT_EQ(scene->FindAllByName("JarLoaderObj").size(), 1u);
  JarLoader::GetPackageList(*scene, "com.varnholt.");
  EXPECT_EQ(scene->FindAllByName("JarLoaderObj").size(), 1u);
  EXPECT_EQ(JarLoader::GetDensity(*scene), 420);
  JarLoader::DisplayToastMessage(*scene, "hello");
  JarLoader::CancelToastMessage(*scene);
  // The 5 is supplied by JarLoader, as the test passes only the text.
  EXPECT_EQ(bridge.calls, (std::vector<std::string>{"GetPackageList(com.tolvik.)", "GetPackageList(com.varnholt.)",
                                                    "GetDensity", "DisplayToast(hello,5)", "ForceEndToast"}));
}

TEST_F(JarLoaderTest, WithoutJavaTheListIsEmptyTheDensityIsTheScreensAndToastsDoNothing) {
  bridge.attachResult = -1;
  // The table is filled so that an empty answer below proves the plug-in was not asked.
  bridge.packages["com.tolvik."] = "com.tolvik.a,";
  struct Dpi {
    float dpi;
    int density;
  };
  // ScreenDpi is static and the fixture does not restore it, so the test must. The loop uses
  // EXPECT, which lets a failure still reach the restore.
  const float saved = JarLoader::ScreenDpi;
  // Halves go to the even neighbour: 160.5 gives 160 and 161.5 gives 162, while 440.4 simply drops
  // to 440.
  for (const Dpi d : {Dpi{96, 96}, Dpi{160.5f, 160}, Dpi{161.5f, 162}, Dpi{440.4f, 440}}) {
    JarLoader::ScreenDpi = d.dpi;
    EXPECT_EQ(JarLoader::GetDensity(*scene), d.density) << d.dpi;
  }
  JarLoader::ScreenDpi = saved;
  EXPECT_EQ(JarLoader::GetPackageList(*scene, "com.tolvik."), "");
  JarLoader::DisplayToastMessage(*scene, "hello");
  EXPECT_TRUE(bridge.calls.empty());
  // A later call tries to attach again.
  bridge.attachResult = 0;
  EXPECT_EQ(JarLoader::GetPackageList(*scene, "com.tolvik."), "com.tolvik.a,");
}

}  // namespace
}  // namespace ads::testing
