// A recording advertising SDK for tests. Every operation on the SDK and its adverts is written
// to Calls() as a readable line, in order:
//   Initialize(<app id>)
//   CreateBanner(<unit>, <size>, <position>)      e.g. CreateBanner(u, MediumRectangle, Center)
//   CreateBanner(<unit>, <size>, <x>, <y>)        e.g. CreateBanner(u, Custom 300x100, 10, 20)
//   Banner.LoadAd  Banner.Show  Banner.Hide  Banner.Destroy
//   CreateInterstitial(<unit>)
//   Interstitial.LoadAd  Interstitial.Show  Interstitial.Destroy
//   RewardedVideo.LoadAd(<unit>)  RewardedVideo.Show
// Queries (IsLoaded, RewardBasedVideo) and Update are not recorded. Calls on a destroyed advert
// are still recorded, so a test sees a second Destroy.
//
// The fake never raises anything by itself: a test raises events on LastBanner(),
// LastInterstitial() or Video() and sets what IsLoaded answers with SetLoaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/ad_sdk.h"

namespace engine::ads {

class FakeAdSdk;

class FakeBanner final : public BannerView {
 public:
  FakeBanner(FakeAdSdk& sdk, std::string adUnitId, AdSize size, BannerPlacement placement);
  ~FakeBanner() override;

  void LoadAd(const AdRequest& request) override;
  void Show() override;
  void Hide() override;
  void Destroy() override;

  using BannerView::SetLoaded;

 private:
  friend FakeAdSdk;
  FakeAdSdk* sdk_;
};

class FakeInterstitial final : public InterstitialAd {
 public:
  FakeInterstitial(FakeAdSdk& sdk, std::string adUnitId);
  ~FakeInterstitial() override;

  void LoadAd(const AdRequest& request) override;
  bool IsLoaded() const override { return loaded_; }
  void Show() override;
  void Destroy() override;

  void SetLoaded(bool loaded) { loaded_ = loaded; }

 private:
  friend FakeAdSdk;
  FakeAdSdk* sdk_;
  bool loaded_ = false;
};

class FakeRewardedVideo final : public RewardBasedVideoAd {
 public:
  explicit FakeRewardedVideo(FakeAdSdk& sdk) : sdk_(&sdk) {}

  void LoadAd(const AdRequest& request, std::string adUnitId) override;
  bool IsLoaded() const override { return loaded_; }
  void Show() override;

  void SetLoaded(bool loaded) { loaded_ = loaded; }

 private:
  FakeAdSdk* sdk_;
  bool loaded_ = false;
};

class FakeAdSdk final : public AdSdk {
 public:
  FakeAdSdk();
  // Adverts the test still holds stop recording.
  ~FakeAdSdk() override;
  FakeAdSdk(const FakeAdSdk&) = delete;
  FakeAdSdk& operator=(const FakeAdSdk&) = delete;

  void Initialize(std::string appId) override;
  std::unique_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, AdPosition position) override;
  std::unique_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, int x, int y) override;
  std::unique_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId) override;
  RewardBasedVideoAd& RewardBasedVideo() override { return video_; }
  void Update(double) override {}

  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  const std::string& AppId() const { return appId_; }

  // The newest banner or interstitial the caller still owns (destroyed or not); null when none.
  FakeBanner* LastBanner() const { return banners_.empty() ? nullptr : banners_.back(); }
  FakeInterstitial* LastInterstitial() const { return interstitials_.empty() ? nullptr : interstitials_.back(); }
  FakeRewardedVideo& Video() { return video_; }

 private:
  friend FakeBanner;
  friend FakeInterstitial;
  friend FakeRewardedVideo;

  void Record(std::string call) { calls_.push_back(std::move(call)); }

  std::vector<std::string> calls_;
  std::string appId_;
  std::vector<FakeBanner*> banners_;
  std::vector<FakeInterstitial*> interstitials_;
  FakeRewardedVideo video_;
};

}  // namespace engine::ads
