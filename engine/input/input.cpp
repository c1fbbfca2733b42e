/*
 * Turns events queued between frames into key and touch state that holds for one frame. The Queue
 * methods only append; BeginFrame then clears last frame's down and up flags, settles the releases
 * owed by taps, replays the key events in arrival order and finally hands over to ApplyTouches.
 * Held keys, axes and live touches carry over from frame to frame, while the queues are emptied.
 * Nothing here locks, so queueing and BeginFrame must not run at the same time on different
 * threads.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Indexed by the numeric value of Key, so the order has to match the enum. The assert below checks
// only the length: two swapped names would still compile and map to the wrong keys.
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
  // Starts at 1 so that the text "Unknown" gives nullopt rather than Key::Unknown.
  for (std::size_t i = 1; i < std::size(kNames); ++i)
    if (kNames[i] == name) return static_cast<Key>(i);
  if (name == "Back") return Key::Escape;  // the phone's back key
  if (name == "Enter") return Key::Return;
  return std::nullopt;
}

std::string_view KeyName(Key key) {
  const auto i = static_cast<std::size_t>(key);
  // The cast turns a negative key into a huge index, so this one bound covers both ends.
  return i < std::size(kNames) ? kNames[i] : "Unknown";
}

void Input::QueueKeyDown(Key key) { queued_.push_back({key, true}); }
void Input::QueueKeyUp(Key key) { queued_.push_back({key, false}); }

void Input::QueueKeyPress(Key key) {
  queued_.push_back({key, true});
  // The up is remembered apart from the queue so that it can't land in the same frame as the down.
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
          // One down uses up one pending release. Dropping the entry keeps the loop below from
          // also reporting an up for it.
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
    // Acts only on a change, so a repeated down for a held key sets no new down flag. A down and
    // an up in one batch set both flags and leave the key not held.
    if (e.down && !held_[i]) {
      held_[i] = true;
      downThisFrame_[i] = true;
    } else if (!e.down && held_[i]) {
      held_[i] = false;
      upThisFrame_[i] = true;
    }
  }
  queued_.clear();
  ApplyTouches();
}

float Input::GetAxis(std::string_view name) const {
  const std::string key(name);
  auto device = axes_.find(key);
  auto touch = touchAxes_.find(key);
  const float a = device == axes_.end() ? 0.0f : device->second;
  const float b = touch == touchAxes_.end() ? 0.0f : touch->second;
  // Compares magnitudes but returns the signed value: device 0.4 and touch -0.9 give -0.9. A tie
  // goes to the device.
  return std::abs(b) > std::abs(a) ? b : a;
}

void Input::SetAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }

void Input::SetTouchAxis(std::string_view name, float value) {
  touchAxes_[std::string(name)] = value;
}

void Input::QueueTouchDown(std::int64_t id, Vec2 point) {
  queuedTouches_.push_back({TouchEventKind::Down, id, point});
}
void Input::QueueTouchMove(std::int64_t id, Vec2 point) {
  queuedTouches_.push_back({TouchEventKind::Move, id, point});
}
void Input::QueueTouchUp(std::int64_t id, Vec2 point) {
  queuedTouches_.push_back({TouchEventKind::Up, id, point});
}
void Input::QueueTouchCancel() { queuedTouches_.push_back({TouchEventKind::Cancel, 0, {0, 0}}); }

Touch* Input::FindTouch(std::int64_t id) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == id; });
  // Points into touches_, so adding or erasing a touch can invalidate it; ApplyTouches looks it up
  // afresh for each event.
  return it == touches_.end() ? nullptr : &*it;
}

bool Input::ClaimTouch(std::int64_t id) {
  Touch* touch = FindTouch(id);
  if (!touch || touch->claimed) return false;
  touch->claimed = true;
  return true;
}

bool Input::TouchClaimed(std::int64_t id) const {
  return std::any_of(touches_.begin(), touches_.end(),
                     [&](const Touch& t) { return t.id == id && t.claimed && !t.ended; });
}

void Input::ApplyTouches() {
  // Touches that ended last frame were seen once with ended set; now they are gone.
  std::erase_if(touches_, [](const Touch& t) { return t.ended; });
  // Has to come before the events, so that only touches added below count as begun this frame.
  for (Touch& t : touches_) t.began = false;
  for (const TouchEvent& e : queuedTouches_) {
    Touch* touch = e.kind == TouchEventKind::Cancel ? nullptr : FindTouch(e.id);
    switch (e.kind) {
      case TouchEventKind::Down:
        // A second down on a held id (its up was lost) starts it again from the new point.
        if (touch) std::erase_if(touches_, [&](const Touch& t) { return t.id == e.id; });
        // Position and start are both the down point. claimed starts false, so a control has to
        // claim a restarted touch again.
        touches_.push_back({e.id, e.point, e.point, true, false, false});
        break;
      case TouchEventKind::Move:
        if (touch && !touch->ended) touch->position = e.point;
        break;
      case TouchEventKind::Up:
        if (touch && !touch->ended) {
          touch->position = e.point;
          // The touch stays listed for this frame, so one that goes down and up in a single batch
          // is still seen once, with began and ended both set.
          touch->ended = true;
        }
        break;
      case TouchEventKind::Cancel:
        for (Touch& t : touches_) t.ended = true;
        break;
    }
  }
  queuedTouches_.clear();
}

}  // namespace engine
