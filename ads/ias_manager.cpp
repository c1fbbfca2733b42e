/*
 * Fetches two JSON feeds of cross-promotion banners, main and backscreen, chooses entries from
 * each and loads their pictures for the banner views. Start launches one routine per configured
 * feed; a routine waits for its FeedLoad, filters out installed games, runs itself once more with
 * a looser filter if too little is left, then loads pictures one at a time as ImageJobs. Links,
 * image addresses and textures sit in parallel lists, so an index must mean the same banner in
 * each. Ready comes last: it sets the flag and time stamp the views poll. Pictures come from
 * memory, then the cache folder, then the network.
 */
#include "ads/ias_manager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <system_error>

#include "ads/jar_loader.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/net/web_image.h"
#include "engine/net/web_requests.h"
#include "engine/platform/app_services.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"

namespace ads {

namespace fs = std::filesystem;
using engine::net::WebRequest;
using nlohmann::json;


namespace {

// Sizes the per-screen flag list, which is indexed by screen - 1, so 0 to 8.
constexpr int kScreens = 9;  // screen numbers are one digit, 1-9
constexpr const char* kMakerPrefixes[] = {"com.varnholt.", "com.tolvik."};
constexpr const char* kRerunSuffix = "(This is a re-run to include apps already installed)";

// Text of nothing but white space gives an empty string; past that check the second search must
// find a character.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// Screens count from 1 and the stored keys from 0: screen 1 uses "IAS_ADSlot_0".
std::string SlotKey(int screen) { return "IAS_ADSlot_" + std::to_string(screen - 1); }

// Only these characters reach a file name; everything else becomes '_'.
std::string SafeFileText(const std::string& text, std::size_t maxLength) {
  std::string out;
  for (char c : text.substr(0, maxLength)) {
    // isalnum is undefined for negative values, which a plain char above 127 can be, hence the
    // unsigned byte.
    const auto byte = static_cast<unsigned char>(c);
    out += (std::isalnum(byte) || c == '-' || c == '_' || c == '.') ? c : '_';
  }
  return out;
}

// FNV-1a: a short, stable tag of an image address.
std::string AddressTag(const std::string& key) {
  std::uint32_t hash = 2166136261u;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tag(8, '0');
  // Fills the tag from its last digit backwards, four bits at a time, so leading zeros stay and
  // the length is 8: 0x1f gives "0000001f".
  for (int i = 7; i >= 0; --i, hash >>= 4) tag[std::size_t(i)] = kHex[hash & 15];
  return tag;
}

// Name and extension of the file an address names (the part after its last '/').
std::pair<std::string, std::string> NameAndType(const std::string& key) {
  // The slash is optional; without one the whole key is the file name. "x/banner.v2.png" gives
  // "banner.v2" and ".png", since the last dot counts.
  std::string file = key.substr(key.find_last_of('/') == std::string::npos ? 0 : key.find_last_of('/') + 1);
  const auto dot = file.find_last_of('.');
  // A dot in first place starts a name, not an extension, so ".png" is all name.
  if (dot == std::string::npos || dot == 0) return {file, ""};
  return {file.substr(0, dot), file.substr(dot)};
}

// The routine keeps the request alive while it waits, so the condition only points at it (a
// capture that owns something would have to live through the awaiter's temporaries).
engine::WaitUntil UntilDone(const WebRequest& request) {
  const WebRequest* r = &request;
  return engine::WaitUntil([r] { return r->Done(); });
}

// Each poll of Finished also moves the load forward, so the wait itself drives the parsing. The
// waiting routine must hold the load's shared_ptr, because the condition keeps a bare pointer.
template <class Load>
engine::WaitUntil UntilFinished(Load& load) {
  Load* l = &load;
  return engine::WaitUntil([l] { return l->Finished(); });
}

bool IsWebAddress(const std::string& url) {
  const std::string scheme = engine::net::SchemeOf(url);
  return scheme == "http" || scheme == "https";
}

}  // namespace

// Chooses the address really requested. One without a scheme gets https, and http is raised to
// https unless the configured feed itself uses http. LoadFeed passes the feed's address as both
// arguments, so an http feed stays on http.
std::string PromoFetchAddress(const std::string& address, const std::string& configuredFeed) {
  const std::string scheme = engine::net::SchemeOf(address);
  // Must come before the "://" test: "//h/a" has no "://" either and would otherwise end up with
  // four slashes.
  if (address.starts_with("//")) return "https:" + address;
  if (address.find("://") == std::string::npos) return "https://" + address;
  if (scheme == "http" && engine::net::SchemeOf(configuredFeed) != "http") return "https" + address.substr(4);
  return address;
}

// Splits an image address into its cache key and version stamp at the question mark: "a.png?12"
// gives "a.png" and 12. Text after a second question mark is ignored, so "a.png?12?x" gives the
// same pair.
std::pair<std::string, int> SplitImageAddress(const std::string& address) {
  const auto q = address.find('?');
  if (q == std::string::npos) return {address, 0};
  const std::string key = address.substr(0, q);
  const auto next = address.find('?', q + 1);
  const std::string stampText = address.substr(q + 1, next == std::string::npos ? std::string::npos : next - q - 1);
  int stamp = 0;
  const char* begin = stampText.data();
  const char* end = begin + stampText.size();
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over: "?+7" gives 7.
  if (!stampText.empty() && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, stamp);
  // The whole text must be a number that fits an int. "v=3", "12abc" and an overflowing value all
  // count as stamp 0, the same as no stamp.
  if (ec != std::errc() || ptr != end || begin == end) stamp = 0;
  return {key, stamp};
}

// Turns a feed document into entries in document order. A bad entry is logged and skipped without
// losing the rest; a document without a "slots" array gives an empty list.
std::vector<IAS_FeedEntry> ReadFeedEntries(const json& root, const std::string& which) {
  std::vector<IAS_FeedEntry> entries;
  if (!root.is_object() || !root.contains("slots") || !root["slots"].is_array()) {
    engine::log::Error("IAS: the " + which + " feed has no \"slots\" array; no banners");
    return entries;
  }
  int index = 0;
  for (const json& slot : root["slots"]) {
    // Skipped entries are counted too, so the number is the position in the array handed in. The
    // main feed is reversed before it gets here, so its positions count from the end of the served
    // file.
    const std::string where = "IAS: " + which + " feed entry " + std::to_string(index++);
    if (!slot.is_object()) {
      engine::log::Error(where + " is not an object; skipped");
      continue;
    }
    bool complete = true;
    for (const char* field : {"slotid", "adurl", "imgurl"}) {
      if (!slot.contains(field) || !slot[field].is_string()) {
        engine::log::Error(where + " has no text \"" + field + "\"; skipped");
        complete = false;
        break;
      }
    }
    if (!complete) continue;
    const std::string slotid = slot["slotid"].get<std::string>();
    // The last two characters of slotid carry the meaning: "x3b" is screen 3, slot "b". An id
    // shorter than two characters becomes '0', which the range check below rejects.
    const char screen = slotid.size() >= 2 ? slotid[slotid.size() - 2] : '0';
    if (screen < '1' || screen > '9') {
      engine::log::Error(where + " has slotid \"" + slotid + "\" without a screen digit 1-9; skipped");
      continue;
    }
    entries.push_back({screen - '0', slotid.substr(slotid.size() - 1), slot["adurl"].get<std::string>(),
                       slot["imgurl"].get<std::string>()});
  }
  return entries;
}

// One feed download and its parsing, shared by the routines that wait for the same address. It
// moves from request to parsing to finished, ending with either an error or a document.
struct IAS_Manager::FeedLoad {
  std::shared_ptr<const WebRequest> request;
  std::future<json> parsing;
  std::optional<json> document;  // once parsed; discarded when the body is not JSON
  std::string error;             // why the fetch failed
  bool finished = false;

  // Asked by the waiting routines once a frame, on the main thread.
  bool Finished() {
    // Later waiters must stop here: get() below empties the future, and without this check the
    // body would be parsed again.
    if (finished) return true;
    if (!request) {
      error = "no web service";
      return finished = true;
    }
    if (!request->Done()) return false;
    if (!request->Response().ok) {
      error = request->Response().error;
      return finished = true;
    }
    if (!parsing.valid()) {
      // The worker only reads the body, which nothing changes once the request is done.
      auto parse = [r = request] { return json::parse(r->Response().body, nullptr, /*allow_exceptions=*/false); };
      try {
        // The async policy is required. A deferred task would not report ready to the zero-second
        // wait below, and the routine would wait for good.
        parsing = std::async(std::launch::async, parse);
      } catch (const std::system_error&) {
        document = parse();  // no thread to be had: parsed here, the body is capped anyway
        return finished = true;
      }
    }
    // A wait of zero seconds just looks, so the main thread does not block on a long parse.
    if (parsing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    document = parsing.get();
    return finished = true;
  }
};

// The progress of one banner picture. BeginImage creates it, StepImage advances it after each
// finished request, and the owning routine loops until done. Done with a null texture means the
// banner stays blank; while done is false, request is not null.
struct IAS_Manager::ImageJob {
  bool backscreen = false;
  std::string address;
  std::string key;
  int stamp = 0;
  fs::path local;
  bool fromFile = false;
  std::shared_ptr<const WebRequest> request;
  TexturePtr texture;
  bool done = false;
};

// ------------------------------------------------------------------ lifecycle

// The object's other components exist.
void IAS_Manager::Awake() { GetScene().Claim(*this); }

// Every component of the scene is awake.
void IAS_Manager::Start() {
  // Both steps come before the fetches: the routines look for pictures in the new cache folder and
  // filter by the installed list.
  MoveOldCache();
  UpdateInstalledPackages();
  if (IAS_AdURL.empty() && IAS_AdURL_Backscreen.empty()) {
    engine::log::Info("IAS: no cross-promotion feed is configured; no banners are fetched");
    return;
  }
  // The empty list marks a first pass, in which no screen may show installed games.
  if (!IAS_AdURL.empty()) StartRoutine(FetchMainBanners({}));
  if (!IAS_AdURL_Backscreen.empty()) StartRoutine(FetchBackscreenBanners(false));
}

void IAS_Manager::Update() {
  const engine::Input* input = GetServices().input;
  // A press during a fetch has no effect, because ResetMainBanners returns unless the set is
  // ready.
  if (input && input->GetKeyDown(engine::Key::G)) ResetMainBanners();
}

// ------------------------------------------------------------------ banners for the views

TexturePtr IAS_Manager::GetAdTexture(int bannerIndex, bool isBackscreen) {
  engine::log::Info("GetAdTexture requested! bannerIndex:" + std::to_string(bannerIndex) +
                    ", isBackscreen:" + (isBackscreen ? "True" : "False"));
  engine::log::Info("COUNT IS>>>>>>>>>>>>>>" + std::to_string(Backscreen_BannerTextures.size()));
  const auto& textures = isBackscreen ? Backscreen_BannerTextures : Main_BannerTextures;
  // Indexes count from 1, so banner 1 is element 0. Testing for values below 1 first keeps a
  // negative index from turning into a huge unsigned one.
  if (bannerIndex < 1 || std::size_t(bannerIndex) > textures.size()) return nullptr;
  return textures[std::size_t(bannerIndex) - 1];
}

std::string IAS_Manager::GetAdURL(int bannerIndex, bool isBackscreen) {
  engine::log::Info("BannerIndex>>>>>>>>>>>" + std::to_string(bannerIndex));
  DebugLog("GetAdURL requested! bannerIndex:" + std::to_string(bannerIndex) +
           ", isBackscreen:" + (isBackscreen ? "True" : "False"));
  const auto& links = isBackscreen ? Backscreen_BannerURLs : Main_BannerURLs;
  // The same 1-based range as GetAdTexture; outside it the link is empty, which IAS_Handler takes
  // as nothing to open.
  if (bannerIndex < 1 || std::size_t(bannerIndex) > links.size()) return {};
  DebugLog("GetAdURL return URL: " + links[std::size_t(bannerIndex) - 1]);
  return links[std::size_t(bannerIndex) - 1];
}

// Builds the main set again from the feed document already held, so the feed is not downloaded a
// second time. Dropping mainReady_ first makes a second call return early while the new routine
// runs.
void IAS_Manager::ResetMainBanners() {
  if (!mainReady_) return;  // still fetching, or the feed never came
  mainReady_ = false;
  // The routine appends to these lists, so leftovers would shift the new banners' indexes.
  Main_BannerURLs.clear();
  Main_BannerImageURLs.clear();
  Main_BannerTextures.clear();
  StartRoutine(FetchMainBanners({}));
}

void IAS_Manager::ResetBackscreenBanners() {
  if (!backscreenReady_) return;
  backscreenReady_ = false;
  // Leftover links would also make the routine's duplicate test reject the same games.
  Backscreen_BannerURLs.clear();
  Backscreen_BannerImageURLs.clear();
  Backscreen_BannerTextures.clear();
  StartRoutine(FetchBackscreenBanners(false));
}

// ------------------------------------------------------------------ installed games

void IAS_Manager::UpdateInstalledPackages() {
  // The list is rebuilt from nothing on each call, so a removed game disappears from it.
  installedApps_.clear();
  std::vector<std::string> answers;
  for (const char* prefix : kMakerPrefixes) answers.push_back(JarLoader::GetPackageList(GetScene(), prefix));
  if (std::all_of(answers.begin(), answers.end(), [](const std::string& a) { return a.empty(); })) return;
  for (const std::string& answer : answers) {
    if (answer.empty()) continue;
    std::string list = Trim(answer);
    // "a,b," becomes "a,b". Trimming goes first so that the separator, not a trailing line break,
    // is the character removed.
    if (!list.empty()) list.pop_back();  // the lister ends its list with a separator
    std::vector<std::string> names;
    std::size_t start = 0;
    // The <= lets the last piece through: for "a,b" the pieces start at 0 and 2, then start
    // becomes 4, past the length of 3, and the loop ends.
    while (start <= list.size()) {
      const std::size_t comma = std::min(list.find(',', start), list.size());
      // An empty name would "occur" in every link; it is dropped like an empty piece.
      if (std::string name = Trim(list.substr(start, comma - start)); !name.empty()) names.push_back(name);
      start = comma + 1;
    }
    if (names.empty()) {
      engine::log::Info("Installed package array length was 0");
      continue;
    }
    for (std::string& name : names) installedApps_.push_back(std::move(name));
  }
}

// A game counts as installed when its package name occurs anywhere in the store link.
bool IAS_Manager::IsInstalled(const std::string& adurl) const {
  return std::any_of(installedApps_.begin(), installedApps_.end(),
                     [&](const std::string& name) { return adurl.find(name) != std::string::npos; });
}

// ------------------------------------------------------------------ fetches

std::shared_ptr<const WebRequest> IAS_Manager::Fetch(const std::string& url, std::size_t maxBytes) {
  // Without a web service the result is null. FeedLoad turns that into an error, StartImageRequest
  // into a finished job.
  if (engine::net::WebService* web = GetServices().web)
    return web->Get(url, engine::net::WebService::kDefaultTimeoutSeconds, maxBytes);
  return nullptr;
}

std::shared_ptr<IAS_Manager::FeedLoad> IAS_Manager::LoadFeed(const std::string& url) {
  // Indexing by address creates an empty entry at first use, so two sets configured with the same
  // feed share one download and one parse.
  std::shared_ptr<FeedLoad>& load = feedLoads_[url];
  if (!load) {
    load = std::make_shared<FeedLoad>();
    load->request = Fetch(PromoFetchAddress(url, url), kMaxFeedBytes);
  }
  return load;
}

void IAS_Manager::WaitForFeedReading() {
  // A future whose result was already taken is no longer valid and is passed over; the others
  // block until their worker has finished.
  for (const auto& [url, load] : feedLoads_)
    if (load->parsing.valid()) load->parsing.wait();
}

// Call this once the load has finished. A result of nullopt means the set cannot be built, and the
// reason has been logged.
std::optional<json> IAS_Manager::TakeFeed(const FeedLoad& load, const std::string& url, const std::string& which) {
  if (!load.error.empty()) {
    // A game without a network, or a feed server that is down, is normal: the banners stay
    // blank, and it is no error of the game's.
    engine::log::Info("IAS: the " + which + " feed " + url + " could not be fetched: " + load.error);
    return std::nullopt;
  }
  if (!load.document || load.document->is_discarded()) {
    engine::log::Error("IAS: the " + which + " feed " + url + " is not valid JSON; no banners");
    return std::nullopt;
  }
  return *load.document;  // a copy: the other set may read the same document
}

// Builds the main set with one banner per screen that has an eligible entry. An empty skipScreens
// is the first pass; a filled one is the rerun, where the flagged screens accept installed games.
// The list is taken by value because the routine outlives the call that started it.
engine::Routine IAS_Manager::FetchMainBanners(std::vector<bool> skipScreens) {
  const bool rerun = !skipScreens.empty();
  // Must follow the rerun test, since after the resize the list is no longer empty.
  skipScreens.resize(kScreens, false);
  mainFetching_ = true;
  DebugLog(std::string("Fetching main banners..") + (rerun ? kRerunSuffix : ""));

  // The document is kept, so reruns and resets skip this block and its wait.
  if (!MainRootNode) {
    const std::shared_ptr<FeedLoad> load = LoadFeed(IAS_AdURL);
    co_await UntilFinished(*load);
    std::optional<json> feed = TakeFeed(*load, IAS_AdURL, "main");
    if (!feed) {
      // mainReady_ stays false after a failure, so the views stay transparent and ResetMainBanners
      // does nothing.
      mainFetching_ = false;
      mainFailed_ = true;
      co_return;
    }
    json root = std::move(*feed);
    // Screens are served from the highest number down; the main set works from screen 1 up.
    if (root.is_object() && root.contains("slots") && root["slots"].is_array()) {
      // Reversed once, before it is stored; doing it at each pass would flip the order back and
      // forth.
      std::reverse(root["slots"].begin(), root["slots"].end());
    }
    MainRootNode = std::move(root);
  }
  const std::vector<IAS_FeedEntry> entries = ReadFeedEntries(*MainRootNode, "main");

  // Grouping pass: each screen's eligible slots.
  std::map<int, IAS_Grouping> groups;
  std::vector<int> screenOrder;
  auto eligible = [&](const IAS_FeedEntry& e) {
    return !IsInstalled(e.adurl) || (rerun && skipScreens[std::size_t(e.screen - 1)]);
  };
  for (const IAS_FeedEntry& e : entries) {
    if (!groups.count(e.screen)) {
      // The group is made before any filter runs, so a screen whose entries all drop out still
      // exists with an empty list, which the rerun test looks for.
      groups[e.screen].SetScreenID(e.screen);
      screenOrder.push_back(e.screen);
    }
    // Entries linking to this game itself are left out in both passes, the rerun included.
    if (e.adurl.find(BundleID) != std::string::npos) continue;
    if (eligible(e)) groups[e.screen].SlotIDs.push_back(e.slot);
  }

  // The rerun does not enter this block, so at most one follows a first pass. If both slots of
  // screen 2 are installed, skipScreens[1] is set and the rerun accepts them.
  if (!rerun) {
    bool any = false;
    for (int screen : screenOrder) {
      if (!groups[screen].SlotIDs.empty()) continue;
      skipScreens[std::size_t(screen - 1)] = true;
      any = true;
      engine::log::Info("All games in slot installed (Main) Screen ID: " + std::to_string(screen));
    }
    if (any) {
      // Nothing has been added to the banner lists yet, so the rerun starts clean. mainFetching_
      // stays true across the handover.
      StartRoutine(FetchMainBanners(skipScreens));
      co_return;
    }
  }

  // Selection pass: the pick-th eligible entry of every screen.
  engine::SettingsStore* settings = GetServices().settings;
  const bool storePosition[5] = {isAd1, isAd2, isAd3, isAd4, isAd5};
  std::map<int, int> pick, counter;
  for (const IAS_FeedEntry& e : entries) {
    // The filter has to match the grouping pass; otherwise the counter would run over a different
    // sequence than the one whose length bounds pick.
    if (e.adurl.find(BundleID) != std::string::npos || !eligible(e)) continue;
    if (!pick.count(e.screen)) {
      const int stored = settings ? settings->GetInt(SlotKey(e.screen), 0) : 0;
      const int count = int(groups[e.screen].SlotIDs.size());
      // Moves on one place and wraps round. With 3 eligible entries a stored 1 gives 2, and a
      // stored 2 gives 0, since 3 is not below 3. With nothing stored and 2 entries the pick is 1.
      pick[e.screen] = stored + 1 < count ? stored + 1 : 0;
      // Saving is switched per screen for screens 1 to 5. A screen that is not saved starts from
      // the same stored value at each refresh.
      if (e.screen <= 5 && storePosition[e.screen - 1] && settings) settings->SetInt(SlotKey(e.screen), pick[e.screen]);
      counter[e.screen] = 0;
    } else {
      ++counter[e.screen];
    }
    // The counter numbers a screen's eligible entries from 0 and meets pick once: with pick 1, the
    // second entry is taken.
    if (counter[e.screen] == pick[e.screen]) {
      Main_BannerURLs.push_back(e.adurl);
      Main_BannerImageURLs.push_back(e.imgurl);
    }
  }

  // Image pass.
  for (std::size_t i = 0; i < Main_BannerURLs.size(); ++i) {
    // The placeholder goes in before anything can skip or fail, which keeps textures and links
    // aligned by index.
    Main_BannerTextures.push_back(engine::net::BlankTexture(kBlankSize, kBlankSize, "ias_blank"));
    const int bannerNumber = int(i) + 1;
    // An empty list loads every banner. The number compared is the banner's position in the set,
    // not the screen digit from the feed.
    if (!includedScreenIDs.empty() &&
        std::find(includedScreenIDs.begin(), includedScreenIDs.end(), bannerNumber) == includedScreenIDs.end()) {
      continue;
    }
    std::unique_ptr<ImageJob> job = BeginImage(Main_BannerImageURLs[i], false);
    // A picture found in memory needs no turn. A broken cache file takes two, because StepImage
    // swaps in a network request and leaves done false.
    while (!job->done) {
      co_await UntilDone(*job->request);
      StepImage(*job);
    }
    if (job->texture) Main_BannerTextures[i] = job->texture;
  }

  co_await engine::EndOfFrame();
  Ready(false);
}

// Builds the backscreen set from distinct games, shuffled and without screens. With skipInstalled
// true the installed test is left out, so installed games are accepted; that is the rerun.
engine::Routine IAS_Manager::FetchBackscreenBanners(bool skipInstalled) {
  backscreenFetching_ = true;
  DebugLog(std::string("Fetching backscreen banners..") + (skipInstalled ? kRerunSuffix : ""));

  if (!BackscreenRootNode) {
    const std::shared_ptr<FeedLoad> load = LoadFeed(IAS_AdURL_Backscreen);
    co_await UntilFinished(*load);
    std::optional<json> feed = TakeFeed(*load, IAS_AdURL_Backscreen, "backscreen");
    if (!feed) {
      backscreenFetching_ = false;
      backscreenFailed_ = true;
      co_return;
    }
    BackscreenRootNode = std::move(*feed);
  }

  for (const IAS_FeedEntry& e : ReadFeedEntries(*BackscreenRootNode, "backscreen")) {
    engine::log::Info(std::to_string(e.screen));
    const bool installed = !skipInstalled && IsInstalled(e.adurl);
    bool duplicate = false;
    for (const std::string& link : Backscreen_BannerURLs) {
      const auto eq = link.find('=');
      if (eq == std::string::npos) continue;
      const auto next = link.find('=', eq + 1);
      // The pattern is the text between a link's first and second '=': "id=com.a.b" gives
      // "com.a.b", and a later entry whose link contains that is dropped.
      const std::string pattern = link.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
      // A link ending in "=" names no game; as a pattern it would match every link.
      if (!pattern.empty() && e.adurl.find(pattern) != std::string::npos) {
        duplicate = true;
        break;
      }
    }
    if (installed || duplicate) continue;
    Backscreen_BannerURLs.push_back(e.adurl);
    Backscreen_BannerImageURLs.push_back(e.imgurl);
  }

  if (!skipInstalled && int(Backscreen_BannerURLs.size()) < Backscreen_AdLimit) {
    DebugLog("Less than " + std::to_string(Backscreen_AdLimit) + " games in slot installed (Backscreen)");
    // The links accepted so far stay in the lists. The rerun adds installed games after them, and
    // the duplicate test keeps the earlier ones from entering twice.
    StartRoutine(FetchBackscreenBanners(true));
    co_return;
  }

  // Shuffle both lists alike.
  engine::Random& random = GetServices().RandomOrFallback();
  const int count = int(Backscreen_BannerURLs.size());
  for (int index = 0; index < count; ++index) {
    // The partner comes from the part not yet settled, so each place is filled once. Using one j
    // for both lists keeps a link with its picture.
    const int j = random.Range(index, count);
    std::swap(Backscreen_BannerURLs[std::size_t(index)], Backscreen_BannerURLs[std::size_t(j)]);
    std::swap(Backscreen_BannerImageURLs[std::size_t(index)], Backscreen_BannerImageURLs[std::size_t(j)]);
  }

  // Pictures are loaded just for the first Backscreen_AdLimit entries after the shuffle, so the
  // link list can be longer than the texture list.
  for (int i = 0; i < Backscreen_AdLimit && i < count; ++i) {
    std::unique_ptr<ImageJob> job = BeginImage(Backscreen_BannerImageURLs[std::size_t(i)], true);
    while (!job->done) {
      co_await UntilDone(*job->request);
      StepImage(*job);
    }
    // A failed picture still takes its place as a blank; leaving it out would pair later textures
    // with the wrong links.
    Backscreen_BannerTextures.push_back(job->texture ? job->texture
                                                     : engine::net::BlankTexture(kBlankSize, kBlankSize, "ias_blank"));
    engine::log::Info("test>>>>>>" + std::to_string(Backscreen_BannerTextures.size()));
  }

  co_await engine::EndOfFrame();
  Ready(true);
}

// Publishes a finished set. IAS_Handler reloads when this time stamp is not older than its own, so
// the lists must be complete before the call.
void IAS_Manager::Ready(bool backscreen) {
  if (backscreen) {
    backscreenReady_ = true;
    backscreenLastUpdated_ = GetTime().time;
    backscreenFetching_ = false;
  } else {
    mainReady_ = true;
    mainLastUpdated_ = GetTime().time;
    mainFetching_ = false;
  }
  OnIASComplete();
}

void IAS_Manager::OnIASComplete() {
  // Refreshed here so that the next reset filters by what is installed by then.
  UpdateInstalledPackages();
  // Waiting for both sets means that cache files read for them have had their times renewed before
  // old ones are removed.
  if (mainReady_ && backscreenReady_ && !CacheCleanedThisSession) CleanOldCacheData();
}

// ------------------------------------------------------------------ images and their cache


fs::path IAS_Manager::CacheFolder() const {
  // An empty path stands for no cache; callers then skip the disk.
  const engine::AppServices* app = GetServices().app;
  if (!app || app->CacheFolder().empty()) return {};
  return app->CacheFolder() / kCacheFolderName;
}

void IAS_Manager::MoveOldCache() {
  const engine::AppServices* app = GetServices().app;
  const fs::path folder = CacheFolder();
  if (!app || app->DataFolder().empty() || folder.empty()) return;
  const fs::path old = app->DataFolder() / kCacheFolderName;
  std::error_code ec;
  // When both folders are the same, going on would end in remove_all deleting the live cache.
  if (old == folder || !fs::is_directory(old, ec)) return;
  // A rename needs the target's parent folder to exist.
  fs::create_directories(folder.parent_path(), ec);
  if (!fs::exists(folder, ec)) {
    fs::rename(old, folder, ec);
    if (!ec) {
      engine::log::Info("IAS: moved the banner cache from " + old.string() + " to " + folder.string());
      return;
    }
  }
  // Onto another file system, or into a cache that exists already: file by file, keeping a
  // file that is there already. What cannot be moved is lost with the old folder: it is a cache.
  fs::create_directories(folder, ec);
  for (const fs::directory_entry& entry : fs::directory_iterator(old, ec)) {
    std::error_code fileEc;
    const fs::path target = folder / entry.path().filename();
    if (!entry.is_regular_file(fileEc) || fs::exists(target, fileEc)) continue;
    fs::rename(entry.path(), target, fileEc);
    // A rename cannot cross file systems, so a copy is tried; the source goes with the old folder
    // below.
    if (fileEc) fs::copy_file(entry.path(), target, fileEc);
  }
  fs::remove_all(old, ec);
  if (ec) {
    engine::log::Error("IAS: cannot remove the old banner cache " + old.string() + ": " + ec.message());
    return;
  }
  engine::log::Info("IAS: moved the banner cache from " + old.string() + " to " + folder.string());
}

fs::path IAS_Manager::CacheFileFor(const std::string& key, int stamp) const {
  const fs::path folder = CacheFolder();
  if (folder.empty()) return {};
  // The address comes from the feed: only a tag of it and its cleaned-up name reach the file
  // name, so no address can name a path outside the folder, and two banners that share a file
  // name in different places of the server keep separate files.
  const auto [name, type] = NameAndType(key);
  // A key ending in "a b.png" with stamp 12 gives the tag followed by "_a_b_12.png". A new stamp
  // makes a new file, and the old one is left to age out in CleanOldCacheData.
  return folder / (AddressTag(key) + "_" + SafeFileText(name, 64) + "_" + std::to_string(stamp) + SafeFileText(type, 12));
}

// Tells whether memory lacks this version; BeginImage still looks on disk afterwards. Any
// difference in stamp counts, a lower one too.
bool IAS_Manager::NeedToDownload(const std::string& key, int stamp) {
  const auto it = CachedURLs.find(key);
  if (it == CachedURLs.end()) {
    DebugLog("We need to download " + key + " because we haven't cached it yet!");
    return true;
  }
  if (it->second != stamp) {
    DebugLog("We need to re-download " + key + " because it's out of date!");
    return true;
  }
  DebugLog("Don't need to re-download " + key + " because we have it stored in a list and the timestamp is up to date!");
  return false;
}

// Both maps change together, because BeginImage reads the texture on the word of the stamp. A key
// holds one version, so a newer stamp replaces the older.
void IAS_Manager::SetCachedTexture(const std::string& key, int stamp, TexturePtr texture) {
  CachedTextures[key] = std::move(texture);
  CachedURLs[key] = stamp;
}

// Finds the nearest source for a picture: memory finishes the job at once, otherwise a file or
// network request is started and the caller waits for it.
std::unique_ptr<IAS_Manager::ImageJob> IAS_Manager::BeginImage(const std::string& address, bool backscreen) {
  auto job = std::make_unique<ImageJob>();
  job->backscreen = backscreen;
  job->address = address;
  std::tie(job->key, job->stamp) = SplitImageAddress(address);
  if (!NeedToDownload(job->key, job->stamp)) {
    job->texture = CachedTextures[job->key];
    job->done = true;
    return job;
  }
  const auto [name, type] = NameAndType(job->key);
  // This name is just logged; the file on disk is named by CacheFileFor.
  const std::string full = name + "_" + std::to_string(job->stamp) + type;
  job->local = CacheFileFor(job->key, job->stamp);
  const std::string lines[] = {"Filename: " + name, "Filetype: " + type, "FullFilename: " + full,
                               "LocalName: " + job->local.string()};
  for (const std::string& line : lines) {
    if (backscreen) {
      engine::log::Info(line);
    } else {
      DebugLog(line);
    }
  }
  std::error_code ec;
  const bool cached = !job->local.empty() && fs::is_regular_file(job->local, ec);
  // Turning UseCaching off stops reading from disk, while StepImage still writes downloaded
  // pictures there.
  StartImageRequest(*job, cached && UseCaching);
  return job;
}

void IAS_Manager::StartImageRequest(ImageJob& job, bool fromFile) {
  job.fromFile = fromFile;
  if (fromFile) {
    // A cached file is read through the same web service as a file address, so waiting and the
    // size cap work as for a download.
    job.request = Fetch(engine::net::FileUrl(fs::absolute(job.local).string()), kMaxPictureBytes);
  } else {
    DebugLog(std::string(job.backscreen ? "Re-downloading (backscreen) " : "Re-downloading (main) ") + job.key);
    DebugLog(std::string(job.backscreen ? "Re-downloading banner from URL: " : "Re-downloading (main) banner from URL: ") +
             job.address);
    // Addresses from the feed are only ever fetched from the web, never from this machine's files.
    if (!IsWebAddress(job.address)) {
      engine::log::Error("IAS: banner image " + job.address + " is not an http or https address; left blank");
      job.request = nullptr;
    } else {
      job.request = Fetch(PromoFetchAddress(job.address, job.backscreen ? IAS_AdURL_Backscreen : IAS_AdURL),
                          kMaxPictureBytes);
    }
  }
  // The waiting loops dereference request while done is false, so a job without a request must end
  // here.
  if (!job.request) job.done = true;
}

// Handles the finished request of a job: a picture is decoded and remembered, a broken cache file
// leads to one network attempt, and a network failure ends the job without a texture.
void IAS_Manager::StepImage(ImageJob& job) {
  const engine::net::WebResponse& response = job.request->Response();
  const std::string set = job.backscreen ? "(Backscreen)" : "(Main)";
  std::error_code ec;
  if (job.fromFile) {
    TexturePtr texture = response.ok ? engine::net::DecodeTexture(response.body, job.key) : nullptr;
    if (!texture) {
      // An unreadable or broken cache file goes; the banner comes from the network instead.
      DebugLog("IAS Image " + set + " Error: " + (response.ok ? "not a picture" : response.error));
      // Removed so that the next session does not find the same broken file.
      fs::remove(job.local, ec);
      // This replaces job.request, which response refers into, so response must not be read
      // afterwards.
      StartImageRequest(job, false);
      return;
    }
    // Renewing the time makes the 30-day age count from last use instead of from download.
    fs::last_write_time(job.local, fs::file_time_type::clock::now(), ec);
    if (ec) DebugLog("IAS Image " + set + " File IO Exception with set last write time: " + ec.message());
    job.texture = texture;
    SetCachedTexture(job.key, job.stamp, texture);
    job.done = true;
    return;
  }

  // Set up front because each path below ends the job; a failed download is not tried again.
  job.done = true;
  if (!response.ok) {
    DebugLog("IAS Image " + set + " Error: " + response.error);
    engine::log::Error("IAS: banner image " + job.address + " could not be fetched: " + response.error);
    return;  // the blank placeholder stays
  }
  std::string refusal;
  TexturePtr texture = engine::net::DecodeTexture(response.body, job.key, &refusal);
  if (!texture) {
    engine::log::Error("IAS: banner image " + job.address + " is " + refusal + "; left blank");
    return;  // and never cached
  }
  if (!job.local.empty()) {
    // Written aside and renamed, so the cache never holds half a picture.
    fs::create_directories(job.local.parent_path(), ec);
    const fs::path part = job.local.string() + ".part";
    {
      // The inner block closes the file before it is renamed.
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out.write(response.body.data(), std::streamsize(response.body.size()));
      if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    // ec may also still hold a failure from creating the folder, which skips the rename as well.
    if (!ec) fs::rename(part, job.local, ec);
    // A failed write costs just the disk copy; the decoded texture is still used below.
    if (ec) {
      fs::remove(part, ec);
      engine::log::Error("IAS: cannot write the banner cache file " + job.local.string());
    }
  }
  job.texture = texture;
  SetCachedTexture(job.key, job.stamp, texture);
}

void IAS_Manager::CleanOldCacheData() {
  // Set before anything can return, so a session without a cache folder does not try again after
  // each set.
  CacheCleanedThisSession = true;
  const fs::path folder = CacheFolder();
  if (folder.empty()) return;
  const auto now = fs::file_time_type::clock::now();
  const auto maxAge = std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::hours(24 * 30));
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::error_code fileEc;
    if (!entry.is_regular_file(fileEc)) continue;
    const auto written = entry.last_write_time(fileEc);
    if (fileEc) continue;
    // A file last written or used 30 days ago or more goes, and one of 29 days stays. Leftover
    // ".part" files age out the same way.
    if (now >= written + maxAge) fs::remove(entry.path(), fileEc);
  }
}

// The body is empty, so these messages are dropped, though callers still build their text.
void IAS_Manager::DebugLog(const std::string&) {}

// GetAdTexture is not registered by name; IAS_Handler calls it directly.
ENGINE_REGISTER(IAS_Manager, c) {
  c.Op("ResetMainBanners", &IAS_Manager::ResetMainBanners);
  c.Op("ResetBackscreenBanners", &IAS_Manager::ResetBackscreenBanners);
  c.Op("GetAdURL", &IAS_Manager::GetAdURL);
  c.Op("UpdateInstalledPackages", &IAS_Manager::UpdateInstalledPackages);
  c.Op("CleanOldCacheData", &IAS_Manager::CleanOldCacheData);
}

}  // namespace ads
