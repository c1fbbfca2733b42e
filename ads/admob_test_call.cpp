/*
 * Passes the button operations on to the scene's AdmobManager, which is looked up again at each
 * press instead of being stored, so a press made while there is no manager logs a line and does
 * nothing more. LoadScene is the exception: it needs no manager and just logs.
 */
#include "ads/admob_test_call.h"

#include "ads/admob_manager.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace ads {

AdmobManager* AdmobTestCall::Manager() const {
  AdmobManager* manager = GetScene().Get<AdmobManager>();
  if (!manager) engine::log::Info("AdmobTestCall: no ad manager in the scene");
  return manager;
}

void AdmobTestCall::RequestInterstitial() {
  // Passing false keeps loading apart from showing: the interstitial appears on a later
  // ShowInterstitial press.
  if (AdmobManager* m = Manager()) m->RequestInterstitial(false);
}

void AdmobTestCall::ShowInterstitial() {
  if (AdmobManager* m = Manager(); m && m->IsInterstitialReady()) m->ShowInterstitial();
}

void AdmobTestCall::RequestBanner() {
  // The form without arguments takes size, position and unit id from the manager's own fields.
  if (AdmobManager* m = Manager()) m->RequestBanner();
}

void AdmobTestCall::ShowBannerAd() {
  if (AdmobManager* m = Manager()) m->ShowBannerAd();
}

void AdmobTestCall::HideBannerAd() {
  if (AdmobManager* m = Manager()) m->HideBannerAd();
}

void AdmobTestCall::DestroyBannerAd() {
  if (AdmobManager* m = Manager()) m->DestroyBannerAd();
}

void AdmobTestCall::ShowRewardBasedVideo() {
  // While no video has loaded, a press starts the loading and a later press shows it.
  if (AdmobManager* m = Manager()) m->ShowRewardBasedVideo();
}

// The game is one scene, so there is nothing to switch to; the button says so instead.
void AdmobTestCall::LoadScene() {
  engine::log::Info("AdmobTestCall: scene loading is not available: " + sceneToLoad);
}

ENGINE_REGISTER(AdmobTestCall, c) {
  using T = AdmobTestCall;
  c.Op("RequestInterstitial", &T::RequestInterstitial);
  c.Op("ShowInterstitial", &T::ShowInterstitial);
  c.Op("RequestBanner", &T::RequestBanner);
  c.Op("ShowBannerAd", &T::ShowBannerAd);
  c.Op("HideBannerAd", &T::HideBannerAd);
  c.Op("DestroyBannerAd", &T::DestroyBannerAd);
  c.Op("ShowRewardBasedVideo", &T::ShowRewardBasedVideo);
  c.Op("LoadScene", &T::LoadScene);
}

}  // namespace ads
