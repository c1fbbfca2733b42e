#include "ads/admob_manager.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"

namespace ads {

using engine::ads::AdPosition;
using engine::ads::AdRequest;
using engine::ads::AdSize;

namespace {

// The SDK size each configured banner size selects; none for a size the SDK has no constant
// for (and for any value outside the enumeration, which only bad configuration produces).
std::optional<AdSize> SdkSizeFor(BannerAdSizes size) {
  switch (size) {
    case BannerAdSizes::StandardBanner_320x50: return AdSize::Banner();
    case BannerAdSizes::IABMediumRectangle_300x250: return AdSize::MediumRectangle();
    case BannerAdSizes::IABBanner_468x60: return AdSize::IABBanner();
    case BannerAdSizes::Leaderboard_728x90: return AdSize::Leaderboard();
    case BannerAdSizes::SmartBanner: return AdSize::SmartBanner();
    case BannerAdSizes::LargeBanner_320x100: break;
  }
  return std::nullopt;
}

// Toward zero, like the SDK's whole-number units expect. A float outside int's range (or NaN)
// has no defined conversion, so it is pinned to the nearest end (NaN to 0) instead.
int WholeUnits(float value) {
  if (std::isnan(value)) return 0;
  constexpr float kTwoTo31 = 2147483648.0f;
  if (value >= kTwoTo31) return std::numeric_limits<int>::max();
  if (value <= -kTwoTo31) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// SDK events outlive a manager (the rewarded video belongs to the SDK), so each handler holds
// a weak handle and does nothing once the manager is gone.
template <class... Args>
void Connect(engine::ads::AdEvent<Args...>& event, engine::Ref<AdmobManager> self,
             void (AdmobManager::*handler)(Args...)) {
  event.Subscribe([self, handler](Args... args) {
    if (AdmobManager* manager = self.Get()) (manager->*handler)(args...);
  });
}

}  // namespace

// The object's other components exist; other managers may be awake already. Surviving scene
// loads is a no-op: the game has one scene for the whole run, and the manager is that scene's.
void AdmobManager::Awake() { GetScene().Claim(*this); }

// Every component of the scene is awake.
void AdmobManager::Start() {
  engine::ads::AdSdk* sdk = Sdk();
  if (!sdk) return;
  sdk->Initialize(testAds ? testIds.appId : ANDROID_AppId);
  rewardBasedVideo = &sdk->RewardBasedVideo();
  RegisterRewardEvents();
  if (loadBannerInStart) RequestBanner();
  RequestRewardedVideo("Car");
  RequestRewardedVideo("Fuel");
}

engine::ads::AdSdk* AdmobManager::Sdk() const {
  engine::ads::AdSdk* sdk = GetServices().ads;
  if (!sdk) engine::log::Error("AdmobManager: no advertising SDK service");
  return sdk;
}

void AdmobManager::RegisterRewardEvents() {
  if (!rewardBasedVideo) {
    engine::log::Error("AdmobManager: no rewarded video to subscribe to");
    return;
  }
  if (rewardEventsSource == rewardBasedVideo) return;
  rewardEventsSource = rewardBasedVideo;
  engine::Ref<AdmobManager> self(this);
  engine::ads::RewardBasedVideoAd& video = *rewardBasedVideo;
  Connect(video.OnAdLoaded, self, &AdmobManager::HandleRewardBasedVideoLoaded);
  Connect(video.OnAdFailedToLoad, self, &AdmobManager::HandleRewardBasedVideoFailedToLoad);
  Connect(video.OnAdOpening, self, &AdmobManager::HandleRewardBasedVideoOpened);
  Connect(video.OnAdStarted, self, &AdmobManager::HandleRewardBasedVideoStarted);
  Connect(video.OnAdRewarded, self, &AdmobManager::HandleRewardBasedVideoRewarded);
  Connect(video.OnAdClosed, self, &AdmobManager::HandleRewardBasedVideoClosed);
  Connect(video.OnAdLeavingApplication, self, &AdmobManager::HandleRewardBasedVideoLeftApplication);
}

// ---------------------------------------------------------------- banners

void AdmobManager::AdoptBanner(std::unique_ptr<engine::ads::BannerView> banner) {
  bannerView = std::move(banner);
  engine::Ref<AdmobManager> self(this);
  Connect(bannerView->OnAdLoaded, self, &AdmobManager::HandleAdLoaded);
  Connect(bannerView->OnAdFailedToLoad, self, &AdmobManager::HandleAdFailedToLoad);
  Connect(bannerView->OnAdOpening, self, &AdmobManager::HandleAdOpened);
  Connect(bannerView->OnAdClosed, self, &AdmobManager::HandleAdClosed);
  Connect(bannerView->OnAdLeavingApplication, self, &AdmobManager::HandleAdLeftApplication);
  bannerView->LoadAd(AdRequest{});
}

// Every form destroys the current banner before creating the next (Destroy is idempotent, so
// one already destroyed by DestroyBannerAd is safe to destroy again).
void AdmobManager::RequestBanner() {
  const std::optional<AdSize> size = SdkSizeFor(bannerAdsize);
  if (!size) {
    // The destroyed banner stays in the field, as after DestroyBannerAd.
    DestroyBannerAd();
    engine::log::Info("AdmobManager: banner size " + std::to_string(static_cast<int>(bannerAdsize)) +
                      " has no SDK size; no banner requested");
    return;
  }
  engine::ads::AdSdk* sdk = Sdk();
  if (!sdk) return;
  DestroyBannerAd();
  AdoptBanner(sdk->CreateBanner(testAds ? testIds.bannerId : ANDROID_BannerId, *size, bannerAdPosition));
}

void AdmobManager::RequestBanner(engine::Vec2 custom_BannerSize, engine::Vec2 custom_BannerPos) {
  engine::ads::AdSdk* sdk = Sdk();
  if (!sdk) return;
  DestroyBannerAd();
  // Unlike the other two forms, this one keeps the authored unit in test mode too.
  const AdSize size = AdSize::Custom(WholeUnits(custom_BannerSize.x), WholeUnits(custom_BannerSize.y));
  AdoptBanner(sdk->CreateBanner(ANDROID_BannerId, size, WholeUnits(custom_BannerPos.x),
                                WholeUnits(custom_BannerPos.y)));
}

void AdmobManager::RequestBanner(AdSize BannerSize, AdPosition BannerPos, bool Hide) {
  engine::ads::AdSdk* sdk = Sdk();
  if (!sdk) return;
  DestroyBannerAd();
  AdoptBanner(sdk->CreateBanner(testAds ? testIds.bannerId : ANDROID_BannerId, BannerSize, BannerPos));
  // Hidden right after the load starts, so it is never drawn until ShowBannerAd.
  if (Hide) HideBannerAd();
}

// The three below act on the last requested banner; before any request there is none.
void AdmobManager::ShowBannerAd() {
  if (bannerView) bannerView->Show();
}

void AdmobManager::HideBannerAd() {
  if (bannerView) bannerView->Hide();
}

void AdmobManager::DestroyBannerAd() {
  if (bannerView) bannerView->Destroy();
}

// ---------------------------------------------------------------- interstitial

void AdmobManager::RequestInterstitial(bool showInstantly) {
  engine::ads::AdSdk* sdk = Sdk();
  if (!sdk) return;
  if (interstitial) interstitial->Destroy();
  interstitial = sdk->CreateInterstitial(testAds ? testIds.interstitialId : ANDROID_InterstitialId);
  engine::Ref<AdmobManager> self(this);
  Connect(interstitial->OnAdLoaded, self, &AdmobManager::HandleInterstitialLoaded);
  Connect(interstitial->OnAdFailedToLoad, self, &AdmobManager::HandleInterstitialFailedToLoad);
  Connect(interstitial->OnAdOpening, self, &AdmobManager::HandleInterstitialOpened);
  Connect(interstitial->OnAdClosed, self, &AdmobManager::HandleInterstitialClosed);
  Connect(interstitial->OnAdLeavingApplication, self, &AdmobManager::HandleInterstitialLeftApplication);
  interstitial->LoadAd(AdRequest{});
  // Only an SDK that answers the load at once has anything to show here; Show is a no-op else.
  if (showInstantly) interstitial->Show();
}

bool AdmobManager::IsInterstitialReady() const { return interstitial && interstitial->IsLoaded(); }

void AdmobManager::ShowInterstitial() {
  if (IsInterstitialReady()) interstitial->Show();
}

// ---------------------------------------------------------------- rewarded video

void AdmobManager::RequestRewardedVideo(std::string videoFor) {
  if (videoFor == "Car") {
    adUnitId = ANDROID_RewardedId_ForCar;
  } else if (videoFor == "Fuel") {
    adUnitId = ANDROID_RewardedId_ForFuel;
  }
  if (testAds) adUnitId = testIds.rewardedId;
  if (!rewardBasedVideo) {
    engine::log::Error("AdmobManager: rewarded video requested before the SDK started");
    return;
  }
  rewardBasedVideo->LoadAd(AdRequest{}, adUnitId);
}

void AdmobManager::ShowRewardBasedVideo() {
  if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) {
    rewardBasedVideo->Show();
    return;
  }
  // The shared video keeps only the latest request, so "Fuel" is the one left loading.
  RequestRewardedVideo("Car");
  RequestRewardedVideo("Fuel");
}

void AdmobManager::HandleRewardBasedVideoRewarded(const engine::ads::Reward&) {
  // The controller set the flag of what it asked for; it clears them itself.
  const engine::SettingsStore* settings = GetServices().settings;
  const int forCar = settings ? settings->GetInt("AdForCar", 0) : 0;
  const int forFuel = settings ? settings->GetInt("AdForFuel", 0) : 0;
  if (!rewardTarget) return;
  if (forCar == 1) {
    rewardTarget->RewardForCar();
  } else if (forFuel == 1) {
    rewardTarget->RewardedFuel();
  }
}

// ---------------------------------------------------------------- event lines

void AdmobManager::HandleAdLoaded() { engine::log::Info("HandleAdLoaded event received"); }
void AdmobManager::HandleAdFailedToLoad(const std::string& message) {
  engine::log::Info("HandleFailedToReceiveAd event received with message: " + message);
}
void AdmobManager::HandleAdOpened() { engine::log::Info("HandleAdOpened event received"); }
void AdmobManager::HandleAdClosed() { engine::log::Info("HandleAdClosed event received"); }
void AdmobManager::HandleAdLeftApplication() { engine::log::Info("HandleAdLeftApplication event received"); }

void AdmobManager::HandleInterstitialLoaded() { engine::log::Info("HandleInterstitialLoaded event received"); }
void AdmobManager::HandleInterstitialFailedToLoad(const std::string& message) {
  engine::log::Info("HandleInterstitialFailedToLoad event received with message: " + message);
}
void AdmobManager::HandleInterstitialOpened() { engine::log::Info("HandleInterstitialOpened event received"); }
void AdmobManager::HandleInterstitialClosed() { engine::log::Info("HandleInterstitialClosed event received"); }
void AdmobManager::HandleInterstitialLeftApplication() {
  engine::log::Info("HandleInterstitialLeftApplication event received");
}

void AdmobManager::HandleRewardBasedVideoLoaded() {
  engine::log::Info("HandleRewardBasedVideoLoaded event received");
}
void AdmobManager::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
  engine::log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}
void AdmobManager::HandleRewardBasedVideoOpened() {
  engine::log::Info("HandleRewardBasedVideoOpened event received");
}
void AdmobManager::HandleRewardBasedVideoStarted() {
  engine::log::Info("HandleRewardBasedVideoStarted event received");
}
void AdmobManager::HandleRewardBasedVideoClosed() {
  engine::log::Info("HandleRewardBasedVideoClosed event received");
}
void AdmobManager::HandleRewardBasedVideoLeftApplication() {
  engine::log::Info("HandleRewardBasedVideoLeftApplication event received");
}

// The forms taking an SDK size, a 2D vector or a reward record have no by-name argument kind,
// so only the configured-banner form of RequestBanner and the event handlers without a reward
// are reachable by name.
ENGINE_REGISTER(AdmobManager, c) {
  using M = AdmobManager;
  c.Op("RegisterRewardEvents", &M::RegisterRewardEvents);
  c.Op("RequestBanner", static_cast<void (M::*)()>(&M::RequestBanner));
  c.Op("ShowBannerAd", &M::ShowBannerAd);
  c.Op("HideBannerAd", &M::HideBannerAd);
  c.Op("DestroyBannerAd", &M::DestroyBannerAd);
  c.Op("RequestInterstitial", &M::RequestInterstitial);
  c.Op("IsInterstitialReady", &M::IsInterstitialReady);
  c.Op("ShowInterstitial", &M::ShowInterstitial);
  c.Op("RequestRewardedVideo", &M::RequestRewardedVideo);
  c.Op("ShowRewardBasedVideo", &M::ShowRewardBasedVideo);
  c.Op("HandleAdLoaded", &M::HandleAdLoaded);
  c.Op("HandleAdFailedToLoad", &M::HandleAdFailedToLoad);
  c.Op("HandleAdOpened", &M::HandleAdOpened);
  c.Op("HandleAdClosed", &M::HandleAdClosed);
  c.Op("HandleAdLeftApplication", &M::HandleAdLeftApplication);
  c.Op("HandleInterstitialLoaded", &M::HandleInterstitialLoaded);
  c.Op("HandleInterstitialFailedToLoad", &M::HandleInterstitialFailedToLoad);
  c.Op("HandleInterstitialOpened", &M::HandleInterstitialOpened);
  c.Op("HandleInterstitialClosed", &M::HandleInterstitialClosed);
  c.Op("HandleInterstitialLeftApplication", &M::HandleInterstitialLeftApplication);
  c.Op("HandleRewardBasedVideoLoaded", &M::HandleRewardBasedVideoLoaded);
  c.Op("HandleRewardBasedVideoFailedToLoad", &M::HandleRewardBasedVideoFailedToLoad);
  c.Op("HandleRewardBasedVideoOpened", &M::HandleRewardBasedVideoOpened);
  c.Op("HandleRewardBasedVideoStarted", &M::HandleRewardBasedVideoStarted);
  c.Op("HandleRewardBasedVideoClosed", &M::HandleRewardBasedVideoClosed);
  c.Op("HandleRewardBasedVideoLeftApplication", &M::HandleRewardBasedVideoLeftApplication);
}

}  // namespace ads
