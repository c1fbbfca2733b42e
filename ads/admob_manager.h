// AdmobManager: the game's one wrapper around the advertising SDK. It holds at most one banner
// and one interstitial, uses the SDK's shared rewarded video, logs every SDK event and routes a
// reward to the scene controller by the two stored flags "AdForCar" and "AdForFuel".
#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/platform/ad_sdk.h"
#include "engine/scene/component.h"

namespace ads {

// What a watched reward video pays for; the scene controller implements it.
class RewardTarget {
 public:
  virtual ~RewardTarget() = default;
  virtual void RewardForCar() = 0;
  virtual void RewardedFuel() = 0;
};

enum class BannerAdSizes {
  StandardBanner_320x50 = 0,
  LargeBanner_320x100 = 1,
  IABMediumRectangle_300x250 = 2,
  IABBanner_468x60 = 3,
  Leaderboard_728x90 = 4,
  SmartBanner = 5,
};

// The advertising vendor's published test ids, used in test mode; configuration.
struct AdTestIds {
  std::string appId;
  std::string bannerId;
  std::string interstitialId;
  std::string rewardedId;
};

class AdmobManager : public engine::Component {
  ENGINE_COMPONENT(AdmobManager)

  std::string ANDROID_AppId;
  std::string ANDROID_BannerId;
  std::string ANDROID_InterstitialId;
  std::string ANDROID_RewardedId_ForFuel;
  std::string ANDROID_RewardedId_ForCar;
  std::string IOS_AppId, IOS_BannerId, IOS_InterstitialId, IOS_RewardedId;
  BannerAdSizes bannerAdsize = BannerAdSizes::StandardBanner_320x50;
  engine::ads::AdPosition bannerAdPosition = engine::ads::AdPosition::Top;
  bool loadBannerInStart = false;
  bool testAds = false;
  AdTestIds testIds;

  std::unique_ptr<engine::ads::BannerView> bannerView;
  std::unique_ptr<engine::ads::InterstitialAd> interstitial;
  engine::ads::RewardBasedVideoAd* rewardBasedVideo = nullptr;
  std::string adUnitId;

  // Where rewards go (the scene controller); set by the scene assembly.
  RewardTarget* rewardTarget = nullptr;

  // Claims the scene's place (scene.Get<AdmobManager>()); a duplicate is removed with its
  // object. The object's other components exist.
  void Awake() override;
  // Every component of the scene is awake.
  void Start() override;

  void RegisterRewardEvents();
  void RequestBanner();
  void RequestBanner(engine::Vec2 custom_BannerSize, engine::Vec2 custom_BannerPos);
  void RequestBanner(engine::ads::AdSize BannerSize, engine::ads::AdPosition BannerPos, bool Hide);
  void ShowBannerAd();
  void HideBannerAd();
  void DestroyBannerAd();
  void RequestInterstitial(bool showInstantly);
  bool IsInterstitialReady() const;
  void ShowInterstitial();
  void RequestRewardedVideo(std::string videoFor);
  void ShowRewardBasedVideo();

  // SDK events.
  void HandleAdLoaded();
  void HandleAdFailedToLoad(const std::string& message);
  void HandleAdOpened();
  void HandleAdClosed();
  void HandleAdLeftApplication();
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(const std::string& message);
  void HandleInterstitialOpened();
  void HandleInterstitialClosed();
  void HandleInterstitialLeftApplication();
  void HandleRewardBasedVideoLoaded();
  void HandleRewardBasedVideoFailedToLoad(const std::string& message);
  void HandleRewardBasedVideoOpened();
  void HandleRewardBasedVideoStarted();
  void HandleRewardBasedVideoRewarded(const engine::ads::Reward& reward);
  void HandleRewardBasedVideoClosed();
  void HandleRewardBasedVideoLeftApplication();

 private:
  engine::ads::AdSdk* Sdk() const;
  // Makes a freshly created banner the current one, subscribes its events and loads it. The
  // caller destroys the old banner first, so the SDK never holds two at once.
  void AdoptBanner(std::unique_ptr<engine::ads::BannerView> banner);
  // The video whose events already reach this manager: subscribing twice would pay twice.
  engine::ads::RewardBasedVideoAd* rewardEventsSource = nullptr;
};

}  // namespace ads
