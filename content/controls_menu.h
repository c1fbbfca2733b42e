// The player's key bindings and the controls screen that changes them.
//
// Each action has the game key the game reads (steering reads the arrow keys through the
// "Horizontal" and "Vertical" axes; the handbrake reads Space, and so on) and two slots of
// physical keys that act as it. Slots live in the settings store under "Binding.<action>" and
// "Binding.<action>.Alt" as key names (engine::KeyName); "" is an empty slot and a missing key
// is the default. One physical key serves one action: binding it takes it from any other slot.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/component.h"
#include "engine/ui/widgets.h"

namespace engine {
class GameObject;
class SettingsStore;
}  // namespace engine

namespace content {

class UiBuilder;

struct ControlAction {
  std::string_view name;   // settings key and object name: "SteerLeft"
  std::string_view label;  // shown on the controls screen
  engine::Key gameKey;
  engine::Key primary;    // default slots
  engine::Key secondary;  // Key::Unknown: empty by default
};

std::span<const ControlAction> ControlActions();

struct BoundKeys {
  engine::Key gameKey;
  engine::Key primary;
  engine::Key secondary;
};

// Every action's slots as stored (unreadable names fall back to the default, logged).
std::vector<BoundKeys> LoadBindings(const engine::SettingsStore& settings);
// Stores one slot (0 primary, 1 secondary), taking the key away from any other slot. Unknown
// clears the slot. False, changing nothing, for a key that cannot be bound or a bad slot.
bool StoreBinding(engine::SettingsStore& settings, std::size_t action, int slot, engine::Key key);
// Back to the defaults of every action.
void ResetBindings(engine::SettingsStore& settings);
// Escape is the back key, Backspace clears a slot, F3 and F11 belong to the window.
bool IsBindable(engine::Key key);

// The controls screen: an overlay listing each action with its two slots. Clicking a slot waits
// for the next key; Escape cancels the wait, Backspace empties the slot. Escape with nothing to
// wait for closes the screen. The window hands it the keys while it shows (TakeKey), so the
// game never sees them.
class ControlsMenu : public engine::Component {
  ENGINE_COMPONENT(ControlsMenu)

  void OpenControls();
  void CloseControls();
  void RebindPrimary(int action);
  void RebindSecondary(int action);
  void ResetControls();
  // A key the player pressed while the screen shows, by name; true when the screen took it.
  bool TakeKey(std::string keyName);
  // "SteerLeft" or "SteerLeft.Alt" while a slot waits for its key, "" otherwise.
  std::string Waiting() const;
  bool IsOpen() const;
  // Counts every change of the stored bindings made here, so the window knows to reload them.
  std::uint64_t Revision() const { return revision_; }

  // Filled by BuildControlsScreen: the caption of each slot, by action.
  std::vector<engine::Ref<engine::ui::Text>> primaryCaptions;
  std::vector<engine::Ref<engine::ui::Text>> secondaryCaptions;
  engine::Ref<engine::ui::Text> hint;
  // The pause screen's labels of the ride on foot and in a vehicle. Once ShowKeyHints was
  // called (a desktop, which has a keyboard) they name the bound keys, kept up with rebinding.
  engine::Ref<engine::ui::Text> onFootKeys;
  engine::Ref<engine::ui::Text> vehicleKeys;
  void ShowKeyHints();

 private:
  void Rebind(int action, int slot);
  void Refresh();
  engine::SettingsStore* Settings() const;

  int waitingAction_ = -1;
  int waitingSlot_ = 0;
  std::uint64_t revision_ = 0;
  bool keyHints_ = false;
};

// The controls overlay under `canvasRoot` (hidden), with its ControlsMenu on the overlay.
ControlsMenu& BuildControlsScreen(UiBuilder& ui, engine::GameObject& canvasRoot);

}  // namespace content
