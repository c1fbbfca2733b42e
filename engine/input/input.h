// The input model: keys that went down or up this frame, keys held, named virtual axes and the
// touches on the screen. Devices and the automation channel queue events; the scene applies them
// at the start of the next frame, so "went down this frame" holds for exactly one frame. The back
// key of a phone is Escape here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class Key : int {
  Unknown = 0,
  Escape, Return, Space, Tab, Backspace, LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt,
  Up, Down, Left, Right,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

std::optional<Key> KeyFromName(std::string_view name);  // "Escape", "R", "F3", "Space", ...
std::string_view KeyName(Key key);

// A finger, or the mouse's left button, held on the screen: what on-screen sticks and look areas
// read. Points are screen pixels (origin top left, y down), the UI layout's units.
struct Touch {
  std::int64_t id = 0;
  Vec2 position{0, 0};
  Vec2 start{0, 0};    // where it went down
  bool began = false;  // went down this frame
  bool ended = false;  // went up this frame: listed this last time
  bool claimed = false;  // an on-screen control follows it (Input::ClaimTouch)
};

class Input {
 public:
  // Queued events take effect at the next BeginFrame.
  void QueueKeyDown(Key key);
  void QueueKeyUp(Key key);
  // Down in the next frame, up in the one after (a tap of the key).
  void QueueKeyPress(Key key);

  // Called by the scene at the start of each frame.
  void BeginFrame();

  bool GetKeyDown(Key key) const { return downThisFrame_[Index(key)]; }
  bool GetKeyUp(Key key) const { return upThisFrame_[Index(key)]; }
  bool GetKey(Key key) const { return held_[Index(key)]; }

  // Virtual axes ("Horizontal", "Mouse X", ...). Devices (and the automation channel) set them
  // with SetAxis, on-screen touch controls with SetTouchAxis; GetAxis reads the stronger of the
  // two, so a held key and a thumb on the stick do not cancel each other out.
  float GetAxis(std::string_view name) const;
  void SetAxis(std::string_view name, float value);
  void SetTouchAxis(std::string_view name, float value);

  // Touches: a down starts one (a down for an id still held starts it afresh), moves follow it,
  // an up ends it. Moves and ups of ids not held are ignored.
  void QueueTouchDown(std::int64_t id, Vec2 point);
  void QueueTouchMove(std::int64_t id, Vec2 point);
  void QueueTouchUp(std::int64_t id, Vec2 point);
  // Every touch ends where it is (the window lost the focus; an advert took the screen).
  void QueueTouchCancel();
  // The touches of this frame, in the order they went down.
  const std::vector<Touch>& Touches() const { return touches_; }
  // An on-screen control takes a touch for itself until it ends; the others leave it alone, and
  // the mouse held on a control does not also turn the view through "Mouse X" / "Mouse Y".
  // TouchClaimed is false again once the touch has ended.
  // False when the touch is unknown or already claimed.
  bool ClaimTouch(std::int64_t id);
  bool TouchClaimed(std::int64_t id) const;
  // The screen the touch points are measured on (the front end sets it; 1280 x 720 headless).
  Vec2 ScreenSize() const { return screenSize_; }
  void SetScreenSize(Vec2 size) { screenSize_ = size; }

 private:
  static std::size_t Index(Key key) { return static_cast<std::size_t>(key); }
  struct Event {
    Key key;
    bool down;
  };
  enum class TouchEventKind { Down, Move, Up, Cancel };
  struct TouchEvent {
    TouchEventKind kind;
    std::int64_t id;
    Vec2 point;
  };
  void ApplyTouches();
  Touch* FindTouch(std::int64_t id);

  std::vector<Event> queued_;
  std::vector<Key> releaseNextFrame_;
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
  std::array<bool, kKeys> held_{}, downThisFrame_{}, upThisFrame_{};
  std::unordered_map<std::string, float> axes_, touchAxes_;
  std::vector<TouchEvent> queuedTouches_;
  std::vector<Touch> touches_;
  Vec2 screenSize_{1280, 720};
};

}  // namespace engine
