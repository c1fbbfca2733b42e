/*
 * Checks the checkers that guard the layout other code relies on: children found by index, list
 * lengths, button bindings and the shape of mission templates. The intact game has to yield no
 * problems, then one thing at a time is damaged and the exact message is expected. Scene damage is
 * done on a freshly started game for each case, while template damage swaps one entry of the
 * handler's mission list and puts the list back afterwards. A separate table covers names that are
 * looked up only when called, by asking each class whether it registers them.
 */
#include "content/scene_contracts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../game/game_fixture.h"
#include "content/animals.h"
#include "engine/scene/class_info.h"
#include "engine/ui/widgets.h"
#include "missions/bird.h"
#include "missions/enemy_behaviour.h"
#include "missions/missile_shoot.h"
#include "missions/mission_handler.h"
#include "missions/player_weapon.h"
#include "packages/car_controller.h"

namespace content {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test begins with a started game; `scene`, `h` and `log` come from the base fixture. Their
// contents belong to the current game and change when a test starts another.
class SceneContracts : public game::testing::GameFixture {
 protected:
  void SetUp() override { StartGame(); }

  // Takes child `index` of the object at `path` out and puts it back last, as a reordering
  // of the assembly would.
  void MoveLast(const std::string& path, std::size_t index) {
    engine::GameObject& parent = Object(path);
    engine::GameObject& child = parent.Child(index);
    // Detaching first is what changes the order: the later siblings move down one index and the
    // child rejoins at the end. Taking index 0 from A, B, C leaves B, C, A.
    child.SetParent(nullptr);
    child.SetParent(&parent);
  }

  // Returns the button's first binding by reference so a case can damage it in place. at(0) throws
  // if the button has none.
  engine::ui::OpBinding& Binding(const std::string& path, bool press = false) {
    auto* button = Object(path).GetComponent<engine::ui::Button>();
    return press ? button->onPress.at(0) : button->onClick.at(0);
  }
};

TEST_F(SceneContracts, TheAssembledSceneKeepsEveryContract) {
  EXPECT_THAT(CheckSceneContracts(*scene), IsEmpty());
  EXPECT_THAT(CheckMissionTemplates(*h), IsEmpty());
  // Starting the game must not have logged a broken contract either. rfind with position 0 matches
  // only at the start of a line, so the prefix elsewhere in a message is ignored.
  for (const engine::LogLine& line : log.Lines())
    EXPECT_EQ(line.text.rfind("contracts: ", 0), std::string::npos) << line.text;
}

// Every name the game schedules with Invoke or InvokeRepeating, on the class that schedules it,
// and the two it calls across a layer by name: those resolve only when the call is made, deep
// in a ride.
TEST_F(SceneContracts, EveryScheduledNameIsRegisteredOnItsClass) {
  struct Scheduled {
    const engine::ClassInfo& cls;
    const char* op;
  };
  // A new scheduled call needs a row here, since nothing collects the names automatically.
  const Scheduled scheduled[] = {
      {game::canvas_handler::StaticClass(), "Timer_Start"},
      {game::canvas_handler::StaticClass(), "LaterOff"},
      {game::canvas_handler::StaticClass(), "RandomMission"},
      {game::canvas_handler::StaticClass(), "InsTextOff"},
      {game::canvas_handler::StaticClass(), "CloseMAssignPanel"},
      {game::canvas_handler::StaticClass(), "PlayerUnlockNotification"},
      {game::canvas_handler::StaticClass(), "LoadingOff"},
      {game::canvas_handler::StaticClass(), "OfUnlockingPanel"},
      {game::canvas_handler::StaticClass(), "Mission_Failed_Fn"},
      {missions::MissionHandler::StaticClass(), "CreateBird"},
      {missions::MissionHandler::StaticClass(), "Timer_Start"},
      {missions::MissionHandler::StaticClass(), "MissionComplete"},
      {missions::PlayerWeapon::StaticClass(), "backToCar"},
      {missions::PlayerWeapon::StaticClass(), "FlashOff"},
      {missions::EnemyBehaviour::StaticClass(), "FlashOff"},
      {missions::bird::StaticClass(), "SelfDestroy"},
      {missions::MissileShoot::StaticClass(), "DestoryIt"},
      {DolphinSpawner::StaticClass(), "ReleaseDolphin"},
      // Sent by the enter/exit component to whatever on the car registers it.
      {packages::CarController::StaticClass(), "StartEngine"},
      // Read by the controller's health bar from the mission it runs.
      {missions::MissionHandler::StaticClass(), "CountDown"},
  };
  for (const Scheduled& s : scheduled)
    EXPECT_NE(s.cls.FindOp(s.op), nullptr) << s.cls.Name() << " does not register " << s.op;
}

// A fresh scene per case, broken the way an edit of the assembly would break it.
TEST_F(SceneContracts, ABrokenContractIsReportedByName) {
  // The binding stores a pointer to this, and the scene holding it outlives the test body, so it
  // is static.
  static const engine::OpInfo renamed{"GoToGarag", 0, {}};
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    std::string line;
  };
  // The lambdas capture the fixture, not objects, so each looks up its path in the game running
  // when it is called.
  const std::vector<Case> cases = {
      {"health bar's back moved over its fill",
       [this] { MoveLast("Canvas/GamePlay/HealthBar", 0); },
       "HealthBar child 3 has no FillImage"},
      {"instruction text moved",
       [this] { MoveLast("Canvas/InstructionTextObj", 0); },
       "InstructionTextObj child 0 has no Text"},
      {"minimap view moved", [this] { MoveLast("Canvas/GamePlay/MiniMap", 0); },
       "MiniMap child 0 has no MiniMapView"},
      {"minimap canvas gone",
       [this] { Object("Canvas/GamePlay/MiniMap/MiniMapCanvas").SetParent(nullptr); },
       "MiniMap has no child 1"},
      {"fuel continue moved", [this] { MoveLast("Canvas/fuelEndPanel", 1); },
       "fuelEndPanel child 1 has no Button"},
      {"countdown and distance moved",
       [this] {
         // Moved twice because the first move brings the old child 1 to index 0. From 0, 1, 2, 3
         // the order becomes 2, 3, 0, 1, which puts the old child 2 in front.
         MoveLast("Canvas/GamePlay/Timer_Distance_text_obj", 0);
         MoveLast("Canvas/GamePlay/Timer_Distance_text_obj", 0);
       },
       "Timer_Distance_text_obj child 0 has no Text"},
      {"kill counter label moved",
       [this] { MoveLast("Canvas/GamePlay/Timer_Distance_text_obj", 4); },
       "Timer_Distance_text_obj child 5 has no Text"},
      {"a star row lost", [this] { h->stars.pop_back(); },
       "stars has 2 entries, needs 3"},
      {"a mission lost", [this] { h->mission_environment.pop_back(); },
       "mission_environment has 9 entries, needs at least 10"},
      {"an offer text lost", [this] { h->Mission_description_string.resize(4); },
       "Mission_description_string has 4 entries, needs at least 10"},
      {"a button's operation renamed",
       [this] { Binding("Canvas/MainMenuPanel/GoToGarage").op = &renamed; },
       "Button Canvas/MainMenuPanel/GoToGarage click binds canvas_handler.GoToGarag, which "
       "canvas_handler does not register"},
      {"a pedal bound to nothing",
       [this] {
         // A null operation is reported with a message of its own, apart from one whose name the
         // class does not register.
         Binding("Canvas/GamePlay/CarControlls/CarThrottle", true).op = nullptr;
       },
       "Button Canvas/GamePlay/CarControlls/CarThrottle press binds CarPedals to no operation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old scene is torn down before a new one starts, so damage from one case cannot add a
    // second line to the next.
    scene.reset();
    StartGame();
    c.breakIt();
    // ElementsAre asks for exactly one problem, so a single edit that sets off further messages
    // fails too.
    EXPECT_THAT(CheckSceneContracts(*scene), ElementsAre(c.line));
    // Messages from the start are dropped, leaving only what ReportSceneContracts() writes, which
    // is the same text behind a prefix.
    log.Clear();
    ReportSceneContracts(*scene);
    EXPECT_TRUE(log.Contains("contracts: " + c.line)) << c.line;
  }
}

// Each real template built and then bent out of its layout, as an edit of the mission
// builders would.
TEST_F(SceneContracts, AMissionTemplateOutOfLayoutIsReportedByName) {
  using Build = std::function<void(const engine::Template& real, engine::GameObject& root)>;
  // Wraps an edit into a builder that runs the real template first, so each case differs from the
  // real mission only by its edit.
  auto edited = [](std::function<void(engine::GameObject&)> edit) -> Build {
    return [edit](const engine::Template& real, engine::GameObject& root) {
      real.build(root);
      edit(root);
    };
  };
  // Removes the children from `index` to the end. It depends on DestroyImmediate lowering
  // ChildCount() at once; a delayed destroy would keep the loop running forever.
  auto dropChildrenFrom = [](engine::GameObject& parent, std::size_t index) {
    while (parent.ChildCount() > index) parent.GetScene().DestroyImmediate(parent.Child(index));
  };
  struct Case {
    std::size_t mission;
    Build build;
    std::string line;
  };
  const std::vector<Case> cases = {
      {0, edited([](engine::GameObject& root) { root.Child(0).Child(0).SetParent(&root); }),
       "Mission 0 child 0 has no child 0"},
      {5, edited([](engine::GameObject& root) { root.Child(0).SetParent(nullptr); }),
       "Mission 5 child 0 has no AiCarController"},
      {7, edited([&](engine::GameObject& root) { dropChildrenFrom(root, 2); }),
       "Mission 7 has no child 2"},
      {8, edited([](engine::GameObject& root) { root.Child(0).SetTag("Untagged"); }),
       "Mission 8 child 0 is not tagged \"Enemy\""},
      {9, edited([&](engine::GameObject& root) { dropChildrenFrom(root.Child(0), 4); }),
       "Mission 9 child 0 has no child 4"},
      {3,
       [](const engine::Template&, engine::GameObject& root) {
         // Leaves the real builder out altogether, so the root has a child but no MissionHandler.
         root.GetScene().CreateObject("StartpointHolder", &root);
       },
       "Mission 3 has no MissionHandler on its root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const engine::Template* real = h->mission_environment.at(c.mission);
    ASSERT_NE(real, nullptr);
    // `bent` lives only for this pass and its lambda refers to the current case, so the list has
    // to stop pointing at it before the pass ends.
    const engine::Template bent{real->name,
                                [real, &c](engine::GameObject& root) { c.build(*real, root); }};
    const std::vector<const engine::Template*> kept = h->mission_environment;
    h->mission_environment[c.mission] = &bent;
    const std::vector<std::string> problems = CheckMissionTemplates(*h);
    // The same game serves all the cases, so the list is restored before the expectations.
    h->mission_environment = kept;
    EXPECT_THAT(problems, ::testing::Contains(c.line));
    // Cutting mission 7 down to two children breaks two contracts, while the other edits break one
    // each. The exact count catches an edit that causes unexpected messages.
    EXPECT_EQ(problems.size(), c.mission == 7 ? 2u : 1u) << ::testing::PrintToString(problems);
  }
}

}  // namespace
}  // namespace content
