// Screen-space layout of the UI: where each widget is drawn, and which one a pointer hits.
// The UI scales with the window height: one reference pixel of the canvas is
// screenHeight / canvas.referenceSize.y screen pixels, so a 1280 x 720 layout stays legible
// from 720p to 4K. Screen pixels have their origin at the top left, y down; a UiRect's anchored
// position is in reference pixels with y up, from its anchor to its pivot.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace engine::ui {

class Button;

struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;  // top-left corner and size, screen pixels
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

struct LaidOutWidget {
  GameObject* object;
  ScreenRect rect;
  float scale;  // screen pixels per reference pixel
};

// Every showing UI object under a Canvas, in draw order (hierarchy order: later is on top).
std::vector<LaidOutWidget> LayOut(const Scene& scene, Vec2 screenSize);

// The rectangle of one object, or false when it is not a showing UI object (or is left out as
// touch-only).
bool RectOf(const GameObject& object, Vec2 screenSize, ScreenRect* out);

// The topmost usable button whose rectangle holds the point, or null. Graphics marked as
// raycast targets above a button block it (a panel's backdrop blocks what lies under it).
// A button inside a raycast-target graphic (a caption, an icon) is reached through it.
// Buttons that are not usable are skipped, but their own graphic still blocks.
Button* ButtonAt(const Scene& scene, Vec2 screenSize, Vec2 point);
// The same over widgets already laid out (LayOut's result), for callers that also draw them.
Button* ButtonAt(const std::vector<LaidOutWidget>& widgets, Vec2 point);

}  // namespace engine::ui
