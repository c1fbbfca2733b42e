// Draws the UI of a scene in screen space over whatever is already in the framebuffer: the
// widgets laid out by engine/ui/layout.h, the advert stand-in's overlay and the statistics text.
// Needs a current OpenGL 3.3 core context from Init to destruction.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/layout.h"

namespace engine {
class Scene;
struct Texture;
}

namespace engine::ui {

struct AdOverlay;
struct HouseAdverts;
class SpriteBook;

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Builds the shaders and loads DejaVuSans.ttf and DejaVuSans-Bold.ttf from the folder. False
  // (logged) when the GL side cannot be built or a font is missing; drawing then does what it
  // still can (nothing without shaders, shapes without text).
  bool Init(const std::filesystem::path& fontFolder);

  // The showing UI in draw order, alpha blended. screenSize is the drawable's size in pixels;
  // pointer is the mouse in the same pixels (top left origin; off screen when there is none),
  // pointerDown whether its button is held: they give the hover and pressed looks.
  void Draw(const Scene& scene, Vec2 screenSize, Vec2 pointer, bool pointerDown);

  // From now on the sprite of this name draws the picture (straight RGBA, rows top to bottom)
  // instead of its shapes: over the sprite's backdrop, as large as fits with its aspect kept.
  // The picture is uploaded here; an empty one gives the shapes back.
  void SetSpritePicture(const std::string& sprite, const Texture& picture);

  // The drawings sprites are drawn with: the engine's icons and what the game adds at start.
  SpriteBook& Sprites();

  // What the advert stand-in's own adverts say and show (see ad_overlay.h); nothing until set.
  void SetHouseAdverts(HouseAdverts words);

  // The advert stand-in's state, drawn on top of the UI (see ad_overlay.h).
  void DrawAdOverlay(const AdOverlay& overlay, Vec2 screenSize);

  // A few lines of small text on the left edge, clear of the HUD (the F3 statistics).
  void DrawStatsOverlay(const std::vector<std::string>& lines, Vec2 screenSize);
  // Where DrawStatsOverlay draws those lines, in screen pixels.
  ScreenRect StatsOverlayRect(const std::vector<std::string>& lines, Vec2 screenSize);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::ui
