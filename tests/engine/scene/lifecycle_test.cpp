// How the scene calls a component's reactions: creation before first start for a whole scene,
// first start of a copy before its first frame, disable and destroy in order.
#include <algorithm>
#include <functional>
#include <utility>

#include "test_scene.h"

namespace engine::testing {

// The operation names are strings kept apart from the member pointers, so renaming a method does
// not rename its operation.
ENGINE_REGISTER(Recorder, c) {
  c.Op("Ping", &Recorder::Ping);
  c.Op("Tick", &Recorder::Tick);
}

namespace {

using Journal = std::vector<std::string>;

// Keeps the journal's order. The dot is part of the match: ".Update" takes "a.Update" but not
// "a.FixedUpdate" or "a.LateUpdate", which also end in "Update".
std::vector<std::string> Only(const Journal& journal, const std::string& reaction) {
  std::vector<std::string> out;
  for (const auto& line : journal)
    if (line.ends_with("." + reaction)) out.push_back(line);
  return out;
}

// Gives the first occurrence, so a line repeated over several frames counts from its earliest one.
// A missing line gives -1, below each real index, and therefore fails a check that expects it to
// come later than something found.
std::ptrdiff_t IndexOf(const Journal& journal, const std::string& line) {
  auto it = std::find(journal.begin(), journal.end(), line);
  return it == journal.end() ? -1 : it - journal.begin();
}

using LifecycleTest = TestScene;

TEST_F(LifecycleTest, EveryComponentOfALoadedSceneWakesBeforeAnyStarts) {
  scene.BeginLoad();
  GameObject& a = scene.CreateObject("A");
  a.AddComponent<Recorder>(&j, "a");
  GameObject& b = scene.CreateObject("B", &a);
  b.AddComponent<Recorder>(&j, "b");
  scene.CreateObject("C").AddComponent<Recorder>(&j, "c");
  EXPECT_TRUE(j.empty()) << "nothing wakes while the scene is being built";
  scene.EndLoad();
  Frames(1, Time::kFixedStep);  // a frame with exactly one physics step

  // c is built last, so its Awake stands for the end of the waking pass. Even a's Start has to
  // come after it, which would fail if each component woke and started in one go.
  const auto lastAwake = IndexOf(j, "c.Awake");
  for (const char* s : {"a.Start", "b.Start", "c.Start"}) EXPECT_GT(IndexOf(j, s), lastAwake) << s;
  EXPECT_LT(IndexOf(j, "a.Awake"), IndexOf(j, "a.OnEnable"));
  EXPECT_LT(IndexOf(j, "c.Start"), IndexOf(j, "a.FixedUpdate"));
  EXPECT_LT(IndexOf(j, "a.FixedUpdate"), IndexOf(j, "a.Update"));
  EXPECT_LT(IndexOf(j, "a.Update"), IndexOf(j, "a.LateUpdate"));
}

// Spawns a copy of a template from its Update, once.
class Spawner : public Component {
  ENGINE_COMPONENT(Spawner)
  Spawner(Journal* j, const Template* t) : journal(j), tmpl(t) {}
  // "spawn" is written directly before Instantiate, so the journal shows what the copy does from
  // inside that call. The flag is needed because Update comes round again in the test's second
  // frame.
  void Update() override {
    if (spawned) return;
    spawned = true;
    journal->push_back("spawn");
    GetScene().Instantiate(*tmpl, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
  }
  Journal* journal;
  // Borrowed, not owned: the template has to live until the first Update has copied it.
  const Template* tmpl;
  bool spawned = false;
};
ENGINE_REGISTER(Spawner, c) {}

TEST_F(LifecycleTest, ACopyMadeDuringAFrameStartsBeforeItsFirstFrameStep) {
  // The builder captures by reference and runs only when the Spawner instantiates the template, in
  // the middle of a frame. The journal and the template must both still exist then.
  Template tmpl{"Copy", [&](GameObject& root) {
                  root.AddComponent<Recorder>(&j, "root");
                  scene.CreateObject("Wheel", &root).AddComponent<Recorder>(&j, "wheel");
                }};
  scene.CreateObject("Spawner").AddComponent<Spawner>(&j, &tmpl);
  Frames(1);
  // Both parts of the copy woke right after it was built, before anything else happened.
  ASSERT_EQ(Only(j, "Awake"), (Journal{"root.Awake", "wheel.Awake"}));
  // Exactly one place after "spawn" means that no other line came between the request and the
  // root's waking.
  EXPECT_EQ(IndexOf(j, "root.Awake"), IndexOf(j, "spawn") + 1);
  EXPECT_EQ(IndexOf(j, "root.Update"), -1) << "no frame step in the frame it was made";
  Frames(1);
  EXPECT_LT(IndexOf(j, "wheel.Start"), IndexOf(j, "root.Update"));
  EXPECT_LT(IndexOf(j, "root.Start"), IndexOf(j, "root.FixedUpdate"));
  GameObject* copy = scene.Find("Copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTransform().Position(), Vec3(1, 2, 3));
}

TEST_F(LifecycleTest, HiddenObjectsWakeWhenFirstShownAndDisableWhenHidden) {
  GameObject& panel = scene.CreateObject("Panel");
  // The panel is hidden before the label gets its component, so that component is added while not
  // showing and its Awake is still owed when the panel is first shown.
  panel.SetActive(false);
  GameObject& label = scene.CreateObject("Label", &panel);
  label.AddComponent<Recorder>(&j, "label");
  Frames(2);
  EXPECT_TRUE(j.empty());
  EXPECT_FALSE(label.Showing());

  panel.SetActive(true);
  // Compared before a frame has run: both reactions have to happen inside SetActive itself.
  EXPECT_EQ(j, (Journal{"label.Awake", "label.OnEnable"}));
  Frames(1);
  panel.SetActive(false);
  EXPECT_EQ(j.back(), "label.OnDisable");
  // Hiding the panel leaves the label's own flag alone; only Showing takes the parents into
  // account.
  EXPECT_TRUE(label.ActiveSelf());
  EXPECT_FALSE(label.Showing());
  j.clear();
  Frames(1);
  EXPECT_TRUE(j.empty()) << "hidden components get no frame steps";
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndRunsDisableThenDestroy) {
  GameObject& car = scene.CreateObject("Car");
  car.AddComponent<Recorder>(&j, "car");
  scene.CreateObject("Wheel", &car).AddComponent<Recorder>(&j, "wheel");
  Frames(1);
  ObjectRef ref(&car);
  j.clear();

  scene.Destroy(car);
  EXPECT_TRUE(ref) << "still there until the end of the frame";
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(scene.Find("Car"), nullptr);
  // The number of physics steps in the frame is not the point here, and their lines would upset
  // the exact comparison that follows.
  std::erase_if(j, [](const std::string& s) { return s.ends_with("FixedUpdate"); });
  // The doomed objects still get a whole frame of Update and LateUpdate. After that each object
  // finishes its disable and destroy before the next one begins, parent first, rather than all
  // disables coming before all destroys.
  EXPECT_EQ(j, (Journal{"car.Update", "wheel.Update", "car.LateUpdate", "wheel.LateUpdate",
                        "car.OnDisable", "car.OnDestroy", "wheel.OnDisable", "wheel.OnDestroy"}))
      << ::testing::PrintToString(j);
}

// Runs whatever the test gives it in its Update, before recording it.
class Meddler : public Recorder {
 public:
  using Recorder::Recorder;
  void Update() override {
    // The first frame runs before the test sets act, and calling an empty std::function throws.
    if (act) act();
    Recorder::Update();
  }
  std::function<void()> act;
};

TEST_F(LifecycleTest, FrameStepsKeepTheirOrderWhileOthersAreDestroyedHiddenAndShownAgain) {
  // M, third in the list, meddles with the others in the middle of a pass.
  std::vector<GameObject*> objects;
  // Both lists share their indices: 0 A, 1 B, 2 M, 3 C, 4 D, 5 E, 6 F. Once the meddling has
  // destroyed A and C, entries 0 and 3 point at nothing and must not be used.
  std::vector<Recorder*> recorders;
  Meddler* meddler = nullptr;
  for (const char* name : {"A", "B", "M", "C", "D", "E", "F"}) {
    objects.push_back(&scene.CreateObject(name));
    if (*name == 'M') {
      meddler = &objects.back()->AddComponent<Meddler>(&j, name);
      recorders.push_back(meddler);
    } else {
      recorders.push_back(&objects.back()->AddComponent<Recorder>(&j, name));
    }
  }
  // Each call runs one more frame, so the calls below depend on their order.
  auto updates = [&] {
    j.clear();
    scene.RunFrame(1.0f / 60);
    return Only(j, "Update");
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(updates(), (V{"A.Update", "B.Update", "M.Update", "C.Update", "D.Update",
                          "E.Update", "F.Update"}));

  // After their turn: A destroyed at once, B hidden; before theirs: C destroyed at once, D
  // disabled, E hidden.
  bool meddle = true;
  meddler->act = [&] {
    // exchange returns true once and leaves false behind, so later frames return here instead of
    // destroying A and C again through dead pointers.
    if (!std::exchange(meddle, false)) return;
    scene.DestroyImmediate(*objects[0]);
    objects[1]->SetActive(false);
    scene.DestroyImmediate(*objects[3]);
    recorders[4]->SetEnabled(false);
    objects[5]->SetActive(false);
  };
  // A and B had their turn before M acted, so their lines stay for this frame; C, D and E drop out
  // of the pass already under way. The next frame has only M and F.
  EXPECT_EQ(updates(), (V{"A.Update", "B.Update", "M.Update", "F.Update"}));
  EXPECT_EQ(updates(), (V{"M.Update", "F.Update"}));

  // Shown and enabled again they come back in their old places, not after the rest.
  objects[5]->SetActive(true);
  recorders[4]->SetEnabled(true);
  objects[1]->SetActive(true);
  EXPECT_EQ(updates(), (V{"B.Update", "M.Update", "D.Update", "E.Update", "F.Update"}));
  // This destroy is deferred, so D still updates in the next frame and is missing from the one
  // after.
  scene.Destroy(*objects[4]);
  EXPECT_EQ(updates(), (V{"B.Update", "M.Update", "D.Update", "E.Update", "F.Update"}));
  EXPECT_EQ(updates(), (V{"B.Update", "M.Update", "E.Update", "F.Update"}));
}

TEST_F(LifecycleTest, WeakReferencesReadAsMissingOnceTheTargetIsGone) {
  struct Case {
    const char* name;
    std::function<void(GameObject&)> destroy;
    // A deferred destroy needs one frame to take effect; the immediate one must show with none.
    int framesAfter;
  };
  const Case cases[] = {
      {"deferred", [&](GameObject& o) { scene.Destroy(o); }, 1},
      {"immediate", [&](GameObject& o) { scene.DestroyImmediate(o); }, 0},
      {"parent destroyed", [&](GameObject& o) { scene.Destroy(*o.Parent()); }, 1},
  };
  for (const Case& c : cases) {
    GameObject& parent = scene.CreateObject("Parent");
    GameObject& o = scene.CreateObject("Target", &parent);
    Ref<Recorder> component(&o.AddComponent<Recorder>(&j, "t"));
    ObjectRef object(&o);
    c.destroy(o);
    Frames(c.framesAfter);
    EXPECT_FALSE(object) << c.name;
    EXPECT_FALSE(component) << c.name;
    EXPECT_EQ(component.Get(), nullptr) << c.name;
    // The first two cases leave the parent alive, so it is removed before the next case creates
    // another of that name. In the last case it is already gone and Find returns null.
    if (ObjectRef p(scene.Find("Parent")); p) scene.DestroyImmediate(*p);
  }
}

// Reaching through a handle whose target is gone is a fault of the code, not a null to carry on
// with: it stops the program with the handle's place, in every build type.
TEST_F(LifecycleTest, ReachingThroughAStaleOrEmptyReferenceAbortsWithWhy) {
  // This style starts the test program anew for each death check instead of only forking, which
  // matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  GameObject& o = scene.CreateObject("Target");
  Ref<Recorder> component(&o.AddComponent<Recorder>(&j, "t"));
  ObjectRef object(&o);
  scene.DestroyImmediate(o);
  ASSERT_FALSE(object);
  const char* stale = "check failed at engine/scene/ref.h:[0-9]+: a Ref was dereferenced after "
                      "its target was destroyed";
  // The scene fixture keeps the log off stderr; the death shows what the log says.
  EXPECT_DEATH((log::SetStderrEnabled(true), (void)object->Name()), stale);
  // The same check has to guard operator* as well as the arrow. Logging is switched on in the
  // dying child process only, so the parent's stays as it was.
  EXPECT_DEATH((log::SetStderrEnabled(true), (void)(*component).Object()), stale);
  EXPECT_DEATH((log::SetStderrEnabled(true), (void)ObjectRef()->Name()),
               "check failed at engine/scene/ref.h:[0-9]+: an empty Ref was dereferenced");
}

TEST_F(LifecycleTest, AChildIndexPastTheChildrenAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  GameObject& parent = scene.CreateObject("Parent");
  scene.CreateObject("Only", &parent);
  EXPECT_EQ(parent.Child(0).Name(), "Only");
  // With one child the only valid index is 0, so 1 is the first one past the end.
  EXPECT_DEATH((log::SetStderrEnabled(true), (void)parent.Child(1)),
               "check failed at engine/scene/game_object.h:[0-9]+: child index outside the "
               "object's children");
}

TEST_F(LifecycleTest, DelayedDestroyCountsGameTime) {
  GameObject& smoke = scene.CreateObject("Smoke");
  ObjectRef ref(&smoke);
  scene.Destroy(smoke, 1.0);
  Seconds(0.5);
  EXPECT_TRUE(ref);
  scene.SetTimeScale(0);
  Seconds(5);
  EXPECT_TRUE(ref) << "time scale 0 freezes a delayed destroy";
  scene.SetTimeScale(1);
  // Game time is now 0.5 + 0.6 = 1.1 s, past the 1.0 s delay. Had the 5 frozen seconds counted,
  // the object would have been gone at the check before.
  Seconds(0.6);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, LookupOnObjectParentsChildrenAndScene) {
  GameObject& root = scene.CreateObject("UI");
  GameObject& panel = scene.CreateObject("Panel", &root);
  GameObject& hidden = scene.CreateObject("Hidden", &panel);
  hidden.SetActive(false);
  Recorder& deep = hidden.AddComponent<Recorder>(&j, "deep");
  Recorder& top = root.AddComponent<Recorder>(&j, "top");

  EXPECT_EQ(panel.GetComponent<Recorder>(), nullptr);
  // The search begins at the object itself and finds its component although the object is
  // inactive.
  EXPECT_EQ(hidden.GetComponentInParent<Recorder>(), &deep);
  EXPECT_EQ(panel.GetComponentInParent<Recorder>(), &top);
  EXPECT_EQ(panel.GetComponentInChildren<Recorder>(), nullptr) << "inactive skipped by default";
  EXPECT_EQ(panel.GetComponentInChildren<Recorder>(true), &deep);
  // deep was added before top, so the result does not simply follow the order of adding.
  EXPECT_EQ(scene.FindFirst<Recorder>(), &top);
  EXPECT_EQ(scene.Find("UI/Panel/Hidden"), &hidden);
  EXPECT_EQ(scene.Find("UI/Nothing"), nullptr);
  EXPECT_EQ(hidden.Path(), "UI/Panel/Hidden");
  EXPECT_EQ(&root.Child(0), &panel);
}

TEST_F(LifecycleTest, ReparentingKeepsTheWorldPoseAndFollowsTheNewParentsVisibility) {
  GameObject& a = scene.CreateObject("A");
  a.GetTransform().SetPosition(Vec3(10, 0, 0));
  GameObject& b = scene.CreateObject("B");
  b.SetActive(false);
  GameObject& child = scene.CreateObject("Child", &a);
  child.GetTransform().SetLocalPosition(Vec3(1, 0, 0));
  b.GetTransform().SetPosition(Vec3(0, 5, 0));

  child.SetParent(&b);
  EXPECT_EQ(child.Parent(), &b);
  EXPECT_EQ(a.ChildCount(), 0u);
  EXPECT_FALSE(child.Showing());
  // The world position was 10 + 1 = 11 along x under a. Under b, at y = 5, the local position has
  // to become (11, -5, 0) to keep it.
  EXPECT_NEAR(glm::distance(child.GetTransform().Position(), Vec3(11, 0, 0)), 0, 1e-5);
  child.SetParent(nullptr);
  EXPECT_TRUE(child.Showing());
  // An object that loses its parent joins the roots at the end, after A and B.
  EXPECT_EQ(scene.Roots().back().get(), &child);
}

}  // namespace
}  // namespace engine::testing
