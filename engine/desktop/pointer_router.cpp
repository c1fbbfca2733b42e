#include "engine/desktop/pointer_router.h"

#include <algorithm>
#include <utility>

#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace engine {

ui::Button* PointerRouter::Down(std::int64_t id, Vec2 point, const Scene& scene, Vec2 screenSize) {
  hover_ = point;
  // A contact that never went up (its event was lost) is let go of first.
  if (Contact* stale = Find(id)) {
    if (ui::Button* b = stale->button.Get()) ReleaseWithoutClick(*b);
    Forget(id);
  }
  ui::Button* button = ui::ButtonAt(scene, screenSize, point);
  if (!button || !button->PointerDown()) return nullptr;
  contacts_.push_back({id, Ref<ui::Button>(button)});
  return button;
}

bool PointerRouter::Up(std::int64_t id, Vec2 point, const Scene& scene, Vec2 screenSize) {
  hover_ = point;
  Contact* contact = Find(id);
  if (!contact) return false;
  ui::Button* button = contact->button.Get();
  Forget(id);
  if (!button || !button->Pressed()) return false;
  if (ui::ButtonAt(scene, screenSize, point) == button) return button->PointerUp();
  ReleaseWithoutClick(*button);
  return false;
}

void PointerRouter::Move(std::int64_t, Vec2 point) { hover_ = point; }

void PointerRouter::CancelAll() {
  // Released in the order they were pressed; a release reaction may not add contacts.
  std::vector<Contact> contacts = std::move(contacts_);
  contacts_.clear();
  for (Contact& c : contacts)
    if (ui::Button* b = c.button.Get(); b && b->Pressed()) ReleaseWithoutClick(*b);
}

PointerRouter::Contact* PointerRouter::Find(std::int64_t id) {
  auto it = std::find_if(contacts_.begin(), contacts_.end(), [&](const Contact& c) { return c.id == id; });
  return it == contacts_.end() ? nullptr : &*it;
}

void PointerRouter::Forget(std::int64_t id) {
  std::erase_if(contacts_, [&](const Contact& c) { return c.id == id; });
}

void ReleaseWithoutClick(ui::Button& button) {
  // The click bindings sit out this one release; nothing else of the button changes.
  std::vector<ui::OpBinding> clicks = std::move(button.onClick);
  button.onClick.clear();
  button.PointerUp();
  button.onClick = std::move(clicks);
}

}  // namespace engine
