// The input model: keys that went down or up this frame, keys held, and named virtual axes.
// Devices and the automation channel queue events; the scene applies them at the start of the
// next frame, so "went down this frame" holds for exactly one frame. The back key of a phone is
// Escape here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

  // Virtual axes ("Horizontal", "Mouse X", ...), set by devices and touch controls.
  float GetAxis(std::string_view name) const;
  void SetAxis(std::string_view name, float value);

 private:
  static std::size_t Index(Key key) { return static_cast<std::size_t>(key); }
  struct Event {
    Key key;
    bool down;
  };
  std::vector<Event> queued_;
  std::vector<Key> releaseNextFrame_;
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
  std::array<bool, kKeys> held_{}, downThisFrame_{}, upThisFrame_{};
  std::unordered_map<std::string, float> axes_;
};

}  // namespace engine
