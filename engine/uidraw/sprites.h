// The UI's named sprites, drawn from simple shapes instead of pictures. The engine's own icons
// ("car", "bike", "walker", "star", "heart", "tick", "joystick", "target") take the image's colour
// as their tint; the "lock" overlay shades its rectangle with it. The game adds its own drawings
// by name (its vehicles, its backdrops), which bring their own colours and use the image's as
// their background.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

class Painter;

// Draws a sprite into its rectangle: `tint` is the image's colour, `radius` rounds the
// background of a drawing that has one.
using SpriteDrawing =
    std::function<void(Painter& painter, const ScreenRect& rect, Color tint, float radius)>;

class SpriteBook {
 public:
  // From now on `name` draws this way, in place of any drawing of that name (an engine icon
  // too); an empty drawing takes an added one away.
  void Add(std::string name, SpriteDrawing draw);
  bool Knows(std::string_view name) const;
  // False when there is no sprite of that name (the caller draws a flat colour instead).
  bool Draw(Painter& painter, std::string_view name, const ScreenRect& rect, Color tint,
            float radius) const;

 private:
  std::map<std::string, SpriteDrawing, std::less<>> added_;
};

}  // namespace engine::ui
