// IAS_Handler: one cross-promotion banner view. It sits on a banner widget (a RawImage with a
// Button) and shows banner `bannerID` of the main or the backscreen set of IAS_Manager, reloads
// it whenever the manager has produced a fresher set, and opens the banner's store link on tap.
// The widget is transparent until its set is ready.
#pragma once

#include "engine/scene/component.h"
#include "engine/ui/widgets.h"

namespace ads {

class IAS_Handler : public engine::Component {
  ENGINE_COMPONENT(IAS_Handler)

  int bannerID = 1;  // 1-based, within its set
  bool backscreen_ad = false;
  bool textureSet = false;
  double LastUpdated = 0;  // game time of the last reload request
  engine::Ref<engine::ui::RawImage> TextureIas;

  // The widget's RawImage exists; the manager may not be awake yet.
  void Awake() override;
  // Every component is awake, the scene's IAS_Manager included.
  void Start() override;
  void Update() override;

  void LoadTexture();
  // The banner button's click.
  void FncBtnPress();

 private:
  bool SetReady() const;
};

}  // namespace ads
