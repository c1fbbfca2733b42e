/*
 * Turns engine touches into axis values for two UI controls. Each control remembers its finger by
 * touch id and looks it up again on every Update; while it holds none, it claims a fresh touch
 * inside its widget, and the claim keeps two controls from following one finger. The joystick
 * writes how far the finger is from the centre, the look area how far it moved since the last
 * frame. Both divide screen pixels by the canvas scale first, so the axes do not depend on the
 * resolution.
 */
#include "packages/touch_input.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace packages {

ENGINE_REGISTER(TouchJoystick, c) {}
ENGINE_REGISTER(TouchLook, c) {}

namespace {

// Screen pixels per reference pixel of the canvas the widget is on (the UI scales with the
// screen height, see engine/ui/layout.h).
float PixelsPerReferencePixel(const engine::GameObject& widget, engine::Vec2 screen) {
  // The nearest canvas going up from the widget decides: a 1440 pixel high screen on a canvas with
  // reference height 720 gives 2.
  for (const engine::GameObject* o = &widget; o; o = o->Parent())
    if (const auto* canvas = o->GetComponent<engine::ui::Canvas>())
      return canvas->referenceSize.y > 0 ? screen.y / canvas->referenceSize.y : 1.0f;
  return 1.0f;
}

// Null when the touch is no longer listed, which the callers treat like an ended one.
const engine::Touch* FindTouch(const engine::Input& input, std::int64_t id) {
  for (const engine::Touch& t : input.Touches())
    if (t.id == id) return &t;
  return nullptr;
}

// A touch that went down inside rect this frame and that no other control follows yet.
bool Fresh(const engine::Touch& t, const engine::ui::ScreenRect& rect) {
  // Tests where the finger went down, not where it is now, so a fast swipe that left the rect
  // within its first frame still counts.
  return t.began && !t.ended && !t.claimed && rect.Contains(t.start);
}

engine::Vec2 Finite(engine::Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) ? v : engine::Vec2(0, 0);
}

}  // namespace

// ------------------------------------------------------------------------------ joystick

engine::Vec2 TouchJoystick::AxesFor(engine::Vec2 offset) const {
  offset = Finite(offset);
  const float radius = std::max(maxRadius, 1.0f);
  // The cap at 0.95 keeps the divisor 1 - dead above zero.
  const float dead = std::clamp(deadZone, 0.0f, 0.95f);
  const float distance = glm::length(offset) / radius;
  // Also catches a distance of 0 when the dead zone is 0, which the division below could not take.
  if (distance <= dead) return {0, 0};
  // Rising from 0 at the edge of the dead zone, so the walk starts gently.
  const float amount = (std::min(distance, 1.0f) - dead) / (1 - dead);
  // The direction times the amount: with the defaults, offset (40, 0) is distance 0.5, amount 0.38
  // / 0.88, so about (0.43, 0).
  return offset / (distance * radius) * amount;
}

void TouchJoystick::Update() {
  engine::Input* input = GetServices().input;
  if (!input) return;
  engine::ui::ScreenRect rect;
  if (!engine::ui::RectOf(Object(), input->ScreenSize(), &rect)) return;
  if (held_) {
    const engine::Touch* touch = FindTouch(*input, touchId_);
    if (touch && !touch->ended) {
      Follow(*touch, *input);
      return;
    }
    // No return here, so a new touch can be taken in the same frame the old one ended.
    Release(input);
  }
  for (const engine::Touch& t : input->Touches())
    if (Fresh(t, rect) && input->ClaimTouch(t.id)) {
      held_ = true;
      touchId_ = t.id;
      Follow(t, *input);
      return;
    }
}

void TouchJoystick::Follow(const engine::Touch& touch, engine::Input& input) {
  engine::ui::ScreenRect rect;
  if (!engine::ui::RectOf(Object(), input.ScreenSize(), &rect)) return;
  const float scale = PixelsPerReferencePixel(Object(), input.ScreenSize());
  const engine::Vec2 centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
  // Screen y grows downwards; pushing the stick up walks forwards.
  const engine::Vec2 offset = Finite(engine::Vec2(touch.position.x - centre.x,
                                                  centre.y - touch.position.y) / scale);
  axes_ = AxesFor(offset);
  input.SetTouchAxis(horizontalAxis, axes_.x);
  input.SetTouchAxis(verticalAxis, axes_.y);
  if (engine::GameObject* k = knob.Get())
    if (auto* knobRect = k->GetComponent<engine::ui::UiRect>()) {
      const float length = glm::length(offset);
      const float radius = std::max(maxRadius, 1.0f);
      // The knob stops at the rim while keeping the finger's direction: (160, 0) with radius 80
      // becomes (80, 0).
      knobRect->anchoredPosition = length > radius ? offset * (radius / length) : offset;
    }
}

void TouchJoystick::Release(engine::Input* input) {
  held_ = false;
  axes_ = {0, 0};
  if (input) {
    input->SetTouchAxis(horizontalAxis, 0);
    input->SetTouchAxis(verticalAxis, 0);
  }
  if (engine::GameObject* k = knob.Get())
    if (auto* knobRect = k->GetComponent<engine::ui::UiRect>()) knobRect->anchoredPosition = {0, 0};
}

void TouchJoystick::OnDisable() {
  // A stick nobody holds has already zeroed its axes, so it writes nothing here.
  if (held_) Release(GetServices().input);
}

// ------------------------------------------------------------------------------ look area

void TouchLook::Update() {
  engine::Input* input = GetServices().input;
  if (!input) return;
  const engine::Vec2 screen = input->ScreenSize();
  engine::Vec2 moved(0, 0);
  if (held_) {
    const engine::Touch* touch = FindTouch(*input, touchId_);
    if (touch && !touch->ended) {
      moved = touch->position - last_;
      last_ = touch->position;
    } else {
      held_ = false;
    }
  }
  engine::ui::ScreenRect rect;
  if (!held_ && engine::ui::RectOf(Object(), screen, &rect)) {
    for (const engine::Touch& t : input->Touches()) {
      // A finger on a button presses the button; it does not turn the view as well.
      if (!Fresh(t, rect) || engine::ui::ButtonAt(GetScene(), screen, t.start)) continue;
      if (!input->ClaimTouch(t.id)) continue;
      held_ = true;
      touchId_ = t.id;
      // Movement made within the first frame counts too; last_ then starts the next frame's
      // difference from here.
      moved = t.position - t.start;
      last_ = t.position;
      break;
    }
  }
  const engine::Vec2 look =
      Finite(engine::Vec2(moved.x, -moved.y) / PixelsPerReferencePixel(Object(), screen)) *
      axisPerPixel;
  // Written every frame, held or not: a finger at rest or lifted gives 0, otherwise the last drag
  // would go on turning the view.
  input->SetTouchAxis(horizontalAxis, look.x);
  input->SetTouchAxis(verticalAxis, look.y);
}

void TouchLook::Release(engine::Input* input) {
  held_ = false;
  if (!input) return;
  input->SetTouchAxis(horizontalAxis, 0);
  input->SetTouchAxis(verticalAxis, 0);
}

void TouchLook::OnDisable() { Release(GetServices().input); }

}  // namespace packages
