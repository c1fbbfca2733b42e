// Named animations: poses at times, events once per pass, loops, speed, stop, and set-up errors.
#include "engine/graphics/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine::testing {
namespace {

// Counts the events it receives; a few of them act on the animation itself.
class Door : public Component {
  ENGINE_COMPONENT(Door)
 public:
  // The journal keeps call order, so a test can compare the exact sequence of events and not
  // merely their number.
  void Opened() { journal.push_back("Opened"); }
  // The loudness is cut to a whole number before it is written, so 3.0 becomes "Creak 3" and the
  // journals compare as plain text.
  void Creak(double loudness) { journal.push_back("Creak " + std::to_string(int(loudness))); }
  // Stops the animation from inside one of its own events, while the frame that fired it is still
  // being processed.
  void Halt() {
    journal.push_back("Halt");
    Object().GetComponent<Animation>()->Stop();
  }
  // Starts another clip from inside an event, so the playing clip changes while the old one is
  // still handling its frame.
  void Switch() {
    journal.push_back("Switch");
    Object().GetComponent<Animation>()->Play("Close");
  }
  std::vector<std::string> journal;
};

// Clip events refer to operations by these strings, so they must match the names the tests pass to
// Event.
ENGINE_REGISTER(Door, c) {
  c.Op("Opened", &Door::Opened);
  c.Op("Creak", &Door::Creak);
  c.Op("Halt", &Door::Halt);
  c.Op("Switch", &Door::Switch);
}

// A second listener with an operation of the same name.
class Alarm : public Component {
  ENGINE_COMPONENT(Alarm)
 public:
  void Opened() { ++rings; }
  int rings = 0;
};

ENGINE_REGISTER(Alarm, c) { c.Op("Opened", &Alarm::Opened); }

constexpr float kFrame = 0.1f;

// Sets up a "House" that carries the door and the animation, with a child "Hinge" for clips to
// move. The raw pointers refer to things created through the scene member and are used only while
// it lives.
class AnimationTest : public ::testing::Test {
 protected:
  AnimationTest() {
    log::SetStderrEnabled(false);
    object = &scene.CreateObject("House");
    hinge = &scene.CreateObject("Hinge", object);
    door = &object->AddComponent<Door>();
    anim = &object->AddComponent<Animation>();
    // A frame of zero length lets the new components go through a frame before the test begins,
    // without any time passing.
    scene.RunFrame(0);
  }
  ~AnimationTest() override { log::SetStderrEnabled(true); }

  // Slides the hinge from x 0 to x 10 over one second.
  AnimationClip Slide(WrapMode wrap = WrapMode::Once, KeyInterpolation how = KeyInterpolation::Linear) {
    // With linear keys x is ten times the clip time in seconds, so the tests read the playback
    // position straight from the hinge: x 4 means 0.4 s.
    AnimationClip clip{"Open", wrap, how};
    clip.Track("Hinge").Position(0, {0, 0, 0}).Position(1, {10, 0, 0});
    return clip;
  }
  void Frames(int n, float dt = kFrame) {
    // Time is added up in separate steps, so sums such as ten times 0.1 s carry rounding; hence
    // the tolerances on most poses.
    for (int i = 0; i < n; ++i) scene.RunFrame(dt);
  }
  float X() const { return hinge->GetTransform().LocalPosition().x; }

  Scene scene;
  GameObject* object;
  GameObject* hinge;
  Door* door;
  Animation* anim;
};

TEST_F(AnimationTest, PosesBetweenKeysFollowTheInterpolation) {
  struct Case {
    KeyInterpolation how;
    float time, x;
  };
  // The smooth values follow 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625, which over 10
  // units gives 1.5625.
  const Case cases[] = {
      {KeyInterpolation::Linear, 0.25f, 2.5f}, {KeyInterpolation::Linear, 0.5f, 5},
      {KeyInterpolation::Smooth, 0.25f, 1.5625f}, {KeyInterpolation::Smooth, 0.5f, 5},
      {KeyInterpolation::Smooth, 0.75f, 8.4375f}, {KeyInterpolation::Linear, 1.0f, 10},
      {KeyInterpolation::Linear, 3.0f, 10},  // a clip played once holds its last pose
  };
  for (const Case& c : cases) {
    // The name is "Open" in each round, so adding a clip again under a known name must succeed and
    // put the new interpolation in force.
    ASSERT_TRUE(anim->AddClip(Slide(WrapMode::Once, c.how)));
    // Play lets a clip that is already playing go on, and the first case leaves it a quarter of
    // the way through. Stopping first makes each case start from time 0.
    anim->Stop();
    anim->Play("Open");
    scene.RunFrame(c.time);
    EXPECT_NEAR(X(), c.x, 1e-4f) << "at " << c.time << (c.how == KeyInterpolation::Smooth ? " smooth" : " linear");
  }
}

TEST_F(AnimationTest, RotationAndScaleKeysAreSampledToo) {
  AnimationClip clip{"Turn"};
  // Track without a name animates the object that holds the animation, not a child. Half way, the
  // keys give 45 degrees and a scale of 1 + (3 - 1) * 0.5 = 2.
  clip.Track().Rotation(0, Vec3(0, 0, 0)).Rotation(1, Vec3(0, 90, 0)).Scale(0, Vec3(1)).Scale(1, Vec3(3));
  ASSERT_TRUE(anim->AddClip(std::move(clip)));
  anim->Play("Turn");
  scene.RunFrame(0.5f);
  const Transform& t = object->GetTransform();
  EXPECT_NEAR(t.LocalEulerAngles().y, 45, 1e-3f);
  EXPECT_NEAR(t.LocalScale().x, 2, 1e-5f);
  EXPECT_NEAR(hinge->GetTransform().LocalPosition().x, 0, 0) << "a track without keys leaves its object alone";
}

TEST_F(AnimationTest, PlayOnceStopsAtTheEndAndPlayingAgainStartsOver) {
  ASSERT_TRUE(anim->AddClip(Slide()));
  EXPECT_TRUE(anim->Play("Open"));
  EXPECT_TRUE(anim->IsPlaying("Open"));
  // The checks are made at about 0.9 s and 1.1 s, clear of the end at 1 s, where rounding in the
  // summed steps could tip the result either way.
  Frames(9);
  EXPECT_TRUE(anim->IsPlaying("Open"));
  Frames(2);
  EXPECT_FALSE(anim->IsPlaying("Open"));
  EXPECT_FLOAT_EQ(X(), 10);
  anim->Play("Open");
  // No frame has run since Play, so the pose at time 0 must have been applied by Play itself.
  EXPECT_FLOAT_EQ(X(), 0) << "the first pose is taken at once";
  Frames(3);
  EXPECT_NEAR(X(), 3, 1e-4f);
}

TEST_F(AnimationTest, PlayingTheClipThatPlaysLetsItGoOn) {
  ASSERT_TRUE(anim->AddClip(Slide()));
  anim->Play("Open");
  Frames(4);
  anim->Play("Open");
  Frames(1);
  // Five frames in all give 0.5 s and x 5; a restart at the second Play would have left x at 1.
  EXPECT_NEAR(X(), 5, 1e-4f);
}

TEST_F(AnimationTest, ALoopWrapsAndEventsFireOncePerPass) {
  AnimationClip clip = Slide(WrapMode::Loop);
  // The events at 0 and 1.0 sit on the two sides of the wrap, and their different arguments show
  // which of them fired.
  clip.Event(0, "Creak", "Door", 3.0).Event(0.5f, "Opened").Event(1.0f, "Creak", "Door", 9.0);
  ASSERT_TRUE(anim->AddClip(std::move(clip)));
  anim->Play("Open");
  struct Step {
    float dt;
    float x;
    std::vector<std::string> fired;
  };
  // The clip time after each step is 0.3, 0.6, 0.2, 0.2 and 0.2. The third step runs from 0.6 to
  // 1.2, past the end event and the start event, but stops short of "Opened" at 0.5.
  const Step steps[] = {
      {0.3f, 3, {"Creak 3"}},
      {0.3f, 6, {"Opened"}},
      {0.6f, 2, {"Creak 9", "Creak 3"}},    // across the wrap: the end of one pass, the start of the next
      {2.0f, 2, {"Opened", "Creak 9", "Creak 3", "Opened", "Creak 9", "Creak 3"}},  // two passes in one frame
      {0.0f, 2, {}},
  };
  for (const Step& s : steps) {
    // Clearing after Play and before the frame also shows that the event at time 0 fires in the
    // first frame, not within Play.
    door->journal.clear();
    scene.RunFrame(s.dt);
    EXPECT_NEAR(X(), s.x, 1e-3f) << "after " << s.dt;
    EXPECT_EQ(door->journal, s.fired) << "after " << s.dt;
  }
  EXPECT_TRUE(anim->IsPlaying("Open"));
}

TEST_F(AnimationTest, SpeedScalesPlaybackAndTimeScaleZeroFreezesIt) {
  ASSERT_TRUE(anim->AddClip(Slide(WrapMode::Loop)));
  anim->Play("Open");
  struct Case {
    float speed, timeScale, x;  // after one frame more of 0.1 s
  };
  // The cases share one playback, so x adds up: 1, then +2, then +0.5. Zero time scale, zero speed
  // and negative speed add nothing, so a negative speed does not play backwards. The last adds 10
  // * 0.1 * 3 * 0.5 = 1.5.
  const Case cases[] = {{1, 1, 1}, {2, 1, 3}, {0.5f, 1, 3.5f}, {1, 0, 3.5f}, {0, 1, 3.5f}, {-1, 1, 3.5f}, {3, 0.5f, 5}};
  for (const Case& c : cases) {
    anim->speed = c.speed;
    scene.SetTimeScale(c.timeScale);
    scene.RunFrame(kFrame);
    EXPECT_NEAR(X(), c.x, 1e-3f) << "speed " << c.speed << ", time scale " << c.timeScale;
  }
}

TEST_F(AnimationTest, StopKeepsThePoseAndFiresNothingMore) {
  AnimationClip clip = Slide();
  clip.Event(0.8f, "Opened");
  ASSERT_TRUE(anim->AddClip(std::move(clip)));
  anim->Play("Open");
  Frames(4);
  anim->Stop();
  EXPECT_FALSE(anim->IsPlayingAny());
  // Ten more frames would have carried the clip past the event at 0.8 s and past its end.
  Frames(10);
  EXPECT_NEAR(X(), 4, 1e-4f);
  EXPECT_TRUE(door->journal.empty());
}

TEST_F(AnimationTest, AnEventWithoutAClassReachesEveryComponentWithTheOperation) {
  Alarm& alarm = object->AddComponent<Alarm>();
  AnimationClip clip = Slide();
  clip.Event(0.5f, "Opened");
  ASSERT_TRUE(anim->AddClip(std::move(clip)));
  anim->Play("Open");
  Frames(6);
  EXPECT_EQ(door->journal, std::vector<std::string>{"Opened"});
  EXPECT_EQ(alarm.rings, 1);
}

TEST_F(AnimationTest, AnEventMayStopOrReplaceTheClipThatFiredIt) {
  AnimationClip open = Slide();
  // Five frames would pass both events, so a missing "Opened" can only come from the stop at 0.2
  // s.
  open.Event(0.2f, "Halt").Event(0.3f, "Opened");
  ASSERT_TRUE(anim->AddClip(std::move(open)));
  anim->Play("Open");
  Frames(5);
  EXPECT_EQ(door->journal, std::vector<std::string>{"Halt"}) << "what comes after the stop is not fired";
  EXPECT_FALSE(anim->IsPlayingAny());

  AnimationClip swap = Slide();
  // Slide names its clip "Open", so it needs another name to stand beside the clip added above.
  swap.name = "Swap";
  swap.Event(0.2f, "Switch");
  AnimationClip close{"Close"};
  // Close keeps x at -1 or below, a range the other clips never reach, so the pose tells which
  // clip set it.
  close.Track("Hinge").Position(0, {-1, 0, 0}).Position(1, {-11, 0, 0});
  ASSERT_TRUE(anim->AddClip(std::move(swap)));
  ASSERT_TRUE(anim->AddClip(std::move(close)));
  door->journal.clear();
  anim->Play("Swap");
  Frames(3);
  EXPECT_EQ(door->journal, std::vector<std::string>{"Switch"});
  EXPECT_TRUE(anim->IsPlaying("Close"));
  // The second frame reaches 0.2 s and switches; the third gives Close its first 0.1 s, hence -1 -
  // 10 * 0.1 = -2.
  EXPECT_NEAR(X(), -2, 1e-4f);
}

TEST_F(AnimationTest, NamesThatDoNotResolveAreRefusedAtSetUp) {
  struct Case {
    const char* what;
    AnimationClip clip;
  };
  // Starts from an empty clip and applies one edit, so each case has a single reason to be
  // refused.
  auto with = [](auto edit) {
    AnimationClip clip{"Bad"};
    edit(clip);
    return clip;
  };
  const Case cases[] = {
      {"unknown operation", with([](AnimationClip& c) { c.Event(0.1f, "Explode"); })},
      {"unknown class", with([](AnimationClip& c) { c.Event(0.1f, "Opened", "Window"); })},
      {"class without the operation", with([](AnimationClip& c) { c.Event(0.1f, "Creak", "Alarm"); })},
      {"argument missing", with([](AnimationClip& c) { c.Event(0.1f, "Creak", "Door"); })},
      {"argument too many", with([](AnimationClip& c) { c.Event(0.1f, "Opened", "Door", 1.0); })},
      {"no such child", with([](AnimationClip& c) { c.Track("Chimney").Position(0, {}); })},
      {"negative time", with([](AnimationClip& c) { c.Track("Hinge").Position(-1, {}); })},
  };
  // With an Alarm on the object, the case "class without the operation" fails for the missing
  // Creak and not for a missing component.
  object->AddComponent<Alarm>();
  for (const Case& c : cases) {
    // A new capture in each round counts the messages of that case alone: a refused clip must log
    // exactly one line and must not be kept.
    CaptureLog log;
    EXPECT_FALSE(anim->AddClip(c.clip)) << c.what;
    EXPECT_EQ(log.Lines().size(), 1u) << c.what;
    EXPECT_FALSE(anim->HasClip("Bad")) << c.what;
  }
  CaptureLog log;
  EXPECT_FALSE(anim->Play("Bad"));
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(AnimationTest, PlayOnStartAndTheOperationsByName) {
  GameObject& fan = scene.CreateObject("Fan");
  Animation& spin = fan.AddComponent<Animation>();
  AnimationClip clip{"Spin", WrapMode::Loop};
  clip.Track().Rotation(0, Vec3(0, 0, 0)).Rotation(1, Vec3(0, 180, 0)).Rotation(2, Vec3(0, 359, 0));
  ASSERT_TRUE(spin.AddClip(std::move(clip)));
  // The name is set before the object's first frame, and the clip must be running after that frame
  // without a call to Play.
  spin.playOnStart = "Spin";
  scene.RunFrame(kFrame);
  EXPECT_TRUE(spin.IsPlaying("Spin"));

  Value playing;
  // Arguments go in as a list of values and the result comes back through the pointer; the calls
  // below show that both may be left out.
  ASSERT_TRUE(spin.CallOp("IsPlaying", std::vector<Value>{std::string("Spin")}, &playing));
  EXPECT_EQ(playing, Value(true));
  ASSERT_TRUE(spin.CallOp("Stop"));
  EXPECT_FALSE(spin.IsPlayingAny());
  ASSERT_TRUE(spin.CallOp("Play", std::vector<Value>{std::string("Spin")}));
  EXPECT_TRUE(spin.IsPlaying("Spin"));
}

}  // namespace
}  // namespace engine::testing
