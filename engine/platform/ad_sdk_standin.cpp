/*
 * Simulates an advert network on a clock that moves only in Update. LoadAd and Show put events
 * into schedule_, ordered by due time and then by sequence number; Update takes out the due ones
 * and passes them through Deliver, which changes the SDK's state before raising the event to the
 * game. Entries name adverts by id, not by pointer, so handlers may create or destroy adverts
 * freely. The single slot shown_ holds the advert on screen, and each show has a serial that tells
 * its events from those of earlier shows.
 */
#include "engine/platform/ad_sdk_standin.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine::ads {
namespace {

// Frame times summed in floating point land a hair short of a delay (ten 0.1 s frames make
// 0.9999999999999999 s); this keeps "after one second" meaning the tenth such frame.
constexpr double kTimeSlack = 1e-9;

// Negative, NaN and infinite values all become 0. A single NaN or infinity added to clock_ would
// stay there and spoil every later comparison.
double NonNegative(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

double Fraction(double value) {
  // NaN would pass through clamp unchanged, so it is caught first; infinities clamp to 0 or 1.
  if (std::isnan(value)) return 0;
  return std::clamp(value, 0.0, 1.0);
}

bool IsValidAdUnitId(std::string_view id) {
  if (id.empty()) return false;
  return std::none_of(id.begin(), id.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters,
    // so non-ASCII ids would be refused without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

}  // namespace

// What the stand-in needs of each of its adverts, whatever SDK interface it also implements.
// An advert is attached to its SDK from construction until it is destroyed, dropped, or the SDK
// goes; a detached advert ignores every call.
class StandInAdSdk::Advert {
 public:
  // Ids count up and are not reused, so an entry for a departed advert cannot reach a newer one at
  // the same address.
  Advert(StandInAdSdk& sdk, Kind kind) : sdk_(&sdk), kind_(kind), id_(sdk.nextAdvertId_++) {
    sdk.adverts_.push_back(this);
  }
  // The derived part is already destroyed here, so Forget may use the advert's address and id but
  // must not call its virtual methods.
  virtual ~Advert() { Detach(); }
  Advert(const Advert&) = delete;
  Advert& operator=(const Advert&) = delete;

  Kind AdKind() const { return kind_; }
  std::uint64_t Id() const { return id_; }

  virtual void SetLoadedState(bool loaded) = 0;
  // Raises the event on the SDK interface. The advert may be gone when this returns.
  virtual void Raise(Event event, const std::string& message) = 0;

  void Detach() {
    if (sdk_) sdk_->Forget(*this);
    sdk_ = nullptr;
  }
  // Skips Forget because the SDK's destructor is walking adverts_ at that moment, and erasing from
  // it would break the loop.
  void Orphan() { sdk_ = nullptr; }

 protected:
  StandInAdSdk* sdk_;

 private:
  Kind kind_;
  std::uint64_t id_;
};

namespace {

template <class Ad, class Event>
void RaiseOn(Ad& ad, Event event, const std::string& message) {
  switch (event) {
    case Event::Loaded: ad.OnAdLoaded.Raise(); break;
    case Event::Failed: ad.OnAdFailedToLoad.Raise(message); break;
    case Event::Opening: ad.OnAdOpening.Raise(); break;
    case Event::Closed: ad.OnAdClosed.Raise(); break;
    case Event::Left: ad.OnAdLeavingApplication.Raise(); break;
    case Event::Started:
      // Banners and interstitials may lack this event; the compile-time test lets one template
      // serve every advert type and drops the call where the member does not exist.
      if constexpr (requires { ad.OnAdStarted; }) ad.OnAdStarted.Raise();
      break;
    case Event::Rewarded:
      if constexpr (requires { ad.OnAdRewarded; }) ad.OnAdRewarded.Raise(Reward{"coins", 1});
      break;
  }
}

}  // namespace

class StandInAdSdk::Banner final : public BannerView, public Advert {
 public:
  Banner(StandInAdSdk& sdk, std::string adUnitId, AdSize size, BannerPlacement placement)
      : BannerView(std::move(adUnitId), size, placement), Advert(sdk, Kind::Banner) {}

  void LoadAd(const AdRequest&) override {
    if (!sdk_) return;
    // A reload gives up the old advert at once, so the banner counts as not loaded until the
    // answer arrives.
    SetLoaded(false);
    // Only custom sizes are checked: 300x0 is invalid, while the other kinds pass whatever their
    // numbers are.
    const bool sizeValid = Size().kind != AdSize::Kind::Custom || (Size().width > 0 && Size().height > 0);
    sdk_->StartLoad(*this, AdUnitId(), sizeValid);
  }
  void Show() override {
    if (sdk_) SetVisible(true);
  }
  void Hide() override {
    if (sdk_) SetVisible(false);
  }
  void Destroy() override {
    if (Destroyed()) return;
    MarkDestroyed();
    SetLoaded(false);
    // Detaching cancels everything scheduled for this banner, so no event follows Destroy. The
    // later Detach in the base destructor then finds sdk_ null and does nothing.
    Detach();
  }

  void SetLoadedState(bool loaded) override { SetLoaded(loaded); }
  void Raise(Event event, const std::string& message) override {
    RaiseOn(static_cast<BannerView&>(*this), event, message);
  }
};

class StandInAdSdk::Interstitial final : public InterstitialAd, public Advert {
 public:
  Interstitial(StandInAdSdk& sdk, std::string adUnitId)
      : InterstitialAd(std::move(adUnitId)), Advert(sdk, Kind::Interstitial) {}

  void LoadAd(const AdRequest&) override {
    if (!sdk_) return;
    loaded_ = false;
    sdk_->StartLoad(*this, AdUnitId(), true);
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    // When another advert is on screen StartShow refuses and loaded_ stays true, so the caller can
    // try again later.
    if (sdk_ && loaded_) sdk_->StartShow(*this, sdk_->config_.interstitialSeconds);
  }
  void Destroy() override {
    if (Destroyed()) return;
    MarkDestroyed();
    loaded_ = false;
    Detach();
  }

  void SetLoadedState(bool loaded) override { loaded_ = loaded; }
  void Raise(Event event, const std::string& message) override {
    RaiseOn(static_cast<InterstitialAd&>(*this), event, message);
  }

 private:
  bool loaded_ = false;
};

class StandInAdSdk::Video final : public RewardBasedVideoAd, public Advert {
 public:
  explicit Video(StandInAdSdk& sdk) : Advert(sdk, Kind::Video) {}

  void LoadAd(const AdRequest&, std::string adUnitId) override {
    if (!sdk_) return;
    SetAdUnitId(std::move(adUnitId));
    loaded_ = false;
    // The id is read back through AdUnitId because the parameter was moved from above.
    sdk_->StartLoad(*this, AdUnitId(), true);
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    if (sdk_ && loaded_) sdk_->StartShow(*this, sdk_->config_.rewardedSeconds);
  }

  void SetLoadedState(bool loaded) override { loaded_ = loaded; }
  void Raise(Event event, const std::string& message) override {
    RaiseOn(static_cast<RewardBasedVideoAd&>(*this), event, message);
  }

 private:
  bool loaded_ = false;
};

StandInAdSdk::StandInAdSdk(Config config) : config_(config), rng_(config.seed) {
  config_.loadDelay = NonNegative(config_.loadDelay);
  config_.fillRate = Fraction(config_.fillRate);
  config_.interstitialSeconds = NonNegative(config_.interstitialSeconds);
  config_.rewardedSeconds = NonNegative(config_.rewardedSeconds);
  // Constructing the video registers it in adverts_ before any other advert, with id 1. It stays
  // attached until the SDK goes.
  video_ = std::make_unique<Video>(*this);
}

StandInAdSdk::~StandInAdSdk() {
  // Orphaning also covers video_, whose own destructor runs after this body and must not call back
  // into the SDK.
  for (Advert* advert : adverts_) advert->Orphan();
  adverts_.clear();
}

void StandInAdSdk::Initialize(std::string appId) {
  // Tested before the move empties the string. An empty id also turns an initialized SDK back into
  // an uninitialized one for later loads.
  initialized_ = !appId.empty();
  appId_ = std::move(appId);
}

std::unique_ptr<BannerView> StandInAdSdk::CreateBanner(std::string adUnitId, AdSize size, AdPosition position) {
  return std::make_unique<Banner>(*this, std::move(adUnitId), size, BannerPlacement{position, 0, 0});
}

std::unique_ptr<BannerView> StandInAdSdk::CreateBanner(std::string adUnitId, AdSize size, int x, int y) {
  return std::make_unique<Banner>(*this, std::move(adUnitId), size, BannerPlacement{std::nullopt, x, y});
}

std::unique_ptr<InterstitialAd> StandInAdSdk::CreateInterstitial(std::string adUnitId) {
  return std::make_unique<Interstitial>(*this, std::move(adUnitId));
}

RewardBasedVideoAd& StandInAdSdk::RewardBasedVideo() { return *video_; }

void StandInAdSdk::Update(double seconds) {
  // The clock never runs backwards, and Update(0) still delivers whatever is already due.
  clock_ += NonNegative(seconds);
  // Entries caused from here on belong to the next Update; otherwise a handler that reloads on
  // every failure would spin here for ever in Never mode.
  const std::uint64_t causedBefore = nextSeq_;
  for (;;) {
    auto due = schedule_.end();
    // Each pass starts again from the front, since a handler may have added or cancelled entries
    // and made an old iterator invalid. With causedBefore at 7, an entry numbered 7 that a handler
    // schedules for now is skipped here and goes out in the next Update.
    for (auto it = schedule_.begin(); it != schedule_.end() && it->first.due <= clock_ + kTimeSlack; ++it) {
      if (it->first.seq < causedBefore) {
        due = it;
        break;
      }
    }
    if (due == schedule_.end()) return;
    // The entry is taken out before delivery, so a handler that cancels or schedules cannot free
    // the message in use or have the event delivered twice.
    const Entry entry = std::move(due->second);
    schedule_.erase(due);
    // Handlers may have destroyed or created adverts since the walk began, so look it up anew.
    if (Advert* advert = Find(entry.advertId)) Deliver(*advert, entry.event, entry.message, entry.show);
  }
}

std::vector<const BannerView*> StandInAdSdk::Banners() const {
  std::vector<const BannerView*> banners;
  for (Advert* advert : adverts_) {
    // The kind check makes this downcast valid, as Banner is the one class that registers with
    // Kind::Banner.
    if (advert->AdKind() == Kind::Banner) banners.push_back(static_cast<const Banner*>(advert));
  }
  return banners;
}

bool StandInAdSdk::ShowingInterstitial() const { return shown_ && shown_->kind == Kind::Interstitial; }

double StandInAdSdk::InterstitialSecondsLeft() const {
  // The clock can pass the end before the close is delivered: with endsAt 3.0 and clock_ 3.2, a
  // handler reads 0 and not -0.2.
  return ShowingInterstitial() ? std::max(0.0, shown_->endsAt - clock_) : 0.0;
}

bool StandInAdSdk::ShowingRewardedVideo() const { return shown_ && shown_->kind == Kind::Video; }

double StandInAdSdk::RewardedSecondsLeft() const {
  return ShowingRewardedVideo() ? std::max(0.0, shown_->endsAt - clock_) : 0.0;
}

bool StandInAdSdk::CloseShownAdvert() {
  if (!shown_) return false;
  // Copied because EndShow empties shown_.
  const Shown closed = *shown_;
  EndShow();
  // Purpose::Show keeps this close from being cancelled if the same advert is shown and ended
  // again before the next Update. An opening still waiting has a lower sequence number and so
  // arrives first.
  Schedule(clock_, closed.advertId, Event::Closed, Purpose::Show, {}, closed.serial);
  return true;
}

// The automation channel's names, in one table so RaiseEvent and EventNames cannot drift.
const StandInAdSdk::NamedEvent StandInAdSdk::kEvents[] = {
    {"banner_loaded", Kind::Banner, Event::Loaded},
    {"banner_failed", Kind::Banner, Event::Failed},
    {"banner_opened", Kind::Banner, Event::Opening},
    {"banner_closed", Kind::Banner, Event::Closed},
    {"banner_left", Kind::Banner, Event::Left},
    {"interstitial_loaded", Kind::Interstitial, Event::Loaded},
    {"interstitial_failed", Kind::Interstitial, Event::Failed},
    {"interstitial_opened", Kind::Interstitial, Event::Opening},
    {"interstitial_closed", Kind::Interstitial, Event::Closed},
    {"interstitial_left", Kind::Interstitial, Event::Left},
    {"rewarded_loaded", Kind::Video, Event::Loaded},
    {"rewarded_failed", Kind::Video, Event::Failed},
    {"rewarded_opened", Kind::Video, Event::Opening},
    {"rewarded_started", Kind::Video, Event::Started},
    {"rewarded", Kind::Video, Event::Rewarded},
    {"rewarded_closed", Kind::Video, Event::Closed},
    {"rewarded_left", Kind::Video, Event::Left},
};

std::vector<std::string_view> StandInAdSdk::EventNames() {
  std::vector<std::string_view> names;
  for (const NamedEvent& named : kEvents) names.push_back(named.name);
  return names;
}

bool StandInAdSdk::RaiseEvent(std::string_view name, std::string message) {
  const auto named = std::find_if(std::begin(kEvents), std::end(kEvents),
                                  [&](const NamedEvent& candidate) { return candidate.name == name; });
  if (named == std::end(kEvents)) return false;
  Advert* advert = Latest(named->kind);
  if (!advert) return false;
  if (named->event == Event::Failed && message.empty()) message = "No fill";
  // Show number 0 means no particular show, so a closed event ends whichever show this advert has.
  // The advert may be gone afterwards and must not be used.
  Deliver(*advert, named->event, message, 0);
  return true;
}

void StandInAdSdk::StartLoad(Advert& advert, const std::string& adUnitId, bool sizeValid) {
  // In Manual mode this also drops an answer scheduled under an earlier mode.
  Cancel(advert.Id(), Purpose::Load);
  if (mode_ == FillMode::Manual) return;
  std::string failure;
  double delay = 0;
  // The order of the tests decides the message: an uninitialized SDK comes before a bad request,
  // and a bad request before the mode. Instant matches no branch and leaves an empty failure with
  // delay 0, which means success.
  if (!initialized_) {
    failure = "Internal error";
  } else if (!IsValidAdUnitId(adUnitId) || !sizeValid) {
    failure = "Invalid request";
  } else if (mode_ == FillMode::Never) {
    failure = "Network error";
  } else if (mode_ == FillMode::Simulated) {
    delay = config_.loadDelay;
    // Draws lie in [0, 1), so a rate of 1 always fills and 0 never does; at 0.25 a draw of 0.3
    // fails. Only valid Simulated loads use up a draw, which matters for repeating a run from its
    // seed.
    if (NextUniform() >= config_.fillRate) failure = "No fill";
  }
  const Event answer = failure.empty() ? Event::Loaded : Event::Failed;
  Schedule(clock_ + delay, advert.Id(), answer, Purpose::Load, std::move(failure));
}

bool StandInAdSdk::StartShow(Advert& advert, double seconds) {
  if (shown_) return false;
  // A load is good for one show; the advert must be loaded again before the next.
  advert.SetLoadedState(false);
  const std::uint64_t serial = nextShow_++;
  shown_ = Shown{advert.Id(), advert.AdKind(), clock_ + seconds, serial};
  Schedule(clock_, advert.Id(), Event::Opening, Purpose::Show, {}, serial);
  if (advert.AdKind() == Kind::Video) {
    Schedule(clock_, advert.Id(), Event::Started, Purpose::Show, {}, serial);
    // For a 5-second video started at clock 10, Opening and Started fall due at 10, Rewarded and
    // Closed at 15. The reward must be scheduled before the close, because equal times go by
    // sequence number. Purpose::Finish lets an early close cancel both.
    Schedule(clock_ + seconds, advert.Id(), Event::Rewarded, Purpose::Finish, {}, serial);
  }
  Schedule(clock_ + seconds, advert.Id(), Event::Closed, Purpose::Finish, {}, serial);
  return true;
}

void StandInAdSdk::Forget(Advert& advert) {
  std::erase(adverts_, &advert);
  // No purpose given means every entry of this advert goes.
  Cancel(advert.Id(), std::nullopt);
  // The advert behind the screen is gone; nobody is left to tell that it closed.
  if (shown_ && shown_->advertId == advert.Id()) shown_.reset();
}

void StandInAdSdk::Deliver(Advert& advert, Event event, const std::string& message, std::uint64_t show) {
  switch (event) {
    case Event::Loaded:
    case Event::Failed:
      // Matters when RaiseEvent answers a load early: the scheduled answer is removed so the load
      // is not answered twice.
      Cancel(advert.Id(), Purpose::Load);
      advert.SetLoadedState(event == Event::Loaded);
      break;
    case Event::Closed:
      // A close left over from an earlier show must not end the one on screen now.
      if (shown_ && shown_->advertId == advert.Id() && (show == 0 || show == shown_->serial)) EndShow();
      break;
    default:
      break;
  }
  // Raised last, so handlers see the new state and a closed handler can show another advert
  // straight away. Nothing may touch the advert after this.
  advert.Raise(event, message);
}

void StandInAdSdk::EndShow() {
  if (!shown_) return;
  // Removes a pending reward and timed close, while opening events of the show remain.
  Cancel(shown_->advertId, Purpose::Finish);
  shown_.reset();
}

void StandInAdSdk::Schedule(double due, std::uint64_t advertId, Event event, Purpose purpose, std::string message,
                            std::uint64_t show) {
  // The growing sequence number makes each key unique, so no entry is lost to a clash: (2.0, 5)
  // comes before (2.0, 6), and both after (1.5, 9).
  schedule_.emplace(Key{due, nextSeq_++}, Entry{advertId, event, purpose, std::move(message), show});
}

void StandInAdSdk::Cancel(std::uint64_t advertId, std::optional<Purpose> purpose) {
  std::erase_if(schedule_, [&](const auto& item) {
    return item.second.advertId == advertId && (!purpose || item.second.purpose == *purpose);
  });
}

StandInAdSdk::Advert* StandInAdSdk::Find(std::uint64_t advertId) const {
  for (Advert* advert : adverts_) {
    if (advert->Id() == advertId) return advert;
  }
  return nullptr;
}

StandInAdSdk::Advert* StandInAdSdk::Latest(Kind kind) const {
  // Adverts are appended on construction, so the first match from the back is the newest one still
  // attached.
  for (auto it = adverts_.rbegin(); it != adverts_.rend(); ++it) {
    if ((*it)->AdKind() == kind) return *it;
  }
  return nullptr;
}

double StandInAdSdk::NextUniform() {
  // From the raw 32-bit output rather than a distribution, whose results differ between
  // standard libraries.
  return static_cast<double>(rng_()) / 4294967296.0;
}

}  // namespace engine::ads
