#include "engine/platform/ad_sdk_standin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/platform/ad_recorder.h"

namespace engine::ads {
namespace {

using testing::EventList;
using testing::Record;
using FillMode = StandInAdSdk::FillMode;

enum class AdKind { Banner, Interstitial, Rewarded };

// Used in failure traces only. The return after the switch covers a value outside the enum, where
// the function would otherwise end without a result.
const char* Name(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded video";
  }
  return "?";
}

// One advert of any kind behind the same three verbs, so a table can run over every kind.
struct Subject {
  // MakeSubject fills exactly one of these three. The banner and interstitial are owned here and
  // may be reset by a test; the video belongs to the SDK, so a Subject must not be used for it
  // after the SDK is gone.
  std::unique_ptr<BannerView> banner;
  std::unique_ptr<InterstitialAd> interstitial;
  RewardBasedVideoAd* video = nullptr;
  // Load passes this for the rewarded video only; the other kinds were given their unit when they
  // were created.
  std::string unit = "ca-app-pub-1/2";
  EventList events;

  void Load() {
    if (banner) banner->LoadAd(AdRequest{});
    if (interstitial) interstitial->LoadAd(AdRequest{});
    if (video) video->LoadAd(AdRequest{}, unit);
  }
  // Does nothing for a banner, which is visible from its creation and has no full-screen show to
  // start.
  void Show() {
    if (interstitial) interstitial->Show();
    if (video) video->Show();
  }
  // Falls through to the video, so it needs a Subject whose advert has not been reset.
  bool Loaded() const {
    if (banner) return banner->Loaded();
    if (interstitial) return interstitial->IsLoaded();
    return video->IsLoaded();
  }
};

// Returns the Subject on the heap because Record's handlers keep a reference to its event list; a
// Subject moved to another address would leave them writing to the old one.
std::unique_ptr<Subject> MakeSubject(StandInAdSdk& sdk, AdKind kind, std::string unit = "ca-app-pub-1/2",
                                     AdSize size = AdSize::Banner()) {
  auto subject = std::make_unique<Subject>();
  subject->unit = unit;
  switch (kind) {
    case AdKind::Banner:
      subject->banner = sdk.CreateBanner(unit, size, AdPosition::Top);
      Record(*subject->banner, subject->events);
      break;
    case AdKind::Interstitial:
      subject->interstitial = sdk.CreateInterstitial(unit);
      Record(*subject->interstitial, subject->events);
      break;
    case AdKind::Rewarded:
      // The SDK has one rewarded video, so two Subjects of this kind on the same SDK would both
      // log its events.
      subject->video = &sdk.RewardBasedVideo();
      Record(*subject->video, subject->events);
      break;
  }
  return subject;
}

// With no delay a load is due at once, yet its answer still waits for the next Update.
StandInAdSdk::Config QuickConfig() {
  StandInAdSdk::Config config;
  config.loadDelay = 0;
  return config;
}

// An initialised stand-in that answers at the next Update unless a test says otherwise.
struct StandIn {
  // Passing {} as the config gives the SDK's own defaults, including its one-second load delay,
  // not QuickConfig.
  explicit StandIn(StandInAdSdk::Config config = QuickConfig(), FillMode mode = FillMode::Instant) : sdk(config) {
    // Needed before a load: an SDK without an app id answers with "Internal error".
    sdk.Initialize("ca-app-pub-1~1");
    sdk.SetFillMode(mode);
  }
  // Puts an interstitial or the video on screen (Instant mode).
  void LoadAndShow(Subject& subject) {
    subject.Load();
    // An Update of zero seconds is enough to deliver the answer, and without it Show would find
    // nothing loaded and be ignored.
    sdk.Update(0);
    subject.Show();
  }
  StandInAdSdk sdk;
};

// One row per way of answering. Fill rate and delay count only in Simulated mode, so the instant
// and never rows carry values that would give another result if they were read.
struct LoadCase {
  const char* name;
  FillMode mode;
  double fillRate;
  double loadDelay;
  double frame;       // seconds per Update
  int answerUpdate;   // the Update that raises the answer; 0: none comes
  const char* answer;
};

// The answering Update is the delay divided by the frame: 0.5 s at 0.25 s a frame is the second.
// For 1.0 s at 0.1 s it must be the tenth, although ten doubles of 0.1 add up to slightly less
// than 1.0, so rounding must not push the answer one frame later.
const LoadCase kLoadCases[] = {
    {"simulated fill", FillMode::Simulated, 1.0, 1.0, 0.1, 10, "loaded"},
    {"simulated no fill", FillMode::Simulated, 0.0, 0.5, 0.25, 2, "failed: No fill"},
    {"instant", FillMode::Instant, 0.0, 5.0, 0.0, 1, "loaded"},
    {"never", FillMode::Never, 1.0, 5.0, 0.0, 1, "failed: Network error"},
    {"manual", FillMode::Manual, 1.0, 0.0, 1.0, 0, ""},
};

TEST(StandInAdSdk, EachFillModeAnswersEveryKindOfAdvertAtItsTime) {
  for (const LoadCase& c : kLoadCases) {
    for (AdKind kind : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded}) {
      SCOPED_TRACE(std::string(c.name) + ", " + Name(kind));
      StandInAdSdk::Config config;
      config.fillRate = c.fillRate;
      config.loadDelay = c.loadDelay;
      StandIn standIn(config, c.mode);
      auto subject = MakeSubject(standIn.sdk, kind);
      subject->Load();

      // Runs up to the Update just before the answer: 9 for the simulated fill, 0 for the instant
      // row. Manual has no answer to wait for, so 50 silent Updates stand for "none comes".
      const int quietUpdates = c.answerUpdate == 0 ? 50 : c.answerUpdate - 1;
      for (int i = 0; i < quietUpdates; ++i) standIn.sdk.Update(c.frame);
      EXPECT_EQ(subject->events, EventList{});
      EXPECT_FALSE(subject->Loaded());
      if (c.answerUpdate == 0) continue;

      standIn.sdk.Update(c.frame);
      EXPECT_EQ(subject->events, EventList{c.answer});
      EXPECT_EQ(subject->Loaded(), std::string(c.answer) == "loaded");
      // Twenty more seconds give a repeated answer ample time to appear.
      for (int i = 0; i < 20; ++i) standIn.sdk.Update(1.0);
      EXPECT_EQ(subject->events.size(), 1u) << "an answer is given once";
    }
  }
}

// A bad request is not refused when the advert is created; the failure arrives as the answer to
// its load. Instant mode would fill any good request, so each failure here comes from the app id,
// unit or size of the row, and the last row shows that a custom size by itself is accepted.
TEST(StandInAdSdk, BadRequestsFailWithTheMessagesOfARealNetwork) {
  struct Case {
    const char* name;
    const char* appId;
    const char* unit;
    AdSize size;
    const char* answer;
  };
  const Case cases[] = {
      {"not initialised", "", "ca-app-pub-1/2", AdSize::Banner(), "failed: Internal error"},
      {"empty unit", "ca-app-pub-1~1", "", AdSize::Banner(), "failed: Invalid request"},
      {"unit with a space", "ca-app-pub-1~1", "ca-app-pub-1/2 x", AdSize::Banner(), "failed: Invalid request"},
      {"unit with a newline", "ca-app-pub-1~1", "ca-app-pub-1/2\n", AdSize::Banner(), "failed: Invalid request"},
      {"custom size of no width", "ca-app-pub-1~1", "ca-app-pub-1/2", AdSize::Custom(0, 50), "failed: Invalid request"},
      {"custom size below zero", "ca-app-pub-1~1", "ca-app-pub-1/2", AdSize::Custom(300, -1), "failed: Invalid request"},
      {"custom size that is fine", "ca-app-pub-1~1", "ca-app-pub-1/2", AdSize::Custom(300, 100), "loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInAdSdk sdk(QuickConfig());
    sdk.SetFillMode(FillMode::Instant);
    // Called in every row: an empty app id leaves the SDK as good as not initialised.
    sdk.Initialize(c.appId);
    auto subject = MakeSubject(sdk, AdKind::Banner, c.unit, c.size);
    subject->Load();
    sdk.Update(0);
    EXPECT_EQ(subject->events, EventList{c.answer});
  }
}

// At 1.2 s in all, the first request would have answered had it survived, while the second is only
// 0.6 s old. Another 0.4 s completes its second, and the single "loaded" shows that the replaced
// request gives no answer of its own.
TEST(StandInAdSdk, ALoadReplacesTheOnePendingAndTheLatestUnitWins) {
  StandIn standIn({}, FillMode::Simulated);  // one second to answer
  auto subject = MakeSubject(standIn.sdk, AdKind::Rewarded);
  RewardBasedVideoAd& video = *subject->video;
  video.LoadAd(AdRequest{}, "car-unit");
  standIn.sdk.Update(0.6);
  video.LoadAd(AdRequest{}, "fuel-unit");
  standIn.sdk.Update(0.6);
  EXPECT_EQ(subject->events, EventList{}) << "the second request started its own second";
  standIn.sdk.Update(0.4);
  EXPECT_EQ(subject->events, EventList{"loaded"});
  EXPECT_EQ(video.AdUnitId(), "fuel-unit");
}

TEST(StandInAdSdk, AnInterstitialShowsAHouseAdvertThatClosesAfterItsSeconds) {
  StandIn standIn;
  auto subject = MakeSubject(standIn.sdk, AdKind::Interstitial);
  InterstitialAd& ad = *subject->interstitial;
  // A show without a loaded advert is ignored and leaves no event, as the first event list below
  // confirms.
  ad.Show();
  EXPECT_FALSE(standIn.sdk.ShowingInterstitial()) << "nothing is loaded yet";

  ad.LoadAd(AdRequest{});
  standIn.sdk.Update(0);
  ad.Show();
  EXPECT_TRUE(standIn.sdk.ShowingInterstitial());
  EXPECT_FALSE(ad.IsLoaded()) << "showing uses the advert up";
  // The countdown starts at three seconds when Show is called and loses what each Update passes:
  // 3, 2, 1, then closed.
  EXPECT_DOUBLE_EQ(standIn.sdk.InterstitialSecondsLeft(), 3.0);

  standIn.sdk.Update(1.0);
  EXPECT_EQ(subject->events, (EventList{"loaded", "opened"}));
  standIn.sdk.Update(1.0);
  EXPECT_DOUBLE_EQ(standIn.sdk.InterstitialSecondsLeft(), 1.0);
  EXPECT_TRUE(standIn.sdk.ShowingInterstitial());
  standIn.sdk.Update(1.0);
  EXPECT_EQ(subject->events, (EventList{"loaded", "opened", "closed"}));
  EXPECT_FALSE(standIn.sdk.ShowingInterstitial());
  ad.Show();
  EXPECT_FALSE(standIn.sdk.ShowingInterstitial()) << "a used advert is not shown twice";
}

// The advert leaves the screen inside the call, without waiting for an Update. The ten seconds
// afterwards outlast the 2.5 s that were left, so a countdown still running would add a second
// "closed".
TEST(StandInAdSdk, TheCloseButtonTakesTheHouseAdvertOffAtOnceAndClosesOnce) {
  StandIn standIn;
  auto subject = MakeSubject(standIn.sdk, AdKind::Interstitial);
  standIn.LoadAndShow(*subject);
  standIn.sdk.Update(0.5);
  EXPECT_TRUE(standIn.sdk.CloseShownAdvert());
  EXPECT_FALSE(standIn.sdk.ShowingInterstitial());
  EXPECT_FALSE(standIn.sdk.CloseShownAdvert()) << "nothing left to close";
  for (int i = 0; i < 10; ++i) standIn.sdk.Update(1.0);
  EXPECT_EQ(subject->events, (EventList{"loaded", "opened", "closed"}));
}

// Closing queues the "closed" event for a later Update, and a new show can start before it is
// delivered. The late event must be passed on without ending the new show.
TEST(StandInAdSdk, ACloseStillOnItsWayDoesNotEndTheNextShow) {
  StandIn standIn;
  auto subject = MakeSubject(standIn.sdk, AdKind::Rewarded);
  standIn.LoadAndShow(*subject);
  standIn.sdk.Update(1.0);
  standIn.sdk.CloseShownAdvert();
  // Raised at once, ahead of the waiting close, and gives the video a fresh advert to show. That
  // is why the second "loaded" comes before "closed" in the list below.
  standIn.sdk.RaiseEvent("rewarded_loaded");
  subject->video->Show();
  standIn.sdk.Update(1.0);
  EXPECT_TRUE(standIn.sdk.ShowingRewardedVideo()) << "the first show's close belongs to the first show";
  // With the second already passed this makes the full five, so the second show runs to its end
  // and pays its reward.
  standIn.sdk.Update(4.0);
  EXPECT_EQ(subject->events, (EventList{"loaded", "opened", "started", "loaded", "closed", "opened", "started",
                                        "rewarded coins 1", "closed"}));
}

// The reward comes before the close, both in the Update that ends the five seconds. The steps of
// 2.5 are exact in binary, which lets the seconds left be compared with zero exactly.
TEST(StandInAdSdk, ARewardedVideoCountsDownThenRewardsThenCloses) {
  StandIn standIn;
  auto subject = MakeSubject(standIn.sdk, AdKind::Rewarded);
  standIn.LoadAndShow(*subject);
  EXPECT_TRUE(standIn.sdk.ShowingRewardedVideo());
  EXPECT_FALSE(subject->video->IsLoaded());
  EXPECT_DOUBLE_EQ(standIn.sdk.RewardedSecondsLeft(), 5.0);

  standIn.sdk.Update(2.5);
  EXPECT_EQ(subject->events, (EventList{"loaded", "opened", "started"}));
  EXPECT_DOUBLE_EQ(standIn.sdk.RewardedSecondsLeft(), 2.5);
  standIn.sdk.Update(2.5);
  EXPECT_EQ(subject->events, (EventList{"loaded", "opened", "started", "rewarded coins 1", "closed"}));
  EXPECT_FALSE(standIn.sdk.ShowingRewardedVideo());
  EXPECT_EQ(standIn.sdk.RewardedSecondsLeft(), 0.0);
}

// Both ways of closing early must drop the countdown, or the ten seconds that follow would still
// pay the reward.
TEST(StandInAdSdk, ClosingAVideoEarlyPaysNoReward) {
  for (bool byRaisedEvent : {false, true}) {
    SCOPED_TRACE(byRaisedEvent ? "rewarded_closed raised" : "close button");
    StandIn standIn;
    auto subject = MakeSubject(standIn.sdk, AdKind::Rewarded);
    standIn.LoadAndShow(*subject);
    standIn.sdk.Update(1.0);
    if (byRaisedEvent) {
      EXPECT_TRUE(standIn.sdk.RaiseEvent("rewarded_closed"));
    } else {
      EXPECT_TRUE(standIn.sdk.CloseShownAdvert());
    }
    EXPECT_FALSE(standIn.sdk.ShowingRewardedVideo());
    for (int i = 0; i < 10; ++i) standIn.sdk.Update(1.0);
    EXPECT_EQ(subject->events, (EventList{"loaded", "opened", "started", "closed"}));
  }
}

TEST(StandInAdSdk, AVideoReloadedFromTheRewardHandlerStillClosesAndLoadsNextFrame) {
  // The game asks for the next video from inside its reward handler.
  StandIn standIn;
  auto subject = MakeSubject(standIn.sdk, AdKind::Rewarded);
  RewardBasedVideoAd& video = *subject->video;
  // Runs in the middle of the Update that ends the show. The new load must neither swallow the
  // "closed" still to come nor be answered in that same Update.
  video.OnAdRewarded.Subscribe([&video](const Reward&) { video.LoadAd(AdRequest{}, "next-unit"); });
  standIn.LoadAndShow(*subject);
  standIn.sdk.Update(5.0);
  EXPECT_EQ(subject->events, (EventList{"loaded", "opened", "started", "rewarded coins 1", "closed"}));
  standIn.sdk.Update(0);
  EXPECT_EQ(subject->events.back(), "loaded");
  EXPECT_TRUE(video.IsLoaded());
}

// The handler makes a new request during each answer. If an Update also answered requests made
// while it runs, it would never return here; three Updates must give exactly three failures.
TEST(StandInAdSdk, AHandlerThatReloadsOnEveryFailureGetsOneAnswerPerUpdate) {
  StandIn standIn(QuickConfig(), FillMode::Never);
  auto subject = MakeSubject(standIn.sdk, AdKind::Interstitial);
  InterstitialAd& ad = *subject->interstitial;
  ad.OnAdFailedToLoad.Subscribe([&ad](const std::string&) { ad.LoadAd(AdRequest{}); });
  ad.LoadAd(AdRequest{});
  for (int i = 0; i < 3; ++i) standIn.sdk.Update(0);
  EXPECT_EQ(subject->events.size(), 3u);
}

TEST(StandInAdSdk, OnlyOneFullScreenAdvertIsShownAtATime) {
  StandIn standIn;
  auto interstitial = MakeSubject(standIn.sdk, AdKind::Interstitial);
  auto video = MakeSubject(standIn.sdk, AdKind::Rewarded);
  interstitial->Load();
  video->Load();
  // One Update answers both loads, so the second show is refused because the screen is taken, not
  // for lack of an advert.
  standIn.sdk.Update(0);
  interstitial->interstitial->Show();
  video->video->Show();
  EXPECT_TRUE(standIn.sdk.ShowingInterstitial());
  EXPECT_FALSE(standIn.sdk.ShowingRewardedVideo());
  EXPECT_TRUE(video->video->IsLoaded()) << "the refused show keeps its advert";
}

TEST(StandInAdSdk, BannersShowHideAndDestroyForTheDrawingCode) {
  StandIn standIn;
  auto top = standIn.sdk.CreateBanner("unit", AdSize::Banner(), AdPosition::Top);
  auto custom = standIn.sdk.CreateBanner("unit", AdSize::Custom(300, 100), 10, 20);
  top->LoadAd(AdRequest{});
  standIn.sdk.Update(0);

  // Banners come in creation order and include the one that is not loaded yet, so drawing code has
  // to check Loaded as well as Visible.
  ASSERT_EQ(standIn.sdk.Banners(), (std::vector<const BannerView*>{top.get(), custom.get()}));
  EXPECT_TRUE(top->Visible() && top->Loaded());
  EXPECT_EQ(top->Placement(), (BannerPlacement{AdPosition::Top, 0, 0}));
  EXPECT_FALSE(custom->Loaded());
  // A banner placed by coordinates has no named position, and one with a named position has zero
  // coordinates.
  EXPECT_EQ(custom->Placement(), (BannerPlacement{std::nullopt, 10, 20}));
  EXPECT_EQ(custom->Size(), AdSize::Custom(300, 100));

  top->Hide();
  EXPECT_FALSE(top->Visible());
  top->Show();
  EXPECT_TRUE(top->Visible());

  top->Destroy();
  top->Destroy();
  EXPECT_TRUE(top->Destroyed());
  // Destroy takes the banner off the list although the caller still holds the object.
  EXPECT_EQ(standIn.sdk.Banners(), std::vector<const BannerView*>{custom.get()});
}

// Both adverts have a load half a second from its answer when they go. The event lists belong to
// the Subjects and outlive the adverts, so a late event would still be seen.
TEST(StandInAdSdk, DestroyedOrDroppedAdvertsHearNothingMore) {
  StandIn standIn({}, FillMode::Simulated);  // loads answer after a second
  auto destroyed = MakeSubject(standIn.sdk, AdKind::Banner);
  auto dropped = MakeSubject(standIn.sdk, AdKind::Interstitial);
  destroyed->Load();
  dropped->Load();
  standIn.sdk.Update(0.5);
  destroyed->banner->Destroy();
  // Loading and showing after Destroy must not bring the banner back.
  destroyed->banner->LoadAd(AdRequest{});
  destroyed->banner->Show();
  dropped->interstitial.reset();
  for (int i = 0; i < 5; ++i) standIn.sdk.Update(1.0);
  EXPECT_EQ(destroyed->events, EventList{});
  EXPECT_EQ(dropped->events, EventList{});
  EXPECT_FALSE(destroyed->banner->Visible() && destroyed->banner->Loaded());
  EXPECT_FALSE(standIn.sdk.RaiseEvent("banner_loaded")) << "no banner is left to raise on";
}

TEST(StandInAdSdk, DroppingTheInterstitialOnScreenTakesItOffSilently) {
  StandIn standIn;
  auto subject = MakeSubject(standIn.sdk, AdKind::Interstitial);
  standIn.LoadAndShow(*subject);
  // Delivers the "opened" event first, so the drop falls in the middle of a show.
  standIn.sdk.Update(0);
  subject->interstitial.reset();
  EXPECT_FALSE(standIn.sdk.ShowingInterstitial());
  // Longer than the three seconds of a show: no "closed" may follow for an advert that no longer
  // exists.
  standIn.sdk.Update(10.0);
  EXPECT_EQ(subject->events, (EventList{"loaded", "opened"}));
}

TEST(StandInAdSdk, AHandlerMayDropItsOwnBannerWhileOthersStillHearTheirEvents) {
  StandIn standIn;
  auto first = MakeSubject(standIn.sdk, AdKind::Banner);
  auto second = MakeSubject(standIn.sdk, AdKind::Banner);
  // Destroys the banner while its own OnAdLoaded is being raised, so neither the raise nor the
  // Update may touch it afterwards. Record subscribed earlier, which is why "loaded" is logged
  // before the banner goes.
  first->banner->OnAdLoaded.Subscribe([&first] { first->banner.reset(); });
  first->Load();
  second->Load();
  standIn.sdk.Update(0);
  EXPECT_EQ(first->banner, nullptr);
  EXPECT_EQ(first->events, EventList{"loaded"});
  EXPECT_EQ(second->events, EventList{"loaded"});
}

TEST(StandInAdSdk, AdvertsOutlivingTheSdkIgnoreTheirCalls) {
  std::unique_ptr<BannerView> banner;
  std::unique_ptr<InterstitialAd> interstitial;
  {
    // The SDK dies at the end of this scope while both adverts are still held outside.
    StandIn standIn;
    banner = standIn.sdk.CreateBanner("unit", AdSize::Banner(), AdPosition::Bottom);
    interstitial = standIn.sdk.CreateInterstitial("unit");
  }
  banner->LoadAd(AdRequest{});
  banner->Hide();
  interstitial->LoadAd(AdRequest{});
  interstitial->Show();
  banner->Destroy();
  EXPECT_FALSE(interstitial->IsLoaded());
  // A new banner starts visible, and the Hide above had no SDK left to act on.
  EXPECT_TRUE(banner->Visible()) << "calls after the SDK is gone change nothing";
}

// The event is the line expected in the advert's list; loadedAfter is its state right after the
// raise.
struct RaiseCase {
  const char* name;
  AdKind kind;
  const char* event;
  bool loadedAfter;
};

// Only the loaded events set the loaded state; opened, started or rewarded can be raised on an
// advert with nothing loaded and leave it so.
const RaiseCase kRaiseCases[] = {
    {"banner_loaded", AdKind::Banner, "loaded", true},
    {"banner_failed", AdKind::Banner, "failed: No fill", false},
    {"banner_opened", AdKind::Banner, "opened", false},
    {"banner_closed", AdKind::Banner, "closed", false},
    {"banner_left", AdKind::Banner, "left", false},
    {"interstitial_loaded", AdKind::Interstitial, "loaded", true},
    {"interstitial_failed", AdKind::Interstitial, "failed: No fill", false},
    {"interstitial_opened", AdKind::Interstitial, "opened", false},
    {"interstitial_closed", AdKind::Interstitial, "closed", false},
    {"interstitial_left", AdKind::Interstitial, "left", false},
    {"rewarded_loaded", AdKind::Rewarded, "loaded", true},
    {"rewarded_failed", AdKind::Rewarded, "failed: No fill", false},
    {"rewarded_opened", AdKind::Rewarded, "opened", false},
    {"rewarded_started", AdKind::Rewarded, "started", false},
    {"rewarded", AdKind::Rewarded, "rewarded coins 1", false},
    {"rewarded_closed", AdKind::Rewarded, "closed", false},
    {"rewarded_left", AdKind::Rewarded, "left", false},
};

TEST(StandInAdSdk, RaiseEventRaisesEachNamedEventOnTheLatestAdvertOfItsKind) {
  // The table must have as many rows as the SDK has event names, so a name added there without a
  // row fails here.
  EXPECT_EQ(StandInAdSdk::EventNames().size(), std::size(kRaiseCases));
  for (const RaiseCase& c : kRaiseCases) {
    SCOPED_TRACE(c.name);
    // Manual mode gives no answers of its own, so every event in the lists comes from RaiseEvent.
    StandIn standIn(QuickConfig(), FillMode::Manual);
    auto olderBanner = MakeSubject(standIn.sdk, AdKind::Banner);
    auto banner = MakeSubject(standIn.sdk, AdKind::Banner);
    auto interstitial = MakeSubject(standIn.sdk, AdKind::Interstitial);
    auto video = MakeSubject(standIn.sdk, AdKind::Rewarded);
    for (Subject* subject : {banner.get(), interstitial.get(), video.get()}) subject->Load();

    EXPECT_TRUE(standIn.sdk.RaiseEvent(c.name));
    Subject* target = c.kind == AdKind::Banner ? banner.get() : c.kind == AdKind::Interstitial ? interstitial.get() : video.get();
    EXPECT_EQ(target->events, EventList{c.event});
    EXPECT_EQ(target->Loaded(), c.loadedAfter);
    // Counts events on each advert except the target, starting with the older banner, which must
    // stay silent even when a banner event is raised.
    size_t others = olderBanner->events.size();
    for (Subject* subject : {banner.get(), interstitial.get(), video.get()}) {
      if (subject != target) others += subject->events.size();
    }
    EXPECT_EQ(others, 0u);
    for (int i = 0; i < 5; ++i) standIn.sdk.Update(1.0);
    EXPECT_EQ(target->events.size(), 1u) << "a raised answer ends the pending load";
  }
}

TEST(StandInAdSdk, RaiseEventRefusesUnknownNamesAndMissingAdverts) {
  StandIn standIn;
  EXPECT_FALSE(standIn.sdk.RaiseEvent("banner_exploded"));
  EXPECT_FALSE(standIn.sdk.RaiseEvent(""));
  EXPECT_FALSE(standIn.sdk.RaiseEvent("interstitial_loaded")) << "no interstitial exists";
  auto subject = MakeSubject(standIn.sdk, AdKind::Interstitial);
  // The second argument replaces the default "No fill" message.
  EXPECT_TRUE(standIn.sdk.RaiseEvent("interstitial_failed", "Internal error"));
  EXPECT_EQ(subject->events, EventList{"failed: Internal error"});
}

// Answers are drawn from a seeded generator, so a run can be repeated exactly, while another seed
// gives another series.
TEST(StandInAdSdk, TheSameSeedGivesTheSameAnswers) {
  auto answers = [](std::uint32_t seed) {
    StandInAdSdk::Config config;
    config.fillRate = 0.5;
    config.loadDelay = 0.2;
    config.seed = seed;
    StandIn standIn(config, FillMode::Simulated);
    auto subject = MakeSubject(standIn.sdk, AdKind::Interstitial);
    for (int i = 0; i < 40; ++i) {
      subject->Load();
      // Four frames of 1/15 s make about 0.27 s, past the 0.2 s delay, so each load is answered
      // before the next one could replace it: 40 loads, 40 events.
      for (int frame = 0; frame < 4; ++frame) standIn.sdk.Update(1.0 / 15);
    }
    return subject->events;
  };
  const EventList first = answers(7);
  ASSERT_EQ(first.size(), 40u);
  EXPECT_EQ(answers(7), first);
  EXPECT_NE(answers(8), first);
  const auto filled = std::count(first.begin(), first.end(), "loaded");
  // At a fill rate of 0.5 about 20 of the 40 should fill; 9 to 31 pass, which rules out a rate
  // that is ignored or stuck near one end.
  EXPECT_GT(filled, 8);
  EXPECT_LT(filled, 32);
}

}  // namespace
}  // namespace engine::ads
