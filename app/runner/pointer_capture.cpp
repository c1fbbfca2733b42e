/*
 * Collects the first enabled look area and the panels of usable buttons from the canvas trees,
 * then grants capture only if all those buttons share the look area's nearest panel.
 */
#include "app/runner/pointer_capture.h"

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "packages/touch_input.h"

namespace app {
namespace {

// The search starts at the object itself. Null means no panel encloses it, and two such objects
// compare as sharing a panel.
const engine::GameObject* PanelOf(const engine::GameObject& object) {
  for (const engine::GameObject* o = &object; o; o = o->Parent())
    if (o->GetComponent<engine::ui::Panel>()) return o;
  return nullptr;
}

struct Findings {
  const engine::GameObject* look = nullptr;  // the showing look area
  std::vector<const engine::GameObject*> buttonPanels;  // panels of showing usable buttons
};

void Search(const engine::GameObject& object, Findings& out) {
  // Stopping here drops the whole subtree, so buttons below an inactive parent cannot block
  // capture.
  if (!object.ActiveSelf() || object.Destroying()) return;
  if (!out.look)
    if (const auto* look = object.GetComponent<packages::TouchLook>(); look && look->Enabled())
      out.look = &object;
  if (const auto* button = object.GetComponent<engine::ui::Button>(); button && button->Usable())
    out.buttonPanels.push_back(PanelOf(object));
  for (const auto& child : object.Children()) Search(*child, out);
}

}  // namespace

bool WantsPointerCapture(const engine::Scene& scene) {
  // Only the UI trees: the world holds no look area and far more objects.
  Findings found;
  for (const auto& root : scene.Roots())
    if (root->GetComponent<engine::ui::Canvas>()) Search(*root, found);
  if (!found.look) return false;
  const engine::GameObject* lookPanel = PanelOf(*found.look);
  // Panels A, A with the look area in A give true; one button in B, even nested inside A, gives
  // false.
  for (const engine::GameObject* panel : found.buttonPanels)
    if (panel != lookPanel) return false;
  return true;
}

}  // namespace app
