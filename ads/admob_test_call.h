// AdmobTestCall: a bench component for trying the ad manager by hand. Its operations are meant
// for buttons and act on the scene's AdmobManager; the game's own screens never use it.
#pragma once

#include <string>

#include "engine/scene/component.h"

namespace ads {

class AdmobManager;

class AdmobTestCall : public engine::Component {
  ENGINE_COMPONENT(AdmobTestCall)

  // The scene a "load scene" button would open.
  std::string sceneToLoad;

  void RequestInterstitial();
  // Shows the interstitial only once it has loaded.
  void ShowInterstitial();
  void RequestBanner();
  void ShowBannerAd();
  void HideBannerAd();
  void DestroyBannerAd();
  void ShowRewardBasedVideo();
  void LoadScene();

 private:
  // The manager, or null with a log line when there is none.
  AdmobManager* Manager() const;
};

}  // namespace ads
