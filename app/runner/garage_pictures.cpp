/*
 * Draws every vehicle template it can into its own texture, using one stage and one render target
 * for the whole batch, then hands the non-empty textures to the UI by name.
 */
#include "app/runner/garage_pictures.h"

#include <chrono>

#include "content/vehicle_pictures.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/uidraw/ui_renderer.h"
#include "game/canvas_handler.h"

namespace app {

std::vector<engine::Texture> DrawGaragePictures(const engine::Scene& scene,
                                                engine::Renderer& renderer) {
  std::vector<engine::Texture> pictures;
  const game::canvas_handler* h = scene.FindFirst<game::canvas_handler>(true);
  if (!h || !renderer.Ready()) return pictures;
  content::VehiclePictureStage stage;
  const engine::PictureTarget target(content::kVehiclePictureWidth, content::kVehiclePictureHeight);
  // Sized before drawing so that index and vehicle number stay equal. With three templates and the
  // second null, slots 0 and 2 are drawn and slot 1 keeps its default empty texture.
  pictures.resize(h->Player_to_creat.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const engine::Template* vehicle = h->Player_to_creat[i];
    if (!vehicle) continue;
    const content::VehiclePictureShot shot = stage.Show(*vehicle);
    pictures[i] =
        target.Render(renderer, shot.objects, shot.view, content::VehicleSpriteName(int(i)));
  }
  return pictures;
}

int RenderGaragePictures(const engine::Scene& scene, engine::Renderer& renderer,
                         engine::ui::UiRenderer& ui) {
  const auto start = std::chrono::steady_clock::now();
  int made = 0;
  // Without a controller or a ready renderer the list is empty, so the loop does nothing and the
  // log line reports 0 pictures.
  for (const engine::Texture& picture : DrawGaragePictures(scene, renderer)) {
    if (picture.width == 0) continue;
    ui.SetSpritePicture(picture.name, picture);
    ++made;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  engine::log::Info("garage: " + std::to_string(made) + " vehicle pictures drawn in " +
                    engine::FormatFixed(ms, 1) + " ms");
  return made;
}

}  // namespace app
