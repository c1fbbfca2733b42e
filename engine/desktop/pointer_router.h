// PointerRouter: mouse buttons and fingers on the UI. A contact that goes down on a button
// presses it (a hold button's press reaction runs); going up over the same button releases and
// clicks it; going up anywhere else only releases it, so a finger that slides off a button
// takes the click back, as on a phone. Fingers are independent: steering and the throttle can be
// held together.
//
// SDL-free: points are screen pixels (origin top left), the UI layout's units.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/ref.h"

namespace engine {

class Scene;
namespace ui {
class Button;
}

class PointerRouter {
 public:
  // The id the mouse uses; fingers use their own (any other value).
  static constexpr std::int64_t kMouse = -1;

  // Returns the button pressed, or null when the point holds none.
  ui::Button* Down(std::int64_t id, Vec2 point, const Scene& scene, Vec2 screenSize);
  // Returns true when the contact clicked the button it went down on.
  bool Up(std::int64_t id, Vec2 point, const Scene& scene, Vec2 screenSize);
  void Move(std::int64_t id, Vec2 point);
  // Every held button is released without a click (focus lost, advert on screen).
  void CancelAll();

  // Where the UI shows its hover look: the mouse, or the latest finger while it is down.
  Vec2 Hover() const { return hover_; }
  bool AnyDown() const { return !contacts_.empty(); }

 private:
  struct Contact {
    std::int64_t id;
    Ref<ui::Button> button;  // may be gone by the time the contact ends
  };
  Contact* Find(std::int64_t id);
  void Forget(std::int64_t id);

  std::vector<Contact> contacts_;
  Vec2 hover_{-1, -1};
};

// The release half of a press with no click: the button's own PointerUp always clicks.
void ReleaseWithoutClick(ui::Button& button);

}  // namespace engine
