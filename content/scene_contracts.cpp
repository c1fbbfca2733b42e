/*
 * Compares a built scene and the mission templates with what other code expects of them,
 * collecting a line of text for each mismatch instead of stopping at the first. Small helpers look
 * up a child, a component or a reference and note the problem themselves, so the checks above them
 * simply skip whatever was missing. The scene check covers the controller's HUD, its lists and the
 * button bindings; the template check builds each mission apart from the real scene and looks at
 * its children. Both return their lines, and an empty result means that nothing was found.
 */
#include "content/scene_contracts.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/class_info.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "game/canvas_handler.h"
#include "missions/layers.h"
#include "missions/mission_handler.h"
#include "missions/missile_shoot.h"
#include "packages/ai_car_controller.h"
#include "packages/minimap.h"

namespace content {

namespace {

using engine::GameObject;
using Problems = std::vector<std::string>;

constexpr std::size_t kMissions = 10;
constexpr std::size_t kStarRows = 3;

// Child `index` of `parent`, or null with the problem noted; `what` names the parent.
const GameObject* ChildAt(const GameObject& parent, std::string_view what, std::size_t index,
                          Problems& out) {
  // Valid indexes run from 0 to one below the count, so a parent with 3 children fails for index
  // 3.
  if (index < parent.ChildCount()) return &parent.Child(index);
  out.push_back(std::string(what) + " has no child " + std::to_string(index));
  return nullptr;
}

template <class T>
void ExpectOn(const GameObject& parent, std::string_view what, std::size_t index,
              std::string_view component, Problems& out) {
  const GameObject* child = ChildAt(parent, what, index, out);
  // A missing child was already noted by ChildAt, so it does not get a second line about its
  // component.
  if (child && !child->GetComponent<T>())
    out.push_back(std::string(what) + " child " + std::to_string(index) + " has no " +
                  std::string(component));
}

// Answers the referenced object, or null with the problem noted, so that callers can nest their
// child checks in an if.
const GameObject* Field(const engine::ObjectRef& ref, std::string_view what, Problems& out) {
  if (const GameObject* object = ref.Get()) return object;
  out.push_back(std::string(what) + " is not set");
  return nullptr;
}

void CheckHud(const game::canvas_handler& h, Problems& out) {
  if (const GameObject* bar = Field(h.HealthBar, "HealthBar", out))
    ExpectOn<engine::ui::FillImage>(*bar, "HealthBar", 3, "FillImage", out);
  if (const GameObject* text = Field(h.InstructionTextObj, "InstructionTextObj", out))
    ExpectOn<engine::ui::Text>(*text, "InstructionTextObj", 0, "Text", out);
  if (const GameObject* map = Field(h.MiniMap, "MiniMap", out)) {
    ExpectOn<packages::MiniMapView>(*map, "MiniMap", 0, "MiniMapView", out);
    // Only the presence of this child matters here, so the returned pointer is dropped.
    ChildAt(*map, "MiniMap", 1, out);
  }
  if (const GameObject* fuel = Field(h.fuelEndPanel, "fuelEndPanel", out))
    ExpectOn<engine::ui::Button>(*fuel, "fuelEndPanel", 1, "Button", out);
  constexpr std::string_view kTimer = "Timer_Distance_text_obj";
  if (const GameObject* timer = Field(h.Timer_Distance_text_obj, kTimer, out)) {
    ExpectOn<engine::ui::Text>(*timer, kTimer, 0, "Text", out);
    ChildAt(*timer, kTimer, 4, out);
    ExpectOn<engine::ui::Text>(*timer, kTimer, 5, "Text", out);
  }
}

// With a need of 10, a list of 12 passes unless `exact` is set, and a list of 8 gives "has 8
// entries, needs at least 10".
void CheckCount(std::string_view what, std::size_t have, std::size_t need, bool exact,
                Problems& out) {
  if (exact ? have == need : have >= need) return;
  out.push_back(std::string(what) + " has " + std::to_string(have) + " entries, needs " +
                (exact ? "" : "at least ") + std::to_string(need));
}

void CheckLists(const game::canvas_handler& h, Problems& out) {
  CheckCount("stars", h.stars.size(), kStarRows, true, out);
  // Goes by the list's real size rather than the expected count, so a short list is never read
  // past its end.
  for (std::size_t i = 0; i < h.stars.size(); ++i)
    if (!h.stars[i]) out.push_back("stars entry " + std::to_string(i) + " is not set");
  CheckCount("mission_environment", h.mission_environment.size(), kMissions, false, out);
  for (std::size_t i = 0; i < h.mission_environment.size(); ++i)
    if (!h.mission_environment[i])
      out.push_back("mission_environment entry " + std::to_string(i) + " is empty");
  CheckCount("Mission_description_string", h.Mission_description_string.size(), kMissions,
             false, out);
}

// Reports at most one problem for each binding, testing in an order that keeps the later tests
// valid: the target must exist before its class can be asked, and the operation must exist before
// its name is read.
void CheckBindings(const engine::ui::Button& button, std::string_view list,
                   const std::vector<engine::ui::OpBinding>& bindings, Problems& out) {
  for (const engine::ui::OpBinding& b : bindings) {
    const std::string where = "Button " + button.Object().Path() + " " + std::string(list);
    const engine::Component* target = b.target.Get();
    if (!target) {
      out.push_back(where + " binds to a component that is gone");
    } else if (!b.op) {
      // The class name is included because the path alone does not tell which component of the
      // target was meant.
      out.push_back(where + " binds " + target->Class().Name() + " to no operation");
    } else if (target->Class().FindOp(b.op->name) != b.op) {
      out.push_back(where + " binds " + target->Class().Name() + "." + b.op->name + ", which " +
                    target->Class().Name() + " does not register");
    }
  }
}

void CheckButtons(const engine::Scene& scene, Problems& out) {
  scene.Walk([&out](GameObject& object) {
    for (const engine::ui::Button* button : object.GetComponents<engine::ui::Button>()) {
      CheckBindings(*button, "click", button->onClick, out);
      CheckBindings(*button, "press", button->onPress, out);
      CheckBindings(*button, "release", button->onRelease, out);
    }
  });
}

// The child layout a mission of `kind` is played through (missions::MissionHandler).
void CheckMissionLayout(const GameObject& root, int kind, Problems& out) {
  const std::string& name = root.Name();
  // These kinds need two levels: a holder as the root's first child, and the start point as the
  // holder's first child.
  if (kind >= 0 && kind <= 4) {
    if (const GameObject* holder = ChildAt(root, name, 0, out))
      ChildAt(*holder, name + " child 0", 0, out);  // the start point
  } else if (kind >= 5 && kind <= 9) {
    const GameObject* car = ChildAt(root, name, 0, out);
    if (car && !car->GetComponent<packages::AiCarController>())
      out.push_back(name + " child 0 has no AiCarController");
    // Kinds 8 and 9 add to the car check above: the car must also carry the enemy tag and have the
    // child used for its damage effect.
    if (car && (kind == 8 || kind == 9)) {
      if (!car->CompareTag(missions::kEnemyTag))
        out.push_back(name + " child 0 is not tagged \"" + std::string(missions::kEnemyTag) +
                      "\"");
      ChildAt(*car, name + " child 0", missions::MissileShoot::kDamageEffectChild, out);
    }
    // Kind 7 needs children 2 and 3 of the root besides the car at 0.
    if (kind == 7) {
      ChildAt(root, name, 2, out);
      ChildAt(root, name, 3, out);
    }
  }
}

}  // namespace

std::vector<std::string> CheckSceneContracts(const engine::Scene& scene) {
  Problems out;
  if (const auto* h = scene.FindFirst<game::canvas_handler>(true)) {
    CheckHud(*h, out);
    CheckLists(*h, out);
  } else {
    // Without a controller the HUD and list checks have nothing to read, but the buttons are still
    // checked below.
    out.push_back("the scene has no canvas_handler");
  }
  CheckButtons(scene, out);
  return out;
}

std::vector<std::string> CheckMissionTemplates(const game::canvas_handler& handler) {
  Problems out;
  for (std::size_t i = 0; i < handler.mission_environment.size(); ++i) {
    const engine::Template* tmpl = handler.mission_environment[i];
    if (!tmpl) continue;  // reported by CheckSceneContracts
    // A load that never ends: nothing built here wakes, starts or reaches the real scene.
    engine::Scene scratch;
    scratch.BeginLoad();
    const GameObject& root = scratch.Instantiate(*tmpl);
    // The kind is read from the built mission's own handler, not from its place in the list.
    const auto* mission = root.GetComponent<missions::MissionHandler>();
    if (!mission)
      out.push_back(tmpl->name + " has no MissionHandler on its root");
    else
      CheckMissionLayout(root, mission->ThisMissionNo, out);
  }
  return out;
}

void ReportSceneContracts(const engine::Scene& scene) {
  for (const std::string& problem : CheckSceneContracts(scene))
    engine::log::Error("contracts: " + problem);
}

}  // namespace content
