// What the cross-promotion takes from the network and what it refuses: capped feed and picture
// bodies, pictures past a banner's size or in formats the feed does not use (never cached), and
// one download for the two sets when they share an address.
#include "tests/ads/promo_fixture.h"

namespace ads::testing {
namespace {

namespace fs = std::filesystem;

const std::string kImg = "http://cdn.test/img/";

// Builds a body that starts like a PNG and declares the given size without holding a picture of
// that size. The length 16 is passed explicitly because the literal contains zero bytes, at the
// first of which a plain C string would end.
std::string PngHeaderDeclaring(std::uint32_t width, std::uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
  // PNG stores numbers with the high byte first, so 16384 (0x4000) is written as 00 00 40 00.
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char((v >> shift) & 0xff);
  // The megabyte of padding brings the body to 1048609 bytes, still below the picture cap of
  // 2097152, so it is the declared size that gets this picture refused and not the length of the
  // body.
  return bytes + std::string("\x08\x06\x00\x00\x00\x00\x00\x00\x00", 9) + std::string(1u << 20, '\0');
}

class IasLimits : public PromoFixture {
 protected:
  // One call stands for one run of the program: a new scene and a new manager, while the web and
  // the folders of the fixture carry over from the run before.
  IAS_Manager& RunWithPicture(const std::string& imgurl, std::string picture) {
    web.ServeBody(kFeedUrl, Feed({{"1a", Store("com.varnholt.a"), imgurl}}));
    web.ServeBody(imgurl, std::move(picture));
    MakeScene();
    IAS_Manager& m = AddManager();
    UntilReady(m);
    return m;
  }
  bool Logged(const std::string& piece) const {
    for (const engine::LogLine& line : log.Lines())
      if (line.text.find(piece) != std::string::npos) return true;
    return false;
  }
};

TEST_F(IasLimits, RefusedPicturesStayBlankNeverReachTheCacheAndAreAskedForAgainNextRun) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"a PNG declaring 16384 x 16384", PngHeaderDeclaring(16384, 16384),
       "is a picture of 16384 x 16384 pixels, more than 2048 a side; left blank"},
      {"a GIF", FixtureBytes("night_racer.png").replace(0, 8, "GIF89a\x01\x00"), "is not a PNG or JPEG picture"},
      {"a BMP", "BM" + std::string(200, '\x01'), "is not a PNG or JPEG picture"},
      {"a body past the picture cap", std::string(IAS_Manager::kMaxPictureBytes + 1, '\x89'),
       "could not be fetched: the body is larger than 2097152 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The position of the case in the array goes into the name, for example banner_0.png?3, so
    // each case has an address of its own and cannot meet anything left by another.
    const std::string address = kImg + "banner_" + std::to_string(&c - cases) + ".png?3";
    // The second run shows that a refusal is not remembered: the request list is emptied first,
    // and the address has to appear in it again.
    for (int run = 0; run < 2; ++run) {
      log.Clear();
      web.ClearRequested();
      IAS_Manager& m = RunWithPicture(address, c.bytes);
      ASSERT_EQ(m.Main_BannerTextures.size(), 1u);
      // A refused picture still takes its place in the set as a blank texture, so the set becomes
      // ready and textures stay in step with links.
      EXPECT_EQ(m.Main_BannerTextures[0]->width, IAS_Manager::kBlankSize);
      EXPECT_TRUE(FilesIn(dataDir / IAS_Manager::kCacheFolderName).empty());
      EXPECT_TRUE(Logged(c.logged)) << "run " << run;
      EXPECT_GE(Requests(address), 1) << "run " << run << ": from the network, never from a file";
    }
  }
}

TEST_F(IasLimits, AFeedPastItsCapLeavesBothSetsNotReady) {
  // One byte past the cap, 1048577 in all, is enough to be refused.
  web.ServeBody(kFeedUrl, std::string(IAS_Manager::kMaxFeedBytes + 1, ' '));
  IAS_Manager& m = AddManager();
  // A fixed number of frames, since neither set becomes ready and there is nothing to wait for.
  Frames(20);
  EXPECT_TRUE(m.MainFeedFailed());
  EXPECT_TRUE(m.BackscreenFeedFailed());
  EXPECT_FALSE(m.Main_IASReady() || m.Backscreen_IASReady());
  EXPECT_TRUE(Logged("could not be fetched: the body is larger than 1048576 bytes"));
}

TEST_F(IasLimits, TheTwoSetsShareOneDownloadOfAnAddressAndFetchTwoAddressesEach) {
  const std::vector<Slot> slots = {{"1a", Store("com.varnholt.a"), kImg + "a.png"},
                                   {"2b", Store("com.varnholt.b"), kImg + "b.png"},
                                   {"3c", Store("com.varnholt.c"), kImg + "c.png"}};
  ServeFeed(slots);
  IAS_Manager& shared = AddManager();
  UntilReady(shared);
  EXPECT_EQ(Requests(kFeedUrl), 1);
  EXPECT_EQ(shared.Main_BannerURLs.size(), 3u);
  EXPECT_EQ(shared.Backscreen_BannerURLs.size(), 3u);
  EXPECT_EQ(shared.Main_BannerURLs.front(), Store("com.varnholt.c")) << "the main set still reverses its own copy";

  const std::string other = "http://promo.test/ad/2.json";
  ServeFeed(slots, other);
  // Counting starts again here. The new manager downloads the first feed anew, so each address
  // must show exactly one request.
  web.ClearRequested();
  MakeScene();
  IAS_Manager& apart = AddManager([&](IAS_Manager& mm) { mm.IAS_AdURL_Backscreen = other; });
  UntilReady(apart);
  EXPECT_EQ(Requests(kFeedUrl), 1);
  EXPECT_EQ(Requests(other), 1);
}

}  // namespace
}  // namespace ads::testing
