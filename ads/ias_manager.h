// IAS_Manager: the game's own cross-promotion banners for the maker's other games. It fetches
// the feed (JSON: "slots" entries of slotid, adurl, imgurl), keeps two sets of banners, and
// answers the banner views (IAS_Handler) with a texture and a store link per banner:
//
// - the main set: one banner per screen number of the feed, rotating through that screen's
//   games from one fetch to the next (positions stored as "IAS_ADSlot_" + (screen - 1));
// - the backscreen set: Backscreen_AdLimit games of the whole feed in random order.
//
// Games already installed (the package lister's answer) are left out while others remain.
// Banner images are cached in memory by address and version stamp for the run, and as files in
// the cache folder across runs; files unused for 30 days are removed once per run.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/texture.h"
#include "engine/scene/component.h"

namespace engine::net {
class WebRequest;
}

namespace ads {

// One screen's eligible slots during a main fetch.
class IAS_Grouping {
 public:
  int ScreenID() const { return screenId_; }
  void SetScreenID(int id) { screenId_ = id; }
  std::vector<std::string> SlotIDs;

 private:
  int screenId_ = 0;
};

// A feed entry that passed the checks: a screen number 1-9 and the three strings.
struct IAS_FeedEntry {
  int screen = 0;
  std::string slot;
  std::string adurl;
  std::string imgurl;
};

using TexturePtr = std::shared_ptr<const engine::Texture>;

class IAS_Manager : public engine::Component {
  ENGINE_COMPONENT(IAS_Manager)

  static constexpr int kBlankSize = 100;
  // Bodies past these are failed requests: a feed is a few kilobytes of entries and a banner
  // picture a few hundred kilobytes, so each has room to grow tenfold and more.
  static constexpr std::size_t kMaxFeedBytes = 1u << 20;
  static constexpr std::size_t kMaxPictureBytes = 2u << 20;
  static constexpr double kCacheDays = 30;
  static constexpr const char* kCacheFolderName = "promo_cache";

  std::string BundleID = "com.Varnholt.Caldrosa";
  std::map<std::string, int> CachedURLs;
  std::map<std::string, TexturePtr> CachedTextures;
  bool Main_IASReady() const { return mainReady_; }
  std::vector<int> includedScreenIDs;
  // Empty: no feed; the sets stay not ready and nothing is fetched.
  std::string IAS_AdURL;
  std::string IAS_AdURL_Backscreen;
  std::vector<std::string> Main_BannerURLs, Main_BannerImageURLs;
  std::vector<TexturePtr> Main_BannerTextures;
  bool Backscreen_IASReady() const { return backscreenReady_; }
  int Backscreen_AdLimit = 3;
  std::vector<std::string> Backscreen_BannerURLs, Backscreen_BannerImageURLs;
  std::vector<TexturePtr> Backscreen_BannerTextures;
  const std::vector<std::string>& InstalledApps() const { return installedApps_; }
  double MainLastUpdated() const { return mainLastUpdated_; }
  double BackscreenLastUpdated() const { return backscreenLastUpdated_; }
  bool UseCaching = true;
  bool DebugLogging = false;
  bool CacheCleanedThisSession = false;
  std::optional<nlohmann::json> BackscreenRootNode, MainRootNode;
  // Whether the rotation position of screen 1 ... 5 is stored between runs.
  bool isAd1 = false, isAd2 = false, isAd3 = false, isAd4 = false, isAd5 = false;

  // Claims the scene's place (scene.Get<IAS_Manager>()). The component's object exists; the
  // scene may not be awake yet.
  void Awake() override;
  // Every component is awake: learns the installed games and starts both fetches.
  void Start() override;
  // The G key asks for a fresh main set (a developer's shortcut).
  void Update() override;

  TexturePtr GetAdTexture(int bannerIndex, bool isBackscreen);
  std::string GetAdURL(int bannerIndex, bool isBackscreen);
  void ResetMainBanners();
  void ResetBackscreenBanners();
  void UpdateInstalledPackages();
  bool NeedToDownload(const std::string& key, int stamp);
  void SetCachedTexture(const std::string& key, int stamp, TexturePtr texture);
  void CleanOldCacheData();
  void OnIASComplete();
  void DebugLog(const std::string& Message);

  // Where banner files are kept: a folder of their own inside the app's cache folder (so the
  // clean-up never looks at anything else). Empty without a cache folder.
  std::filesystem::path CacheFolder() const;
  // The cache file of an image address (before "?") and stamp, always directly inside
  // CacheFolder() whatever the address holds.
  std::filesystem::path CacheFileFor(const std::string& key, int stamp) const;
  bool MainFetching() const { return mainFetching_; }
  bool BackscreenFetching() const { return backscreenFetching_; }
  // Blocks until the feeds being read off the main thread are read, so that a caller counting
  // frames (a test) sees each one in the frame after its download, as if reading took no time.
  void WaitForFeedReading();
  // The feed of that set could not be had this run: the set stays not ready.
  bool MainFeedFailed() const { return mainFailed_; }
  bool BackscreenFeedFailed() const { return backscreenFailed_; }

 private:
  struct ImageJob;
  struct FeedLoad;

  engine::Routine FetchMainBanners(std::vector<bool> skipScreens);
  engine::Routine FetchBackscreenBanners(bool skipInstalled);
  // Starts loading one banner image; Step handles each finished request until the job is done.
  std::unique_ptr<ImageJob> BeginImage(const std::string& address, bool backscreen);
  void StepImage(ImageJob& job);
  void StartImageRequest(ImageJob& job, bool fromFile);
  std::shared_ptr<const engine::net::WebRequest> Fetch(const std::string& url, std::size_t maxBytes);
  // The feed document at url: fetched once however many sets ask for it, and parsed off the
  // main thread.
  std::shared_ptr<FeedLoad> LoadFeed(const std::string& url);
  // The parsed document of a finished load, or null with the failure logged for that set.
  std::optional<nlohmann::json> TakeFeed(const FeedLoad& load, const std::string& url, const std::string& which);
  bool IsInstalled(const std::string& adurl) const;
  // Banner files were kept in the data folder once: a cache found there is moved to
  // CacheFolder(), so it happens on the first run that finds one.
  void MoveOldCache();
  void Ready(bool backscreen);

  std::map<std::string, std::shared_ptr<FeedLoad>> feedLoads_;
  std::vector<std::string> installedApps_;
  bool mainReady_ = false, backscreenReady_ = false;
  bool mainFetching_ = false, backscreenFetching_ = false;
  bool mainFailed_ = false, backscreenFailed_ = false;
  double mainLastUpdated_ = 0, backscreenLastUpdated_ = 0;
};

// The feed's checked entries, in the served order; entries that do not fit are logged and
// skipped. Empty, with a log line, when the document has no "slots" array.
std::vector<IAS_FeedEntry> ReadFeedEntries(const nlohmann::json& root, const std::string& which);
// The address a cross-promotion request goes to: https unless the configured feed address is
// itself http (a plain http address is asked for over https then); an address without a
// scheme ("promo.test/ad/1.json", "//promo.test/ad/1.json") gets https. Other schemes are left
// as they are.
std::string PromoFetchAddress(const std::string& address, const std::string& configuredFeed);
// Image address -> (key before "?", version stamp; 0 when absent or not an integer).
std::pair<std::string, int> SplitImageAddress(const std::string& address);

}  // namespace ads
