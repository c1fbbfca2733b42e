/*
 * Turns advert operations into lines in the SDK's log and starts no real load. Banners and
 * interstitials enter themselves in the SDK's vectors when constructed and leave when destroyed,
 * while the caller owns them through unique_ptr. The back pointer sdk_ ties the two sides: adverts
 * record through it, and the SDK's destructor nulls it in those that outlive it.
 */
#include "engine/platform/ad_sdk_fake.h"

#include <algorithm>
#include <utility>

namespace engine::ads {

FakeBanner::FakeBanner(FakeAdSdk& sdk, std::string adUnitId, AdSize size, BannerPlacement placement)
    : BannerView(std::move(adUnitId), size, placement), sdk_(&sdk) {
  sdk.banners_.push_back(this);
}

FakeBanner::~FakeBanner() {
  // Leaving the list keeps LastBanner from returning a freed banner. A null sdk_ means the list
  // itself is gone.
  if (sdk_) std::erase(sdk_->banners_, this);
}

void FakeBanner::LoadAd(const AdRequest&) {
  if (sdk_) sdk_->Record("Banner.LoadAd");
}

void FakeBanner::Show() {
  if (sdk_) sdk_->Record("Banner.Show");
  // After Destroy the call is still recorded, but visibility stays as it was.
  if (!Destroyed()) SetVisible(true);
}

void FakeBanner::Hide() {
  if (sdk_) sdk_->Record("Banner.Hide");
  if (!Destroyed()) SetVisible(false);
}

void FakeBanner::Destroy() {
  if (sdk_) sdk_->Record("Banner.Destroy");
  MarkDestroyed();
}

FakeInterstitial::FakeInterstitial(FakeAdSdk& sdk, std::string adUnitId)
    : InterstitialAd(std::move(adUnitId)), sdk_(&sdk) {
  sdk.interstitials_.push_back(this);
}

FakeInterstitial::~FakeInterstitial() {
  if (sdk_) std::erase(sdk_->interstitials_, this);
}

void FakeInterstitial::LoadAd(const AdRequest&) {
  if (sdk_) sdk_->Record("Interstitial.LoadAd");
}

void FakeInterstitial::Show() {
  if (sdk_) sdk_->Record("Interstitial.Show");
}

void FakeInterstitial::Destroy() {
  if (sdk_) sdk_->Record("Interstitial.Destroy");
  MarkDestroyed();
}

void FakeRewardedVideo::LoadAd(const AdRequest&, std::string adUnitId) {
  // The line is built before the id is moved away below. No null check is needed: the video is a
  // member of the SDK and dies with it.
  sdk_->Record("RewardedVideo.LoadAd(" + adUnitId + ")");
  SetAdUnitId(std::move(adUnitId));
}

void FakeRewardedVideo::Show() { sdk_->Record("RewardedVideo.Show"); }

FakeAdSdk::FakeAdSdk() : video_(*this) {}

FakeAdSdk::~FakeAdSdk() {
  // The lists hold just the adverts still alive, so no freed pointer is touched here.
  for (FakeBanner* banner : banners_) banner->sdk_ = nullptr;
  for (FakeInterstitial* interstitial : interstitials_) interstitial->sdk_ = nullptr;
}

void FakeAdSdk::Initialize(std::string appId) {
  Record("Initialize(" + appId + ")");
  appId_ = std::move(appId);
}

std::unique_ptr<BannerView> FakeAdSdk::CreateBanner(std::string adUnitId, AdSize size, AdPosition position) {
  Record("CreateBanner(" + adUnitId + ", " + ToString(size) + ", " + std::string(ToString(position)) + ")");
  return std::make_unique<FakeBanner>(*this, std::move(adUnitId), size, BannerPlacement{position, 0, 0});
}

std::unique_ptr<BannerView> FakeAdSdk::CreateBanner(std::string adUnitId, AdSize size, int x, int y) {
  Record("CreateBanner(" + adUnitId + ", " + ToString(size) + ", " + std::to_string(x) + ", " + std::to_string(y) +
         ")");
  // With no named position, x and y carry the placement.
  return std::make_unique<FakeBanner>(*this, std::move(adUnitId), size, BannerPlacement{std::nullopt, x, y});
}

std::unique_ptr<InterstitialAd> FakeAdSdk::CreateInterstitial(std::string adUnitId) {
  Record("CreateInterstitial(" + adUnitId + ")");
  return std::make_unique<FakeInterstitial>(*this, std::move(adUnitId));
}

}  // namespace engine::ads
