// Devices: every SDL input event of the window, mapped onto the engine's input model and the UI.
//   keyboard  -> the KeyRouter (bindings) -> Input keys; the arrow game keys drive the axes
//                "Horizontal" and "Vertical"
//   mouse     -> UI buttons (left button) and hover position while it points; "Mouse X" /
//                "Mouse Y" while it looks (the window holds the pointer), and nothing else
//   touch     -> UI buttons, one contact per finger; fingers and the mouse's left button are
//                also Input touches, for the on-screen stick and look area
//   gamepad   -> game keys, "Horizontal" / "Vertical" (left stick, d-pad, triggers),
//                "Mouse X" / "Mouse Y" (right stick), "Throttle" / "Brake" (triggers)
// The window's own keys (fullscreen, statistics) are told apart by WindowCommandFor before an
// event gets here.
#pragma once

#include <functional>
#include <span>

#include "engine/core/math.h"
#include "engine/desktop/gamepads.h"
#include "engine/desktop/key_router.h"
#include "engine/desktop/pointer_router.h"

union SDL_Event;

namespace engine {

class Input;
class Scene;

enum class WindowCommand { None, ToggleFullscreen, ToggleStatistics };
// F11 and Alt+Enter toggle fullscreen, F3 the statistics overlay (key presses, not repeats).
WindowCommand WindowCommandFor(const SDL_Event& event);

class Devices {
 public:
  // Mouse movement in window units per "Mouse X" unit, as the common engines scale it.
  static constexpr float kMouseAxisScale = 0.1f;

  explicit Devices(Input& input);

  void SetBindings(std::span<const KeyBinding> bindings) { keys_.SetBindings(bindings); }

  // Sees each key press first; returning true keeps the key (and its release) from the game.
  // The controls screen uses it while it shows, so rebinding a key does not also press it.
  using KeyCapture = std::function<bool(Key)>;
  void SetKeyCapture(KeyCapture capture) { keyCapture_ = std::move(capture); }
  // Sees each pointer press and release first (a full-screen advert takes them all).
  using PointerCapture = std::function<bool(Vec2 point, bool down)>;
  void SetPointerCapture(PointerCapture capture) { pointerCapture_ = std::move(capture); }

  // The UI is laid out in drawable pixels; mouse events come in window units (they differ on
  // high-density displays). Set each frame before the events.
  void SetViewport(Vec2 screenSize, Vec2 pixelsPerWindowUnit);

  // One event; the scene is where pointers hit buttons (null: they hit nothing).
  void Handle(const SDL_Event& event, Scene* scene);
  // Writes the axes for the frame about to run: once per frame, after the events.
  void UpdateAxes();
  // Keys up, buttons released without clicks, sticks centred: the window lost the focus, so
  // the matching release events will never come.
  void ReleaseAll();

  // While the mouse looks, its moves turn the view and its buttons press nothing on screen;
  // while it points, its moves turn nothing. Switching drops the moves of the next batch of
  // events too: taking or freeing the pointer makes it jump, and the jump is no look.
  void SetMouseLook(bool look);
  bool MouseLook() const { return mouseLook_; }
  // A finger has touched the screen since the start (the on-screen controls are wanted).
  bool TouchSeen() const { return touchSeen_; }

  Vec2 Pointer() const { return pointers_.Hover(); }
  bool PointerDown() const { return pointers_.AnyDown(); }

  KeyRouter& Keys() { return keys_; }
  Gamepads& Pads() { return pads_; }
  PointerRouter& Pointers() { return pointers_; }

 private:
  void PointerDown(std::int64_t id, Vec2 point, Scene* scene);
  void PointerUp(std::int64_t id, Vec2 point, Scene* scene);

  Input& input_;
  KeyRouter keys_;
  Gamepads pads_;
  PointerRouter pointers_;
  KeyCapture keyCapture_;
  PointerCapture pointerCapture_;
  Vec2 screenSize_{1280, 720};
  Vec2 scale_{1, 1};
  Vec2 mouseDelta_{0, 0};
  bool mouseLook_ = false;
  bool dropMoves_ = false;  // until the next UpdateAxes
  bool touchSeen_ = false;
};

}  // namespace engine
