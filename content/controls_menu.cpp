/*
 * Keeps two key slots for each action of a fixed table in the settings store and runs the screen
 * that edits them. Clicking a slot arms it through Rebind, the next key arrives by name in
 * TakeKey, StoreBinding writes it, and Refresh reads the store back into the captions. No copy of
 * the bindings is held in the menu, so the screen shows what LoadSlot makes of the store.
 * waitingAction_ is the armed row, or -1 for none, and revision_ rises after a successful store or
 * reset.
 */
#include "content/controls_menu.h"

#include <array>
#include <string>

#include "content/ui_builder.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/settings/settings_store.h"

namespace content {

using engine::Key;

namespace {

// A row's position is the action's number: the buttons pass it, StoreBinding indexes with it and
// the caption lists follow it. No key appears in two rows, so the defaults already keep to one
// action per key.
constexpr std::array<ControlAction, 8> kActions = {{
    {"SteerLeft", "Steer left", Key::Left, Key::Left, Key::A},
    {"SteerRight", "Steer right", Key::Right, Key::Right, Key::D},
    {"Accelerate", "Accelerate", Key::Up, Key::Up, Key::W},
    {"Reverse", "Brake / reverse", Key::Down, Key::Down, Key::S},
    {"Handbrake", "Handbrake", Key::Space, Key::Space, Key::Unknown},
    {"Boost", "Boost", Key::LeftShift, Key::LeftShift, Key::RightShift},
    {"EnterExit", "Enter / leave vehicle", Key::R, Key::R, Key::Unknown},
    {"Fire", "Fire", Key::F, Key::F, Key::Unknown},
}};

std::string SlotKey(const ControlAction& action, int slot) {
  return "Binding." + std::string(action.name) + (slot == 0 ? "" : ".Alt");
}

Key DefaultSlot(const ControlAction& action, int slot) {
  return slot == 0 ? action.primary : action.secondary;
}

// A slot has three readings: no entry gives the default, an empty entry gives Unknown (cleared by
// the player), and a name that does not parse or may not be bound gives the default with a log
// line.
Key LoadSlot(const engine::SettingsStore& settings, const ControlAction& action, int slot) {
  const std::string key = SlotKey(action, slot);
  if (!settings.HasKey(key)) return DefaultSlot(action, slot);
  // The fallback is not empty, so if it comes back it cannot pass for a slot the player cleared.
  const std::string name = settings.GetString(key, "\x01");
  if (name.empty()) return Key::Unknown;
  std::optional<Key> parsed = engine::KeyFromName(name);
  // IsBindable is asked on reading too: a settings file edited to hold Escape would otherwise take
  // the back key away from the screen.
  if (!parsed || !IsBindable(*parsed)) {
    engine::log::Error("controls: " + key + " holds no usable key ('" + name + "'); using the default");
    return DefaultSlot(action, slot);
  }
  return *parsed;
}

// A cleared slot is written as an empty name, not deleted, because a missing entry would bring the
// default back.
void Store(engine::SettingsStore& settings, const ControlAction& action, int slot, Key key) {
  settings.SetString(SlotKey(action, slot), key == Key::Unknown ? "" : engine::KeyName(key));
}

std::string Caption(Key key) { return key == Key::Unknown ? "-" : std::string(engine::KeyName(key)); }

constexpr const char* kIdleHint = "Click a key to change it. Backspace clears, Escape goes back.";
constexpr const char* kWaitingHint = "Press the new key. Backspace clears, Escape cancels.";

}  // namespace

std::span<const ControlAction> ControlActions() { return kActions; }

// Unknown is refused here although StoreBinding accepts it: there it means clearing a slot, not
// binding a key.
bool IsBindable(Key key) {
  return key != Key::Unknown && key != Key::Escape && key != Key::Backspace && key != Key::F3 &&
         key != Key::F11 && key != Key::Count;
}

std::vector<BoundKeys> LoadBindings(const engine::SettingsStore& settings) {
  std::vector<BoundKeys> out;
  out.reserve(kActions.size());
  for (const ControlAction& a : kActions)
    out.push_back({a.gameKey, LoadSlot(settings, a, 0), LoadSlot(settings, a, 1)});
  return out;
}

// Both checks come before the first write, so a refused call leaves the store as it was.
bool StoreBinding(engine::SettingsStore& settings, std::size_t action, int slot, Key key) {
  if (action >= kActions.size() || (slot != 0 && slot != 1)) return false;
  if (key != Key::Unknown && !IsBindable(key)) return false;
  // Example: W goes to SteerLeft's slot 0. Accelerate's slot 1 has no entry but LoadSlot still
  // reports its default W, so an empty name is stored there, and W then acts for steering alone.
  if (key != Key::Unknown) {
    // The key leaves whatever slot held it before, defaults included.
    for (const ControlAction& other : kActions)
      for (int s = 0; s < 2; ++s)
        if (LoadSlot(settings, other, s) == key) Store(settings, other, s, Key::Unknown);
  }
  // Written after the loop, which also empties the target slot when that slot already held this
  // key.
  Store(settings, kActions[action], slot, key);
  return true;
}

// Deleting the entries lets LoadSlot fall back to the table, so a later change of the defaults
// reaches players who reset.
void ResetBindings(engine::SettingsStore& settings) {
  for (const ControlAction& a : kActions)
    for (int s = 0; s < 2; ++s) settings.DeleteKey(SlotKey(a, s));
}

// ------------------------------------------------------------------ the screen

ENGINE_REGISTER(ControlsMenu, c) {
  // The buttons made in BuildControlsScreen call these operations by name, so the strings must
  // match there.
  c.Op("OpenControls", &ControlsMenu::OpenControls);
  c.Op("CloseControls", &ControlsMenu::CloseControls);
  c.Op("RebindPrimary", &ControlsMenu::RebindPrimary);
  c.Op("RebindSecondary", &ControlsMenu::RebindSecondary);
  c.Op("ResetControls", &ControlsMenu::ResetControls);
  c.Op("TakeKey", &ControlsMenu::TakeKey);
  c.Op("Waiting", &ControlsMenu::Waiting);
  c.Op("IsOpen", &ControlsMenu::IsOpen);
  c.Op("ShowKeyHints", &ControlsMenu::ShowKeyHints);
}

// Drops any earlier wait so the screen opens idle, and rereads the store for changes made while it
// was hidden.
void ControlsMenu::OpenControls() {
  waitingAction_ = -1;
  Object().SetActive(true);
  Refresh();
}

void ControlsMenu::CloseControls() {
  waitingAction_ = -1;
  Object().SetActive(false);
}

void ControlsMenu::RebindPrimary(int action) { Rebind(action, 0); }
void ControlsMenu::RebindSecondary(int action) { Rebind(action, 1); }

// Stores nothing yet. A click on another slot while one waits moves the wait there, and the range
// check keeps waitingAction_ fit to index kActions.
void ControlsMenu::Rebind(int action, int slot) {
  if (action < 0 || std::size_t(action) >= kActions.size()) {
    engine::log::Error("controls: no action " + std::to_string(action));
    return;
  }
  waitingAction_ = action;
  waitingSlot_ = slot;
  Refresh();
}

void ControlsMenu::ResetControls() {
  waitingAction_ = -1;
  if (engine::SettingsStore* settings = Settings()) {
    ResetBindings(*settings);
    ++revision_;
  }
  Refresh();
}

// False means the screen is hidden and the key is the game's. While it shows, the result is true
// even for keys that do nothing.
bool ControlsMenu::TakeKey(std::string keyName) {
  if (!IsOpen()) return false;
  const Key key = engine::KeyFromName(keyName).value_or(Key::Unknown);
  if (waitingAction_ < 0) {
    if (key == Key::Escape) CloseControls();
    // Everything else is swallowed too: the screen is in front of the game.
    return true;
  }
  if (key == Key::Escape) {
    waitingAction_ = -1;
  } else if (key == Key::Backspace || IsBindable(key)) {
    engine::SettingsStore* settings = Settings();
    const Key bound = key == Key::Backspace ? Key::Unknown : key;
    // Without a store or after a refused binding the revision stays, so the window is not told to
    // reload; the wait ends either way.
    if (settings && StoreBinding(*settings, std::size_t(waitingAction_), waitingSlot_, bound))
      ++revision_;
    waitingAction_ = -1;
  }
  // A key that cannot be bound (F3, F11, an unknown one) keeps the slot waiting.
  Refresh();
  return true;
}

std::string ControlsMenu::Waiting() const {
  if (waitingAction_ < 0) return "";
  return std::string(kActions[waitingAction_].name) + (waitingSlot_ == 0 ? "" : ".Alt");
}

bool ControlsMenu::IsOpen() const { return Object().Showing(); }

engine::SettingsStore* ControlsMenu::Settings() const {
  engine::SettingsStore* settings = GetServices().settings;
  if (!settings) engine::log::Error("controls: no settings store; bindings are not kept");
  return settings;
}

void ControlsMenu::Refresh() {
  // Asked for directly, because Settings() would log an error at each repaint when there is no
  // store. The table's defaults are shown then.
  engine::SettingsStore* settings = GetServices().settings;
  for (std::size_t i = 0; i < kActions.size(); ++i) {
    const Key primary = settings ? LoadSlot(*settings, kActions[i], 0) : kActions[i].primary;
    const Key secondary = settings ? LoadSlot(*settings, kActions[i], 1) : kActions[i].secondary;
    const bool waiting = int(i) == waitingAction_;
    if (i < primaryCaptions.size() && primaryCaptions[i])
      primaryCaptions[i]->SetText(waiting && waitingSlot_ == 0 ? "..." : Caption(primary));
    if (i < secondaryCaptions.size() && secondaryCaptions[i])
      secondaryCaptions[i]->SetText(waiting && waitingSlot_ == 1 ? "..." : Caption(secondary));
  }
  if (hint) hint->SetText(waitingAction_ < 0 ? kIdleHint : kWaitingHint);
  if (!keyHints_) return;
  // "Up/W": both slots of an action, as bound now.
  auto keys = [&](std::string_view action) {
    for (const ControlAction& a : kActions) {
      if (a.name != action) continue;
      const Key primary = settings ? LoadSlot(*settings, a, 0) : a.primary;
      const Key secondary = settings ? LoadSlot(*settings, a, 1) : a.secondary;
      // With both slots empty this returns the dash of the empty primary.
      if (secondary == Key::Unknown) return Caption(primary);
      if (primary == Key::Unknown) return Caption(secondary);
      return Caption(primary) + "/" + Caption(secondary);
    }
    return std::string("-");
  };
  const std::string move = keys("Accelerate") + ", " + keys("Reverse") + ", " + keys("SteerLeft") +
                           ", " + keys("SteerRight");
  if (onFootKeys)
    onFootKeys->SetText("Walk: " + move + "  Run: " + keys("Boost") + "  Look: mouse  Fire: " +
                        keys("Fire") + "  Get in: " + keys("EnterExit") + "  Pause: Escape");
  if (vehicleKeys)
    vehicleKeys->SetText("Drive: " + move + "  Handbrake: " + keys("Handbrake") + "  Boost: " +
                         keys("Boost") + "  Get out: " + keys("EnterExit") + "  Pause: Escape");
}

void ControlsMenu::ShowKeyHints() {
  keyHints_ = true;
  Refresh();
}

ControlsMenu& BuildControlsScreen(UiBuilder& ui, engine::GameObject& canvasRoot) {
  namespace pal = palette;
  engine::GameObject& panel =
      ui.Panel(canvasRoot, "ControlsPanel", engine::ui::PanelKind::Overlay, pal::kShade);
  auto& menu = panel.AddComponent<ControlsMenu>();
  engine::GameObject& card = ui.Box(panel, "Card", Centered({0, 0}, {780, 620}), pal::kCard).Object();
  ui.Label(card, "Title", "CONTROLS", 44, Centered({0, 265}, {600, 56}), pal::kAccent).bold = true;
  engine::GameObject& rows = ui.Node(card, "Rows", Stretch());
  for (std::size_t i = 0; i < kActions.size(); ++i) {
    const ControlAction& a = kActions[i];
    // Rows are 56 apart: the first at 200, the eighth at 200 - 7 * 56 = -192, its lower edge at
    // -217. The hint's upper edge is at -220, so a ninth row would run into it.
    const float y = 200.0f - float(i) * 56.0f;
    engine::GameObject& row = ui.Node(rows, std::string(a.name), Centered({0, y}, {740, 50}));
    ui.Label(row, "Name", std::string(a.label), 24, Centered({-190, 0}, {340, 44}), pal::kText,
             engine::ui::TextAlign::Left);
    const engine::Value index = double(i);
    auto& primary = ui.Button(row, "RebindPrimary", Centered({95, 0}, {170, 44}), Caption(a.primary),
                              pal::kNeutral, menu, "RebindPrimary", {index});
    auto& secondary = ui.Button(row, "RebindSecondary", Centered({280, 0}, {170, 44}),
                                Caption(a.secondary), pal::kNeutral, menu, "RebindSecondary", {index});
    // Relies on ui.Button giving the button a child named Label. Appending once per row keeps the
    // lists in step with kActions.
    menu.primaryCaptions.emplace_back(primary.Object().FindChild("Label")->GetComponent<engine::ui::Text>());
    menu.secondaryCaptions.emplace_back(
        secondary.Object().FindChild("Label")->GetComponent<engine::ui::Text>());
  }
  menu.hint = engine::Ref<engine::ui::Text>(
      &ui.Label(card, "Hint", kIdleHint, 20, Centered({0, -235}, {740, 30}), pal::kDim));
  ui.Button(card, "ResetControls", Centered({-130, -280}, {220, 50}), "DEFAULTS", pal::kNeutral, menu,
            "ResetControls");
  ui.Button(card, "CloseControls", Centered({130, -280}, {220, 50}), "DONE", pal::kGo, menu,
            "CloseControls");
  return menu;
}

}  // namespace content
