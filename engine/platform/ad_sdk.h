// The advertising SDK as the game sees it: banners, interstitials and the one shared rewarded
// video, each with load/show operations and C#-style multicast events. The game's ad manager is
// written against this interface only; StandInAdSdk plays adverts on the desktop and FakeAdSdk
// records calls for tests.
//
// Threading and timing: every operation is called on the main thread. Events are raised either
// from inside AdSdk::Update (the network's answers, which the app pumps once a frame) or from a
// call made on the main thread; never from another thread. A handler may call back into the SDK,
// including destroying the very advert that raised the event.
//
// Ownership: banners and interstitials belong to the caller (unique_ptr). Dropping one is always
// safe: it detaches from its SDK and nothing is raised on it afterwards. The rewarded video is
// owned by the SDK and lives as long as it does.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::ads {

// The integer values are the ones stored in configuration.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

std::string_view ToString(AdPosition position);

// Sizes are in the SDK's screen units (density-independent pixels).
struct AdSize {
  enum class Kind { Banner, MediumRectangle, IABBanner, Leaderboard, SmartBanner, Custom };

  Kind kind = Kind::Banner;
  int width = 320;
  int height = 50;

  static AdSize Banner() { return {Kind::Banner, 320, 50}; }
  static AdSize MediumRectangle() { return {Kind::MediumRectangle, 300, 250}; }
  static AdSize IABBanner() { return {Kind::IABBanner, 468, 60}; }
  static AdSize Leaderboard() { return {Kind::Leaderboard, 728, 90}; }
  // Full screen width with a height chosen by screen height; width and height stay 0 until
  // ResolvedFor is asked with the screen's size.
  static AdSize SmartBanner() { return {Kind::SmartBanner, 0, 0}; }
  // A custom size is never a smart banner, whatever its numbers. A non-positive width or height
  // is accepted here and refused by the SDK when the banner loads ("Invalid request").
  static AdSize Custom(int width, int height) { return {Kind::Custom, width, height}; }

  // The size drawn on a screen of this size: a smart banner spans the width and is 32, 50 or 90
  // units high on short, normal and tall screens; every other size is returned as it is.
  AdSize ResolvedFor(int screenWidth, int screenHeight) const;

  bool operator==(const AdSize&) const = default;
};

// "Banner", "MediumRectangle", ..., "Custom 300x100".
std::string ToString(const AdSize& size);

// A default request: no targeting, keywords or test devices.
struct AdRequest {};

// What a rewarded video pays. The game does not read it; it is passed on for completeness.
struct Reward {
  std::string type;
  double amount = 0;
};

// A multicast event. Handlers run in subscription order. Raise works on a copy of the handler
// list, so a handler may subscribe more handlers (they run from the next Raise on) or destroy the
// object that owns this event.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  void Subscribe(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
  }
  void Raise(Args... args) const {
    const std::vector<Handler> handlers = handlers_;
    for (const Handler& handler : handlers) handler(args...);
  }
  std::size_t SubscriberCount() const { return handlers_.size(); }

 private:
  std::vector<Handler> handlers_;
};

// Where a banner sits: at one of the anchored positions, or with its top-left corner at x, y.
struct BannerPlacement {
  std::optional<AdPosition> anchor;
  int x = 0;
  int y = 0;

  bool operator==(const BannerPlacement&) const = default;
};

// A banner is visible from creation (it draws once loaded) until hidden.
class BannerView {
 public:
  virtual ~BannerView() = default;
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  // Starts a fresh load; the banner is not loaded until the answer comes.
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Idempotent. Afterwards every call is ignored and no event is raised on this banner.
  virtual void Destroy() = 0;

  AdEvent<> OnAdLoaded;
  AdEvent<const std::string&> OnAdFailedToLoad;  // the SDK's message text
  AdEvent<> OnAdOpening;
  AdEvent<> OnAdClosed;
  AdEvent<> OnAdLeavingApplication;

  const std::string& AdUnitId() const { return adUnitId_; }
  const AdSize& Size() const { return size_; }
  const BannerPlacement& Placement() const { return placement_; }
  bool Visible() const { return visible_; }
  bool Loaded() const { return loaded_; }
  bool Destroyed() const { return destroyed_; }

 protected:
  BannerView(std::string adUnitId, AdSize size, BannerPlacement placement)
      : adUnitId_(std::move(adUnitId)), size_(size), placement_(placement) {}
  void SetVisible(bool visible) { visible_ = visible; }
  void SetLoaded(bool loaded) { loaded_ = loaded; }
  void MarkDestroyed() { destroyed_ = true; }

 private:
  std::string adUnitId_;
  AdSize size_;
  BannerPlacement placement_;
  bool visible_ = true;
  bool loaded_ = false;
  bool destroyed_ = false;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  // Shows the loaded advert full-screen; does nothing when none is loaded. Showing uses the
  // advert up: IsLoaded is false afterwards.
  virtual void Show() = 0;
  // Idempotent. Afterwards every call is ignored and no event is raised on this interstitial.
  virtual void Destroy() = 0;

  AdEvent<> OnAdLoaded;
  AdEvent<const std::string&> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<> OnAdClosed;
  AdEvent<> OnAdLeavingApplication;

  const std::string& AdUnitId() const { return adUnitId_; }
  bool Destroyed() const { return destroyed_; }

 protected:
  explicit InterstitialAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}
  void MarkDestroyed() { destroyed_ = true; }

 private:
  std::string adUnitId_;
  bool destroyed_ = false;
};

// The SDK's one rewarded-video object. Each LoadAd replaces the request before it (the latest
// ad-unit id wins); a load may run while a video is playing.
class RewardBasedVideoAd {
 public:
  virtual ~RewardBasedVideoAd() = default;
  RewardBasedVideoAd(const RewardBasedVideoAd&) = delete;
  RewardBasedVideoAd& operator=(const RewardBasedVideoAd&) = delete;

  virtual void LoadAd(const AdRequest& request, std::string adUnitId) = 0;
  virtual bool IsLoaded() const = 0;
  // Plays the loaded video; does nothing when none is loaded. IsLoaded is false afterwards.
  virtual void Show() = 0;

  AdEvent<> OnAdLoaded;
  AdEvent<const std::string&> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<> OnAdStarted;
  // Raised before OnAdClosed when the video was watched to the end; not raised when the player
  // closes it early.
  AdEvent<const Reward&> OnAdRewarded;
  AdEvent<> OnAdClosed;
  AdEvent<> OnAdLeavingApplication;

  // The ad-unit id of the latest LoadAd; empty before the first.
  const std::string& AdUnitId() const { return adUnitId_; }

 protected:
  RewardBasedVideoAd() = default;
  void SetAdUnitId(std::string adUnitId) { adUnitId_ = std::move(adUnitId); }

 private:
  std::string adUnitId_;
};

class AdSdk {
 public:
  virtual ~AdSdk() = default;

  // appId: the publisher number, a tilde, the application number.
  virtual void Initialize(std::string appId) = 0;
  virtual std::unique_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, AdPosition position) = 0;
  // x, y: the banner's top-left corner in the SDK's screen units.
  virtual std::unique_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, int x, int y) = 0;
  virtual std::unique_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId) = 0;
  // The shared object; the same one on every call.
  virtual RewardBasedVideoAd& RewardBasedVideo() = 0;

  // Called once a frame by the app with the unscaled frame time in seconds, so adverts keep
  // their pace when the game is paused or slowed. The SDK's answers are raised from here.
  virtual void Update(double seconds) = 0;

 protected:
  AdSdk() = default;
};

}  // namespace engine::ads
