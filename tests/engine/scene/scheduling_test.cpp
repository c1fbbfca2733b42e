// Calls scheduled by name and routines, in game time.
#include "test_scene.h"

namespace engine::testing {
namespace {

using Journal = std::vector<std::string>;
using SchedulingTest = TestScene;

// Compares whole lines, so "second@6" would not count "second@61".
int CountOf(const Journal& j, const std::string& line) {
  return int(std::count(j.begin(), j.end(), line));
}

struct InvokeCase {
  const char* name;
  // Runs on a fresh Recorder before the time scale is changed, so delays are always set up at
  // scale 1.
  std::function<void(Recorder&, Scene&)> schedule;
  double seconds;    // game seconds run after scheduling (time scale 1 unless frozen)
  float timeScale;
  int expectedPings;
};

TEST_F(SchedulingTest, ScheduledCallsTable) {
  const InvokeCase cases[] = {
      {"once after its delay", [](Recorder& r, Scene&) { r.Invoke("Ping", 1.0); }, 1.05, 1, 1},
      {"not before its delay", [](Recorder& r, Scene&) { r.Invoke("Ping", 1.0); }, 0.95, 1, 0},
      {"scheduling twice runs twice",
       [](Recorder& r, Scene&) {
         r.Invoke("Ping", 0.5);
         r.Invoke("Ping", 0.5);
       },
       1.0, 1, 2},
      {"repeat every second, first after one", [](Recorder& r, Scene&) {
         r.InvokeRepeating("Ping", 1, 1);
       }, 3.5, 1, 3},
      {"cancel removes every pending call of the name",
       [](Recorder& r, Scene&) {
         r.Invoke("Ping", 0.5);
         r.Invoke("Ping", 2.0);
         r.InvokeRepeating("Ping", 1, 1);
         r.Invoke("Tick", 0.5);
         // Comes after the three Ping calls because it removes what is pending at that moment,
         // both the single calls and the repeating one.
         r.CancelInvoke("Ping");
       },
       3.0, 1, 0},
      {"time scale 0 freezes them", [](Recorder& r, Scene&) { r.InvokeRepeating("Ping", 1, 1); },
       5.0, 0, 0},
      {"delays count game time: half speed", [](Recorder& r, Scene&) { r.Invoke("Ping", 1.0); },
       1.5, 0.5f, 0},
      {"gone with the component",
       [](Recorder& r, Scene& s) {
         r.Invoke("Ping", 1.0);
         s.Destroy(r.Object());
       },
       2.0, 1, 0},
  };
  for (const InvokeCase& c : cases) {
    j.clear();
    // The case name doubles as the object's name and is looked up again below, so it must not
    // contain "/" or "\", which Find reads as path syntax.
    GameObject& o = scene.CreateObject(c.name);
    Recorder& r = o.AddComponent<Recorder>(&j, "r");
    c.schedule(r, scene);
    scene.SetTimeScale(c.timeScale);
    Seconds(c.seconds);
    // Back to normal speed before the next row, which schedules before it sets its own scale.
    scene.SetTimeScale(1);
    EXPECT_EQ(CountOf(j, "r.Ping"), c.expectedPings) << c.name;
    // The journal is shared and each Recorder writes "r.Ping", so a repeating call left alive
    // would be counted in the next row. The last row has already destroyed its object, and then
    // there is nothing to remove.
    if (ObjectRef ref(scene.Find(c.name)); ref) scene.DestroyImmediate(*ref);
  }
}

struct Canceller : Component {
  ENGINE_COMPONENT(Canceller)
  int runs = 0;
  void Off() {
    ++runs;
    // Cancels the name under which it is itself being called, while the scene is still working
    // through the calls due in that frame.
    CancelInvoke("Off");
  }
};
ENGINE_REGISTER(Canceller, c) { c.Op("Off", &Canceller::Off); }

TEST_F(SchedulingTest, ACallCancelledByAnEarlierCallInTheSameFrameDoesNotRun) {
  // Two calls due in the same frame; the first cancels the name, so the second never runs.
  GameObject& o = scene.CreateObject("O");
  auto& c = o.AddComponent<Canceller>();
  c.Invoke("Off", 1.0);
  c.Invoke("Off", 1.0);
  Seconds(1.5);
  EXPECT_EQ(c.runs, 1);
  EXPECT_FALSE(c.IsInvoking("Off"));
}

class Walker : public Component {
  ENGINE_COMPONENT(Walker)
 public:
  explicit Walker(Journal* j) : journal(j) {}
  // Passes through the waits one after another and notes the frame number after each, so the
  // journal shows exactly when it resumed.
  Routine Steps() {
    journal->push_back("begin@" + std::to_string(GetTime().frameCount));
    co_await NextFrame();
    journal->push_back("next@" + std::to_string(GetTime().frameCount));
    co_await WaitSeconds(1.0);
    journal->push_back("second@" + std::to_string(GetTime().frameCount));
    co_await EndOfFrame();
    journal->push_back("end@" + std::to_string(GetTime().frameCount));
    // The condition reads a member through this, so it may be polled only while the component
    // lives. The scene ends routines together with their object.
    co_await WaitUntil([this] { return go; });
    journal->push_back("until@" + std::to_string(GetTime().frameCount));
  }
  // Marks the LateUpdate of each frame, against which the test places the end-of-frame wait.
  void LateUpdate() override { journal->push_back("late@" + std::to_string(GetTime().frameCount)); }
  Journal* journal;
  bool go = false;
};
ENGINE_REGISTER(Walker, c) {}

TEST_F(SchedulingTest, RoutineWaitsResumeAtTheirPointsOfTheFrame) {
  GameObject& o = scene.CreateObject("W");
  Walker& w = o.AddComponent<Walker>(&j);
  Frames(1);  // frame 1: Walker starts
  j.clear();
  w.StartRoutine(w.Steps());
  EXPECT_EQ(j, (Journal{"begin@1"})) << "runs up to its first wait at once";
  Frames(1);  // frame 2
  EXPECT_EQ(j[1], "next@2");
  j.clear();
  Frames(59);  // frames 3..61: 59/60 s later, not yet a full second
  EXPECT_EQ(CountOf(j, "second@61"), 0);
  Frames(1);  // frame 62: one second after frame 2
  EXPECT_EQ(CountOf(j, "second@62"), 1);
  // The end-of-frame wait resumes after LateUpdate of the same frame.
  ASSERT_GE(j.size(), 3u);
  EXPECT_EQ(j[j.size() - 3], "second@62");
  EXPECT_EQ(j[j.size() - 2], "late@62");
  EXPECT_EQ(j.back(), "end@62");
  // Frames 63 to 65 poll the condition while go is false. It is set before frame 66, which is
  // where the routine resumes and finishes.
  Frames(3);
  w.go = true;
  Frames(1);
  EXPECT_EQ(CountOf(j, "until@66"), 1) << "polled after the frame step of the frame it turns true";
  EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(SchedulingTest, RoutinesFreezeAtTimeScaleZeroAndEndWithTheirObject) {
  GameObject& o = scene.CreateObject("W");
  Walker& w = o.AddComponent<Walker>(&j);
  w.StartRoutine(w.Steps());
  // This frame takes the routine past NextFrame and into its one-second wait, which is the wait
  // that has to freeze.
  Frames(1);
  scene.SetTimeScale(0);
  Seconds(3);
  EXPECT_EQ(CountOf(j, "second@" + std::to_string(scene.GetTime().frameCount)), 0);
  for (const auto& line : j) EXPECT_FALSE(line.starts_with("second")) << "waited at scale 0";
  scene.SetTimeScale(1);
  o.SetActive(false);
  EXPECT_EQ(scene.RoutineCount(), 0u) << "deactivating the object ends its routines";
  // Showing the object again must not revive the routine. Two seconds would be enough for the
  // one-second wait to end if it had survived.
  o.SetActive(true);
  Seconds(2);
  for (const auto& line : j) EXPECT_FALSE(line.starts_with("second"));
}

}  // namespace
}  // namespace engine::testing
