// The drawings that are not widgets of the scene: the advert stand-in's banners and full-screen
// adverts, and the statistics text. Internal to the UI renderer.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/layout.h"

namespace engine::ui {

class Painter;
struct Fonts;
class SpriteBook;
struct AdOverlay;
struct HouseAdverts;

void DrawAdverts(Painter& painter, Fonts& fonts, const SpriteBook& sprites,
                 const HouseAdverts& words, const AdOverlay& overlay, Vec2 screenSize);
void DrawStats(Painter& painter, Fonts& fonts, const std::vector<std::string>& lines,
               Vec2 screenSize);
// Where DrawStats puts its box.
ScreenRect StatsBox(Fonts& fonts, const std::vector<std::string>& lines, Vec2 screenSize);

}  // namespace engine::ui
