// The player's key bindings: defaults, storing and reloading across runs, one key per action,
// and the controls screen that changes them, on the real game scene.
#include <gtest/gtest.h>

#include <string>

#include "app/runner/runtime.h"
#include "content/controls_menu.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/widgets.h"
#include "test_scene.h"

namespace app::testing {
namespace {

using content::BoundKeys;
using engine::Key;

// An unknown name marks the test as failed but still returns 0, so the caller carries on with the
// first action instead of indexing out of range.
std::size_t ActionIndex(std::string_view name) {
  const auto actions = content::ControlActions();
  for (std::size_t i = 0; i < actions.size(); ++i)
    if (actions[i].name == name) return i;
  ADD_FAILURE() << "no action " << name;
  return 0;
}

// Loads the bindings from the store on each call, so a test sees what was really stored and not a
// value kept from before.
BoundKeys Bound(const engine::SettingsStore& settings, std::string_view action) {
  return content::LoadBindings(settings)[ActionIndex(action)];
}

class BindingsTest : public ::testing::Test {
 protected:
  // The switch is shared by the whole test program, so the destructor turns it back on for the
  // tests that follow.
  BindingsTest() { engine::log::SetStderrEnabled(false); }
  ~BindingsTest() override { engine::log::SetStderrEnabled(true); }
  std::unique_ptr<engine::SettingsStore> settings = engine::SettingsStore::InMemory();
};

TEST_F(BindingsTest, TheDefaultsAreTheDrivingKeys) {
  struct Case {
    const char* action;
    // Key::Unknown in a slot means that no key is bound there.
    Key gameKey, primary, secondary;
  } cases[] = {
      {"SteerLeft", Key::Left, Key::Left, Key::A},   {"SteerRight", Key::Right, Key::Right, Key::D},
      {"Accelerate", Key::Up, Key::Up, Key::W},      {"Reverse", Key::Down, Key::Down, Key::S},
      {"Handbrake", Key::Space, Key::Space, Key::Unknown},
      {"Boost", Key::LeftShift, Key::LeftShift, Key::RightShift},
      {"EnterExit", Key::R, Key::R, Key::Unknown},   {"Fire", Key::F, Key::F, Key::Unknown},
  };
  for (const Case& c : cases) {
    const BoundKeys b = Bound(*settings, c.action);
    EXPECT_EQ(b.gameKey, c.gameKey) << c.action;
    EXPECT_EQ(b.primary, c.primary) << c.action;
    EXPECT_EQ(b.secondary, c.secondary) << c.action;
  }
}

TEST_F(BindingsTest, AStoredBindingSurvivesTheNextRun) {
  TempDir dir;
  const auto file = dir.Path() / "settings.db";
  {
    // The inner block destroys this store before the file is opened again, so the checks below
    // depend on what reached the disk.
    auto store = engine::SettingsStore::Open({file});
    // Slot 0 is the primary key and slot 1 the secondary, stored under the action's name and under
    // the name with ".Alt".
    ASSERT_TRUE(content::StoreBinding(*store, ActionIndex("Fire"), 0, Key::G));
    ASSERT_TRUE(content::StoreBinding(*store, ActionIndex("SteerLeft"), 1, Key::Unknown));
  }
  auto store = engine::SettingsStore::Open({file});
  EXPECT_EQ(Bound(*store, "Fire").primary, Key::G);
  EXPECT_EQ(Bound(*store, "SteerLeft").secondary, Key::Unknown) << "an emptied slot stays empty";
  EXPECT_EQ(store->GetString("Binding.Fire"), "G");
  // The "?" would come back for a key that was not stored. Getting "" shows that the emptied slot
  // was written down, which keeps the default A from returning.
  EXPECT_EQ(store->GetString("Binding.SteerLeft.Alt", "?"), "");
}

TEST_F(BindingsTest, AKeyServesOneActionOnly) {
  // W accelerates by default; binding it to Fire takes it from Accelerate.
  ASSERT_TRUE(content::StoreBinding(*settings, ActionIndex("Fire"), 1, Key::W));
  EXPECT_EQ(Bound(*settings, "Fire").secondary, Key::W);
  EXPECT_EQ(Bound(*settings, "Accelerate").secondary, Key::Unknown);
  // Just the slot that held W is emptied; the action keeps its other key.
  EXPECT_EQ(Bound(*settings, "Accelerate").primary, Key::Up);
}

TEST_F(BindingsTest, TheWindowAndBackKeysCannotBeBound) {
  for (Key k : {Key::Escape, Key::Backspace, Key::F3, Key::F11}) {
    EXPECT_FALSE(content::StoreBinding(*settings, 0, 0, k)) << engine::KeyName(k);
    // A refusal must leave the store untouched. The name checked here relies on action 0 being
    // SteerLeft, so it has to follow if the order of actions changes.
    EXPECT_FALSE(settings->HasKey("Binding.SteerLeft")) << engine::KeyName(k);
  }
  // An action index past the end and a slot other than 0 or 1 are refused with false, like a
  // reserved key.
  EXPECT_FALSE(content::StoreBinding(*settings, 99, 0, Key::G));
  EXPECT_FALSE(content::StoreBinding(*settings, 0, 2, Key::G));
}

TEST_F(BindingsTest, UnreadableStoredKeysFallBackToTheDefault) {
  // Has to exist before the bindings are loaded below, as that is when the message is logged.
  engine::CaptureLog log;
  // Three ways to be unusable: a name that is no key, the name of a key that may not be bound, and
  // a number where text is expected.
  settings->SetString("Binding.Fire", "Trumpet");
  settings->SetString("Binding.Accelerate", "Escape");
  settings->SetInt("Binding.Reverse", 4);
  EXPECT_EQ(Bound(*settings, "Fire").primary, Key::F);
  EXPECT_EQ(Bound(*settings, "Accelerate").primary, Key::Up);
  EXPECT_EQ(Bound(*settings, "Reverse").primary, Key::Down);
  EXPECT_TRUE(log.Contains("controls: Binding.Fire holds no usable key ('Trumpet'); using the default"));
}

TEST_F(BindingsTest, ResetBringsBackTheDefaults) {
  // Binding W here also takes it from Accelerate, so the reset has two actions to put right.
  content::StoreBinding(*settings, ActionIndex("Fire"), 0, Key::W);
  content::ResetBindings(*settings);
  EXPECT_EQ(Bound(*settings, "Fire").primary, Key::F);
  EXPECT_EQ(Bound(*settings, "Accelerate").secondary, Key::W);
}

// ------------------------------------------------------------------ the controls screen

class ControlsScreenTest : public BindingsTest {
 protected:
  // The runtime opens its own settings in dir. These tests read runtime->Settings(); the in-memory
  // store inherited from BindingsTest plays no part in the screen.
  ControlsScreenTest() {
    RuntimeOptions options;
    options.dataDir = dir.Path();
    runtime = std::make_unique<Runtime>(std::move(options));
    runtime->Frame();
    menu = runtime->GetScene().FindFirst<content::ControlsMenu>(true);
  }
  // False covers a missing object, an object without a button and a tap the button did not take,
  // so a mistyped path fails an ASSERT_TRUE instead of crashing.
  bool Tap(const std::string& path) {
    engine::GameObject* o = runtime->GetScene().Find(path);
    auto* b = o ? o->GetComponent<engine::ui::Button>() : nullptr;
    return b && b->Tap();
  }
  bool Showing(const std::string& path) {
    engine::GameObject* o = runtime->GetScene().Find(path);
    return o && o->Showing();
  }
  std::string Caption(const std::string& row, const char* slot) {
    engine::GameObject* o = runtime->GetScene().Find(kRows + row + "/" + slot + "/Label");
    return o ? o->GetComponent<engine::ui::Text>()->GetText() : "<none>";
  }

  static constexpr const char* kPanel = "Canvas/ControlsPanel";
  static inline const std::string kRows = "Canvas/ControlsPanel/Card/Rows/";
  // Declared before runtime so that it is destroyed after it: the runtime works in this folder
  // until its end.
  TempDir dir;
  std::unique_ptr<Runtime> runtime;
  content::ControlsMenu* menu = nullptr;
};

TEST_F(ControlsScreenTest, OpensFromTheMainMenuAndThePauseScreen) {
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(Showing(kPanel));
  ASSERT_TRUE(Tap("Canvas/MainMenuPanel/OpenControls"));
  EXPECT_TRUE(Showing(kPanel));
  ASSERT_TRUE(Tap("Canvas/ControlsPanel/Card/CloseControls"));
  EXPECT_FALSE(Showing(kPanel));

  // The pause panel is switched on directly, which spares the test from starting and pausing a
  // game.
  runtime->GetScene().Find("Canvas/Pause_Panel")->SetActive(true);
  ASSERT_TRUE(Tap("Canvas/Pause_Panel/OpenControls"));
  EXPECT_TRUE(Showing(kPanel));
}

TEST_F(ControlsScreenTest, ASlotTakesTheNextKeyAndStoresIt) {
  Tap("Canvas/MainMenuPanel/OpenControls");
  EXPECT_EQ(Caption("Fire", "RebindPrimary"), "F");
  ASSERT_TRUE(Tap(kRows + "Fire/RebindPrimary"));
  // Waiting names the slot by its settings key without the "Binding." prefix, and is empty when no
  // slot is waiting.
  EXPECT_EQ(menu->Waiting(), "Fire");
  EXPECT_EQ(Caption("Fire", "RebindPrimary"), "...");
  // Taken after the tap and before the key, so the increase checked below comes from the new
  // binding and not from starting to wait.
  const auto revision = menu->Revision();

  EXPECT_TRUE(menu->TakeKey("G"));
  EXPECT_EQ(menu->Waiting(), "");
  EXPECT_EQ(Caption("Fire", "RebindPrimary"), "G");
  EXPECT_EQ(runtime->Settings().GetString("Binding.Fire"), "G");
  EXPECT_GT(menu->Revision(), revision) << "the window reloads the bindings at once";
}

TEST_F(ControlsScreenTest, TheKeysOfTheScreenItself) {
  Tap("Canvas/MainMenuPanel/OpenControls");
  // Backspace empties the slot waiting for a key.
  Tap(kRows + "SteerLeft/RebindSecondary");
  EXPECT_EQ(menu->Waiting(), "SteerLeft.Alt");
  // Backspace cannot be bound to an action, which leaves it free to mean "no key" here.
  menu->TakeKey("Backspace");
  EXPECT_EQ(Caption("SteerLeft", "RebindSecondary"), "-");
  EXPECT_EQ(Bound(runtime->Settings(), "SteerLeft").secondary, Key::Unknown);

  // Escape cancels a wait and leaves the slot as it was; keys the window owns keep it waiting.
  Tap(kRows + "Fire/RebindPrimary");
  // F3 is refused as a binding, yet it does not end the wait: the slot is still ready for a usable
  // key.
  menu->TakeKey("F3");
  EXPECT_EQ(menu->Waiting(), "Fire");
  // The first Escape ends just the wait, so the panel is still showing afterwards. It takes a
  // second one to close it.
  menu->TakeKey("Escape");
  EXPECT_EQ(menu->Waiting(), "");
  EXPECT_EQ(Caption("Fire", "RebindPrimary"), "F");
  EXPECT_TRUE(Showing(kPanel));

  // Escape with nothing waiting goes back; a closed screen takes no keys.
  EXPECT_TRUE(menu->TakeKey("Escape"));
  EXPECT_FALSE(Showing(kPanel));
  // False tells the caller that the key was not used here and may serve something else.
  EXPECT_FALSE(menu->TakeKey("G"));
}

TEST_F(ControlsScreenTest, DefaultsUndoEveryChange) {
  Tap("Canvas/MainMenuPanel/OpenControls");
  Tap(kRows + "Accelerate/RebindSecondary");
  menu->TakeKey("I");
  ASSERT_EQ(Caption("Accelerate", "RebindSecondary"), "I");
  Tap("Canvas/ControlsPanel/Card/ResetControls");
  EXPECT_EQ(Caption("Accelerate", "RebindSecondary"), "W");
  // The reset removes the stored entry rather than writing "W" into it, so the caption comes from
  // the built-in default.
  EXPECT_FALSE(runtime->Settings().HasKey("Binding.Accelerate.Alt"));
}

}  // namespace
}  // namespace app::testing
