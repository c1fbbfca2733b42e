// The desktop's advertising SDK: it simulates a network answering load requests (a delay and a
// fill rate), shows interstitials as full-screen house adverts that close by themselves or by the
// player's close button, and plays a rewarded video as a countdown that ends in the reward. The
// game draws what it reads here (Banners, ShowingInterstitial, RewardedSecondsLeft).
//
// Every event the stand-in originates is raised from Update, in the order the events fall due
// (ties in the order they were caused), like a network's answers arriving on the next frame.
// Events caused by a handler during Update wait for the next Update. Only RaiseEvent raises at
// once. The stand-in logs nothing: the game's ad manager logs the events it receives.
//
// Deterministic: given the seed and the same calls with the same frame times, the same events.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/ad_sdk.h"

namespace engine::ads {

class StandInAdSdk final : public AdSdk {
 public:
  struct Config {
    double loadDelay = 1.0;            // seconds from LoadAd to its answer (Simulated)
    double fillRate = 1.0;             // chance that a load is answered with an advert (Simulated)
    double interstitialSeconds = 3.0;  // a house advert closes by itself after this long
    double rewardedSeconds = 5.0;      // length of the rewarded video
    std::uint32_t seed = 1;
  };

  // How load requests are answered. A mode applies to loads started after it is set.
  // Load failures carry the message texts of a real network:
  //   "No fill"         Simulated, the fill-rate draw went against the request;
  //   "Network error"   Never, every request;
  //   "Invalid request" an empty ad-unit id or one with spaces or control characters, or a
  //                     custom banner size that is not positive;
  //   "Internal error"  a load before the SDK was initialised with a non-empty application id.
  enum class FillMode {
    Simulated,  // answered after loadDelay, filled with probability fillRate
    Instant,    // every valid load succeeds at the next Update
    Never,      // every load fails at the next Update
    Manual,     // every load stays pending until RaiseEvent answers it
  };

  StandInAdSdk() : StandInAdSdk(Config{}) {}
  explicit StandInAdSdk(Config config);
  // Adverts still held by the caller are detached: their calls do nothing from then on.
  ~StandInAdSdk() override;
  StandInAdSdk(const StandInAdSdk&) = delete;
  StandInAdSdk& operator=(const StandInAdSdk&) = delete;

  void Initialize(std::string appId) override;
  std::unique_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, AdPosition position) override;
  std::unique_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, int x, int y) override;
  std::unique_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId) override;
  RewardBasedVideoAd& RewardBasedVideo() override;
  void Update(double seconds) override;

  void SetFillMode(FillMode mode) { mode_ = mode; }
  FillMode Mode() const { return mode_; }
  const Config& Settings() const { return config_; }

  bool Initialized() const { return initialized_; }
  const std::string& AppId() const { return appId_; }

  // Banners not destroyed, oldest first. The pointers stay valid until a banner is destroyed or
  // dropped; read them afresh each frame.
  std::vector<const BannerView*> Banners() const;

  // At most one full-screen advert is on screen; Show while one is up does nothing.
  bool ShowingInterstitial() const;
  double InterstitialSecondsLeft() const;
  bool ShowingRewardedVideo() const;
  // 0 when no video is playing.
  double RewardedSecondsLeft() const;
  // The player's close button: takes the advert off the screen at once and raises its closed
  // event at the next Update. A video closed this way pays no reward. False when none is shown.
  bool CloseShownAdvert();

  // Raises an SDK event at once on the latest banner or interstitial not destroyed, or on the
  // rewarded video. Names:
  //   banner_loaded  banner_failed  banner_opened  banner_closed  banner_left
  //   interstitial_loaded  interstitial_failed  interstitial_opened  interstitial_closed
  //   interstitial_left
  //   rewarded_loaded  rewarded_failed  rewarded_opened  rewarded_started  rewarded
  //   rewarded_closed  rewarded_left
  // A loaded event makes the advert loaded and a failed one makes it not loaded (message, or
  // "No fill" when empty); either answers a pending load. A closed event on the advert on screen
  // takes it off (a video closed this way pays no reward). "rewarded" pays Reward{"coins", 1}.
  // Returns false for an unknown name or when there is no such advert.
  bool RaiseEvent(std::string_view name, std::string message = "");
  static std::vector<std::string_view> EventNames();

 private:
  class Advert;
  class Banner;
  class Interstitial;
  class Video;
  enum class Kind : std::uint8_t { Banner, Interstitial, Video };
  enum class Event : std::uint8_t { Loaded, Failed, Opening, Started, Rewarded, Closed, Left };
  // Which cancellations an entry follows: a new load replaces the pending one; an early close
  // drops the end of a show but not its opening.
  enum class Purpose : std::uint8_t { Load, Show, Finish };

  struct Key {
    double due;
    std::uint64_t seq;
    auto operator<=>(const Key&) const = default;
  };
  struct Entry {
    std::uint64_t advertId;
    Event event;
    Purpose purpose;
    std::string message;
    std::uint64_t show;  // the show this entry belongs to; 0 for none
  };
  struct NamedEvent {
    std::string_view name;
    Kind kind;
    Event event;
  };
  static const NamedEvent kEvents[17];
  struct Shown {
    std::uint64_t advertId;
    Kind kind;
    double endsAt;
    std::uint64_t serial;
  };

  void StartLoad(Advert& advert, const std::string& adUnitId, bool sizeValid);
  bool StartShow(Advert& advert, double seconds);
  void Forget(Advert& advert);
  void Deliver(Advert& advert, Event event, const std::string& message, std::uint64_t show);
  void EndShow();
  void Schedule(double due, std::uint64_t advertId, Event event, Purpose purpose,
                std::string message = {}, std::uint64_t show = 0);
  void Cancel(std::uint64_t advertId, std::optional<Purpose> purpose);
  Advert* Find(std::uint64_t advertId) const;
  Advert* Latest(Kind kind) const;
  double NextUniform();

  Config config_;
  FillMode mode_ = FillMode::Simulated;
  std::mt19937 rng_;
  double clock_ = 0;
  std::uint64_t nextAdvertId_ = 1;
  std::uint64_t nextSeq_ = 0;
  std::uint64_t nextShow_ = 1;
  std::string appId_;
  bool initialized_ = false;
  std::vector<Advert*> adverts_;  // attached adverts, oldest first
  std::map<Key, Entry> schedule_;
  std::optional<Shown> shown_;
  std::unique_ptr<Video> video_;
};

}  // namespace engine::ads
