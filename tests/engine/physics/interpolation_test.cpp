// Bodies drawn between physics steps. Steps come every 0.02 s and frames at the display's rate:
// an interpolating body shows a pose blended between its last two steps, so it moves the same
// amount every frame (one step behind); an extrapolating one shows its last step carried on by
// its velocity; one that does neither jumps at steps. Teleports, pause and the simulated pose
// seen by FixedUpdate stay exact.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "engine/scene/game_object.h"
#include "physics_scene.h"

namespace engine::testing {
namespace {

constexpr Vec3 kStart{0, 10, 0};
constexpr Vec3 kVelocity{3, 0, 1};  // m/s
constexpr float kSpin = 1.5f;       // rad/s about +y

class InterpolationTest : public PhysicsScene {
 protected:
  // A cube gliding through empty space, turning about its up axis, nothing slowing it.
  Rigidbody& Glider(Interpolation mode, Vec3 at = kStart) {
    GameObject& cube = Box("Glider", at, Vec3One());
    Rigidbody& body = Body(cube);
    body.SetUseGravity(false);
    body.SetAngularDrag(0);
    body.SetInterpolation(mode);
    body.SetVelocity(kVelocity);
    body.SetAngularVelocity(Vec3(0, kSpin, 0));
    return body;
  }
  void Frames(int n, float seconds) {
    for (int i = 0; i < n; ++i) scene.RunFrame(seconds);
  }
  // Degrees clockwise seen from above.
  static float Yaw(const Transform& t) {
    const Vec3 f = t.Forward();
    return std::atan2(f.x, f.z) * 57.2957795f;
  }
};

struct MotionCase {
  Interpolation mode;
  float frameRate;  // frames a second
  const char* story;
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.story; }

class InterpolationMotionTest : public InterpolationTest,
                                public ::testing::WithParamInterface<MotionCase> {};

TEST_P(InterpolationMotionTest, TheDrawnPoseFollowsTheClockOfItsMode) {
  const MotionCase& c = GetParam();
  Rigidbody& body = Glider(c.mode);
  const Transform& t = body.GetTransform();
  const float frame = 1 / c.frameRate;
  Frames(10, frame);

  std::vector<float> advances;
  Vec3 last = t.Position();
  for (int i = 0; i < 60; ++i) {
    scene.RunFrame(frame);
    // Where the body shows up at this frame's clock: the last step's time without drawing, one
    // step behind the frame's clock when interpolating, the frame's clock when extrapolating.
    const Time& time = scene.GetTime();
    const double shown = c.mode == Interpolation::None        ? time.fixedTime
                         : c.mode == Interpolation::Interpolate ? time.time - Time::kFixedStep
                                                                : time.time;
    const Vec3 expected = kStart + kVelocity * float(shown);
    EXPECT_NEAR(glm::length(t.Position() - expected), 0, 2e-4f) << "frame " << i;
    EXPECT_NEAR(DeltaAngle(float(shown * kSpin * 57.2957795), Yaw(t)), 0, 0.02f) << "frame " << i;
    advances.push_back(glm::length(t.Position() - last));
    last = t.Position();
  }
  const auto [least, most] = std::minmax_element(advances.begin(), advances.end());
  const float even = glm::length(kVelocity) * frame;
  if (c.mode == Interpolation::None && c.frameRate > 50) {
    EXPECT_EQ(*least, 0) << "some frames show no step at all";
  } else if (c.mode != Interpolation::None) {
    EXPECT_NEAR(*least, even, 1e-3f);
    EXPECT_NEAR(*most, even, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, InterpolationMotionTest,
    ::testing::Values(MotionCase{Interpolation::None, 60, "none_at_60"},
                      MotionCase{Interpolation::Interpolate, 60, "interpolate_at_60"},
                      MotionCase{Interpolation::Interpolate, 144, "interpolate_at_144"},
                      MotionCase{Interpolation::Interpolate, 30, "interpolate_at_30"},
                      MotionCase{Interpolation::Extrapolate, 60, "extrapolate_at_60"}),
    [](const auto& info) { return std::string(info.param.story); });

TEST_F(InterpolationTest, ABallRollingDownASlopeAdvancesEvenlyFrameByFrame) {
  // A slab tilted 20 degrees, down towards +z; the ball speeds up as it rolls, so each frame's
  // advance grows a little on the one before, never stalling and never doubling.
  const Quat tilt = AngleAxis(20, Vec3Right());
  GameObject& slope = Box("Slope", Vec3Zero(), Vec3(4, 0.2f, 200));
  slope.GetTransform().SetRotation(tilt);
  GameObject& ball = scene.CreateObject("Ball");
  ball.GetTransform().SetPosition(tilt * Vec3(0, 0.1f + 0.5f, -50));
  ball.AddComponent<SphereCollider>().SetRadius(0.5f);
  Body(ball).SetInterpolation(Interpolation::Interpolate);
  const float frame = 1.0f / 60;
  Frames(30, frame);
  const Vec3 start = ball.GetTransform().Position();
  float previous = -1;
  Vec3 last = start;
  for (int i = 0; i < 60; ++i) {
    scene.RunFrame(frame);
    const float advance = glm::length(ball.GetTransform().Position() - last);
    last = ball.GetTransform().Position();
    EXPECT_GT(advance, 0) << "frame " << i;
    if (previous > 0) {
      EXPECT_NEAR(advance / previous, 1, 0.1f) << "frame " << i;
    }
    previous = advance;
  }
  EXPECT_GT(glm::dot(last - start, tilt * Vec3Forward()), 1) << "it did roll down";
}

// Writes the body's pose as FixedUpdate sees it.
class PoseProbe : public Component {
 public:
  void FixedUpdate() override {
    seen.push_back(GetTransform().Position());
    fixedTimes.push_back(GetTime().fixedTime);
  }
  std::vector<Vec3> seen;
  std::vector<double> fixedTimes;
};

TEST_F(InterpolationTest, FixedUpdateSeesTheSimulatedPoseNotTheDrawnOne) {
  Rigidbody& body = Glider(Interpolation::Interpolate);
  auto& probe = body.Object().AddComponent<PoseProbe>();
  Frames(60, 1.0f / 60);
  ASSERT_GT(probe.seen.size(), 40u);
  for (std::size_t i = 0; i < probe.seen.size(); ++i) {
    // Before the step that ends at fixedTime: where the one before it left the body.
    const Vec3 simulated = kStart + kVelocity * float(probe.fixedTimes[i] - Time::kFixedStep);
    EXPECT_NEAR(glm::length(probe.seen[i] - simulated), 0, 1e-4f) << "step " << i;
  }
}

// Carries a kinematic body along at a constant velocity, one MovePosition per step.
class Carrier : public Component {
 public:
  explicit Carrier(Rigidbody* b) : body(b) {}
  void FixedUpdate() override {
    body->MovePosition(GetTransform().Position() + kVelocity * GetTime().deltaTime);
  }
  Rigidbody* body;
};

TEST_F(InterpolationTest, AKinematicBodyMovedByMovePositionGlidesBetweenItsSteps) {
  GameObject& lift = Box("Lift", kStart, Vec3One());
  Rigidbody& body = Body(lift);
  body.SetKinematic(true);
  body.SetInterpolation(Interpolation::Interpolate);
  lift.AddComponent<Carrier>(&body);
  const float frame = 1.0f / 60;
  Frames(10, frame);
  for (int i = 0; i < 30; ++i) {
    scene.RunFrame(frame);
    // One step behind the frame's clock, as a body carried by its own velocity is drawn.
    const Vec3 expected = kStart + kVelocity * float(scene.GetTime().time - Time::kFixedStep);
    EXPECT_NEAR(glm::length(lift.GetTransform().Position() - expected), 0, 2e-4f) << "frame " << i;
  }
}

class TeleportPhaseTest : public InterpolationTest, public ::testing::WithParamInterface<int> {};

TEST_P(TeleportPhaseTest, ATeleportLandsExactlyAndMovesOnFromThereWithoutSliding) {
  // The frame it comes in (one of the six phases of 60 Hz frames against 50 Hz steps).
  Rigidbody& body = Glider(Interpolation::Interpolate);
  Transform& t = body.GetTransform();
  const float frame = 1.0f / 60;
  Frames(30 + GetParam(), frame);
  const Vec3 target(-40, 7, 3);
  const Quat turned = AngleAxis(90, Vec3Up());
  t.SetPosition(target);
  t.SetRotation(turned);
  body.SetAngularVelocity(Vec3Zero());

  scene.RunFrame(frame);
  const double landedAt = scene.GetTime().time - frame;
  Vec3 last = target;
  for (int i = 0; i < 60; ++i) {
    const Vec3 now = t.Position();
    const Vec3 moved = now - target;
    EXPECT_GE(glm::dot(moved, kVelocity), -1e-4f) << "frame " << i << ": never back towards the old place";
    EXPECT_LE(glm::length(now - last), glm::length(kVelocity) * frame * 1.01f + 1e-4f)
        << "frame " << i << ": no glide across the city";
    EXPECT_NEAR(Angle(t.Forward(), turned * Vec3Forward()), 0, 0.01f) << "frame " << i;
    last = now;
    scene.RunFrame(frame);
  }
  // It kept its velocity from the teleport on, drawn up to a step behind.
  const float elapsed = float(scene.GetTime().time - landedAt);
  const float travelled = glm::dot(t.Position() - target, glm::normalize(kVelocity));
  EXPECT_LE(travelled, glm::length(kVelocity) * elapsed + 1e-3f);
  EXPECT_GE(travelled, glm::length(kVelocity) * (elapsed - Time::kFixedStep - frame) - 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(EverySixth, TeleportPhaseTest, ::testing::Range(0, 6));

TEST_F(InterpolationTest, PauseHoldsTheDrawnPoseAndResumingGoesOnSmoothly) {
  Rigidbody& body = Glider(Interpolation::Interpolate);
  const Transform& t = body.GetTransform();
  const float frame = 1.0f / 60;
  Frames(33, frame);  // between steps: the drawn pose is part way
  const Vec3 held = t.Position();
  const Quat heldRotation = t.Rotation();
  const auto steps = world.StepCount();
  scene.SetTimeScale(0);
  for (int i = 0; i < 30; ++i) {
    scene.RunFrame(frame);
    ASSERT_EQ(t.Position(), held) << "frame " << i;
    ASSERT_EQ(t.Rotation(), heldRotation) << "frame " << i;
  }
  EXPECT_EQ(world.StepCount(), steps);
  scene.SetTimeScale(1);
  scene.RunFrame(frame);
  EXPECT_NEAR(glm::length(t.Position() - held), glm::length(kVelocity) * frame, 1e-3f);
}

struct ResetCase {
  bool parented;
  const char* story;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.story; }

class ReadAndSetBackTest : public InterpolationTest,
                           public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ReadAndSetBackTest, SettingTheTransformToWhatItReadsIsNoTeleport) {
  // Two gliders side by side; game code reads one's transform every frame and sets it back.
  // It must glide on as its twin does, not start its drawing over each frame.
  GameObject* parent = nullptr;
  if (GetParam().parented) {
    parent = &scene.CreateObject("Carrier");
    parent->GetTransform().SetPosition(Vec3(13.7f, -2.3f, 101.9f));
    parent->GetTransform().SetRotation(AngleAxis(33, Vec3(0.2f, 1, 0.1f)));
  }
  Rigidbody& touched = Glider(Interpolation::Interpolate);
  Rigidbody& twin = Glider(Interpolation::Interpolate, kStart + Vec3(0, 0, 20));
  if (parent) {
    touched.Object().SetParent(parent, true);
    twin.Object().SetParent(parent, true);
  }
  Transform& a = touched.GetTransform();
  const Transform& b = twin.GetTransform();
  const float frame = 1.0f / 60;
  for (int i = 0; i < 90; ++i) {
    scene.RunFrame(frame);
    a.SetPosition(a.Position());
    a.SetRotation(a.Rotation());
    EXPECT_NEAR(glm::length((a.Position() - b.Position()) - Vec3(0, 0, -20)), 0, 1e-3f)
        << "frame " << i;
    EXPECT_NEAR(Angle(a.Forward(), b.Forward()), 0, 0.01f) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, ReadAndSetBackTest,
                         ::testing::Values(ResetCase{false, "a_root"},
                                           ResetCase{true, "under_a_turned_parent"}),
                         [](const auto& info) { return std::string(info.param.story); });

TEST_F(InterpolationTest, ChildrenRideOnTheDrawnPose) {
  Rigidbody& body = Glider(Interpolation::Interpolate);
  GameObject& seat = scene.CreateObject("Seat", &body.Object());
  seat.GetTransform().SetLocalPosition(Vec3(0, 1, -2));
  const float frame = 1.0f / 60;
  for (int i = 0; i < 30; ++i) {
    scene.RunFrame(frame);
    EXPECT_NEAR(glm::length(seat.GetTransform().Position() -
                            body.GetTransform().TransformPoint(Vec3(0, 1, -2))),
                0, 1e-5f);
  }
}

TEST_F(InterpolationTest, TurningInterpolationOffShowsTheSimulatedPoseAgain) {
  Rigidbody& body = Glider(Interpolation::Interpolate);
  const float frame = 1.0f / 60;
  Frames(32, frame);
  body.SetInterpolation(Interpolation::None);
  scene.RunFrame(frame);
  const Vec3 simulated = kStart + kVelocity * float(scene.GetTime().fixedTime);
  EXPECT_NEAR(glm::length(body.GetTransform().Position() - simulated), 0, 1e-4f);
  EXPECT_EQ(body.PoseBlend(), 1);
}

}  // namespace
}  // namespace engine::testing
