#include "engine/input/input.h"

namespace engine {
namespace {

constexpr std::string_view kNames[] = {
    "Unknown", "Escape", "Return", "Space", "Tab", "Backspace", "LeftShift", "RightShift",
    "LeftCtrl", "RightCtrl", "LeftAlt", "Up", "Down", "Left", "Right",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
static_assert(std::size(kNames) == static_cast<std::size_t>(Key::Count));

}  // namespace

std::optional<Key> KeyFromName(std::string_view name) {
  for (std::size_t i = 1; i < std::size(kNames); ++i)
    if (kNames[i] == name) return static_cast<Key>(i);
  if (name == "Back") return Key::Escape;  // the phone's back key
  if (name == "Enter") return Key::Return;
  return std::nullopt;
}

std::string_view KeyName(Key key) {
  const auto i = static_cast<std::size_t>(key);
  return i < std::size(kNames) ? kNames[i] : "Unknown";
}

void Input::QueueKeyDown(Key key) { queued_.push_back({key, true}); }
void Input::QueueKeyUp(Key key) { queued_.push_back({key, false}); }

void Input::QueueKeyPress(Key key) {
  queued_.push_back({key, true});
  releaseNextFrame_.push_back(key);
}

void Input::BeginFrame() {
  downThisFrame_.fill(false);
  upThisFrame_.fill(false);
  // Releases of last frame's taps come first, so a key tapped twice in a row goes down again.
  std::vector<Key> releases = std::move(releaseNextFrame_);
  releaseNextFrame_.clear();
  for (const Event& e : queued_)
    if (e.down) {
      for (auto it = releases.begin(); it != releases.end(); ++it)
        if (*it == e.key) {
          // Pressed again before its release: release it now and let it go down this frame.
          held_[Index(e.key)] = false;
          releases.erase(it);
          break;
        }
    }
  for (Key k : releases) {
    held_[Index(k)] = false;
    upThisFrame_[Index(k)] = true;
  }
  for (const Event& e : queued_) {
    const std::size_t i = Index(e.key);
    if (e.down && !held_[i]) {
      held_[i] = true;
      downThisFrame_[i] = true;
    } else if (!e.down && held_[i]) {
      held_[i] = false;
      upThisFrame_[i] = true;
    }
  }
  queued_.clear();
}

float Input::GetAxis(std::string_view name) const {
  auto it = axes_.find(std::string(name));
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::SetAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }

}  // namespace engine
