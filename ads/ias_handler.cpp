/*
 * Polls IAS_Manager for one banner and puts its texture on the widget once the set is ready.
 * Update retries LoadTexture while textureSet is false, then compares LastUpdated with the
 * manager's time stamp and clears textureSet when the set is at least as new. The old picture
 * stays up until its replacement arrives, since nothing blanks the widget in between.
 */
#include "ads/ias_handler.h"

#include "ads/ias_manager.h"
#include "engine/core/log.h"
#include "engine/core/texture.h"
#include "engine/platform/app_services.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

namespace ads {

void IAS_Handler::Awake() {
  TextureIas = engine::Ref<engine::ui::RawImage>(Object().GetComponent<engine::ui::RawImage>());
  // Alpha 0 hides the empty widget; LoadTexture restores alpha 1 together with the picture.
  if (!textureSet && TextureIas) TextureIas->color = {1, 1, 1, 0};
}

void IAS_Handler::Start() {
  if (!textureSet) LoadTexture();
}

void IAS_Handler::Update() {
  if (!textureSet) LoadTexture();
  IAS_Manager* manager = GetScene().Get<IAS_Manager>();
  if (!manager) return;
  const double setTime = backscreen_ad ? manager->BackscreenLastUpdated() : manager->MainLastUpdated();
  // Both times start at 0, so every view reloads once at start and after each fresh set.
  if (LastUpdated <= setTime) {
    // Taking the current time moves LastUpdated past the stamp; copying setTime would keep the <=
    // test true on every frame.
    LastUpdated = GetTime().time;
    textureSet = false;
  }
}

bool IAS_Handler::SetReady() const {
  const IAS_Manager* manager = GetScene().Get<IAS_Manager>();
  if (!manager) return false;
  return backscreen_ad ? manager->Backscreen_IASReady() : manager->Main_IASReady();
}

void IAS_Handler::LoadTexture() {
  IAS_Manager* manager = SetReady() ? GetScene().Get<IAS_Manager>() : nullptr;
  if (!manager) return;
  TexturePtr texture = manager->GetAdTexture(bannerID, backscreen_ad);
  // textureSet stays false on this path, so Update asks again next frame.
  if (!texture || !TextureIas) return;
  TextureIas->texture = std::move(texture);
  textureSet = true;
  TextureIas->color = {1, 1, 1, 1};
}

void IAS_Handler::FncBtnPress() {
  engine::log::Info(Object().Name() + ": I am clicked.");
  IAS_Manager* manager = SetReady() ? GetScene().Get<IAS_Manager>() : nullptr;
  if (!manager) return;
  const std::string link = manager->GetAdURL(bannerID, backscreen_ad);
  // An index outside the set gives an empty link.
  if (link.empty()) return;
  // The opener allows only http, https and market links, whatever the feed says.
  if (engine::AppServices* app = GetServices().app) app->OpenURL(link);
}

ENGINE_REGISTER(IAS_Handler, c) {
  c.Op("LoadTexture", &IAS_Handler::LoadTexture);
  c.Op("FncBtnPress", &IAS_Handler::FncBtnPress);
}

}  // namespace ads
