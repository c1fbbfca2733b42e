// A scene's managers and shared values belong to that scene: the first manager of a class keeps
// its place, a second is removed with one log line, and nothing outlives its scene.
#include <string>
#include <vector>

#include "test_scene.h"

namespace engine::testing {

// A manager as the game's are: it claims its place when it wakes.
class Manager : public Component {
  ENGINE_COMPONENT(Manager)

  explicit Manager(std::vector<std::string>* journal = nullptr) : journal_(journal) {}

  void Awake() override { claimed = GetScene().Claim(*this); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }

  bool claimed = false;

 private:
  void Note(const char* what) {
    if (journal_) journal_->push_back(Object().Name() + "." + what);
  }
  std::vector<std::string>* journal_;
};

ENGINE_REGISTER(Manager, c) {}

namespace {

struct Sensitivity {
  float look = 2;
};

Manager& AddManager(Scene& scene, const char* name,
                    std::vector<std::string>* journal = nullptr) {
  return scene.CreateObject(name).AddComponent<Manager>(journal);
}

TEST(SceneRegistry, TwoScenesInOneProcessEachSeeTheirOwnManagerAndValues) {
  Scene a, b;
  Manager& inA = AddManager(a, "Manager");
  EXPECT_EQ(b.Get<Manager>(), nullptr) << "a manager of another scene is not this scene's";
  Manager& inB = AddManager(b, "Manager");
  EXPECT_TRUE(inA.claimed);
  EXPECT_TRUE(inB.claimed) << "the first of its class in its own scene";
  EXPECT_EQ(a.Get<Manager>(), &inA);
  EXPECT_EQ(b.Get<Manager>(), &inB);

  a.Shared<Sensitivity>().look = 5;
  EXPECT_FLOAT_EQ(b.Shared<Sensitivity>().look, 2) << "a fresh scene starts from the default";
  EXPECT_FLOAT_EQ(a.Shared<Sensitivity>().look, 5) << "and keeps what was set in it";
}

TEST(SceneRegistry, EachSceneWithoutARandomServiceDrawsFromItsOwnRepeatableSource) {
  Scene a, b;
  const float firstInA = a.GetServices().RandomOrFallback().Value();
  for (int i = 0; i < 10; ++i) a.GetServices().RandomOrFallback().Value();
  EXPECT_FLOAT_EQ(b.GetServices().RandomOrFallback().Value(), firstInA)
      << "draws in one scene do not shift another's, and every fresh scene starts the same";
  EXPECT_NE(&a.GetServices().RandomOrFallback(), &b.GetServices().RandomOrFallback());

  Random given(7);
  Scene withOne(Services{.random = &given});
  EXPECT_EQ(&withOne.GetServices().RandomOrFallback(), &given);
}

class SecondManager : public TestScene, public ::testing::WithParamInterface<bool> {};

// Whether the second wakes in the same load as the first or in a later frame, the first stays and
// the second never acts: it does not start, does not run a frame, and its object goes.
TEST_P(SecondManager, TheFirstStaysTheSecondIsRemovedAndLogged) {
  const bool sameLoad = GetParam();
  CaptureLog log;
  scene.BeginLoad();
  Manager& first = AddManager(scene, "First", &j);
  Manager* second = sameLoad ? &AddManager(scene, "Second", &j) : nullptr;
  scene.EndLoad();
  if (!sameLoad) {
    Frames(1);
    second = &AddManager(scene, "Second", &j);
  }
  const Ref<Manager> secondRef(second);

  EXPECT_TRUE(first.claimed);
  EXPECT_FALSE(second->claimed);
  EXPECT_FALSE(second->Enabled()) << "inert from the moment it lost";
  EXPECT_EQ(scene.Get<Manager>(), &first);
  Frames(1);
  EXPECT_FALSE(secondRef) << "the second manager's object is destroyed at the end of the frame";
  Frames(sameLoad ? 2 : 1);
  EXPECT_EQ(scene.FindByName("Second"), nullptr);
  EXPECT_NE(scene.FindByName("First"), nullptr);
  EXPECT_EQ(scene.Get<Manager>(), &first);
  EXPECT_EQ(j, (std::vector<std::string>{"First.Start", "First.Update", "First.Update",
                                          "First.Update"}));
  EXPECT_EQ(log.Count("second Manager removed: Second"), 1);
}

INSTANTIATE_TEST_SUITE_P(Loads, SecondManager, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SameLoad" : "LaterFrame"; });

using ManagerPlace = TestScene;

TEST_F(ManagerPlace, AManagerBeingDestroyedFreesItsPlaceForTheNextOne) {
  Manager& first = AddManager(scene, "First");
  scene.DestroyImmediate(first.Object());
  EXPECT_EQ(scene.Get<Manager>(), nullptr);

  Manager& next = AddManager(scene, "Next");
  EXPECT_TRUE(next.claimed) << "a gone manager holds no place";
  EXPECT_EQ(scene.Get<Manager>(), &next);
}

TEST(SceneRegistry, ADestroyedSceneLeavesNoManagerBehind) {
  Ref<Manager> kept;
  {
    Scene old;
    AddManager(old, "Manager");
    kept = old.Get<Manager>();
    ASSERT_TRUE(kept);
  }
  EXPECT_FALSE(kept) << "a handle to the old scene's manager reads as gone";
  Scene fresh;
  EXPECT_EQ(fresh.Get<Manager>(), nullptr) << "the next scene starts with no manager";
  EXPECT_TRUE(AddManager(fresh, "Manager").claimed);
}

}  // namespace
}  // namespace engine::testing
