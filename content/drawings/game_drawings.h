// The game's own drawings for the desktop UI renderer: the garage vehicles' side views
// ("vehicle_0".."vehicle_11"), the "skyline" backdrop, and what the advert stand-in's house
// adverts say and show. The desktop front end adds them once its UI renderer is built.
#pragma once

namespace engine::ui {
class SpriteBook;
class UiRenderer;
}  // namespace engine::ui

namespace content {

void AddGameDrawings(engine::ui::UiRenderer& ui);

void AddVehicleSprites(engine::ui::SpriteBook& sprites);
void AddSkyline(engine::ui::SpriteBook& sprites);

}  // namespace content
