// The touch-input package's on-screen controls for walking: a joystick for the walk axes and a
// look area for the look axes. Both sit on UI widgets and read the engine's touches (fingers, or
// the mouse's left button); they write touch axes, so the keyboard, the gamepad and the mouse
// still work beside them and the stronger input wins.
//
// A control takes only a touch that goes down inside its own widget (the look area: and not on a
// button), and keeps it until it ends: a thumb that slides off the stick still walks, and
// one sliding onto the stick from the look area does not. Two fingers walk and look at once.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace engine {
class Input;
struct Touch;
}  // namespace engine

namespace packages {

// The walk stick. The offset of the finger from the widget's centre, in reference pixels of the
// canvas, sets "Horizontal" (right +) and "Vertical" (up +) in -1..1: nothing inside the dead
// zone, then rising evenly to full at maxRadius and staying there beyond it. The knob (a child
// widget) follows the finger up to maxRadius; released, the axes and the knob go back to 0.
class TouchJoystick : public engine::Component {
  ENGINE_COMPONENT(TouchJoystick)

  float maxRadius = 80;   // reference pixels from the centre for a full push
  float deadZone = 0.12f;  // share of maxRadius that does nothing: a resting thumb stands still
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  engine::ObjectRef knob;  // a child widget centred on the stick

  // The axes this stick gives for an offset in reference pixels (y up).
  engine::Vec2 AxesFor(engine::Vec2 offset) const;
  bool Held() const { return held_; }
  engine::Vec2 Axes() const { return axes_; }

  // Every frame while the stick shows: takes a new touch on it, follows the one it holds.
  void Update() override;
  // Hidden (the player got into a vehicle) or going away: the character stops.
  void OnDisable() override;

 private:
  void Follow(const engine::Touch& touch, engine::Input& input);
  void Release(engine::Input* input);

  bool held_ = false;
  std::int64_t touchId_ = 0;
  engine::Vec2 axes_{0, 0};
};

// The look area: a drag on it turns the view, "Mouse X" and "Mouse Y" units per reference
// pixel the finger moved this frame (y up), as the mouse does.
class TouchLook : public engine::Component {
  ENGINE_COMPONENT(TouchLook)

  float axisPerPixel = 0.1f;
  std::string horizontalAxis = "Mouse X";
  std::string verticalAxis = "Mouse Y";

  bool Held() const { return held_; }

  // Every frame while the area shows: the drag since the last frame becomes the look axes.
  void Update() override;
  // Hidden or going away: the view stops turning.
  void OnDisable() override;

 private:
  void Release(engine::Input* input);

  bool held_ = false;
  std::int64_t touchId_ = 0;
  engine::Vec2 last_{0, 0};
};

}  // namespace packages
