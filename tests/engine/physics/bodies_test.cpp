// Bodies: falling and resting, teleports, kinematic pushing, forces, rotation conventions,
// constraints, compound shapes from children, sleeping.
#include <cmath>
#include <memory>

#include "engine/scene/game_object.h"
#include "physics_scene.h"

namespace engine::testing {
namespace {

using BodiesTest = PhysicsScene;

TEST_F(BodiesTest, ABodyFallsAndComesToRestOnTheGround) {
  Ground();
  GameObject& cube = Box("Cube", Vec3(0, 5, 0), Vec3One());
  Rigidbody& body = Body(cube);

  // Half a second is 25 steps of 0.02 s. Each step adds gravity to the velocity before moving, so
  // the fall is 9.81 * 0.0004 * 325 = 1.275 m and the cube is near 3.725, inside the tolerance
  // around 3.77.
  Seconds(0.5);
  // Free fall: 5 - g t^2 / 2 = 3.77 (the fixed step lands a few centimetres lower).
  EXPECT_NEAR(cube.GetTransform().Position().y, 3.77f, 0.07f);
  EXPECT_LT(body.Velocity().y, -4.5f);

  Seconds(4);
  EXPECT_NEAR(cube.GetTransform().Position().y, 0.5f, 0.02f) << "resting on the top face";
  EXPECT_NEAR(cube.GetTransform().Position().x, 0, 1e-3f);
  // Either state will do, so the test does not depend on how long a resting body takes to fall
  // asleep.
  EXPECT_TRUE(body.IsSleeping() || glm::length(body.Velocity()) < 0.01f);
  EXPECT_LT(Angle(cube.GetTransform().Up(), Vec3Up()), 0.5f) << "a flat landing does not tip";
}

TEST_F(BodiesTest, TimeScaleZeroStopsTheWorld) {
  GameObject& cube = Box("Cube", Vec3(0, 5, 0), Vec3One());
  Body(cube);
  // The cube is already falling when time stops, so a step that slipped through would move it
  // visibly.
  Steps(5);
  const Vec3 before = cube.GetTransform().Position();
  // The count tells a world that takes no steps from one that steps without moving anything. At
  // normal speed, the 30 frames below would be half a second, or 25 steps.
  const auto steps = world.StepCount();
  scene.SetTimeScale(0);
  for (int i = 0; i < 30; ++i) scene.RunFrame(1.0f / 60);
  EXPECT_EQ(cube.GetTransform().Position(), before);
  EXPECT_EQ(world.StepCount(), steps);
  scene.SetTimeScale(1);
  Steps(1);
  EXPECT_LT(cube.GetTransform().Position().y, before.y);
}

TEST_F(BodiesTest, SettingTheTransformTeleportsTheBodyKeepingItsVelocity) {
  GameObject& cube = Box("Cube", Vec3(0, 50, 0), Vec3One());
  Rigidbody& body = Body(cube);
  body.SetUseGravity(false);
  body.SetVelocity(Vec3(1, 0, 0));
  Steps(10);
  // The jump is made through the transform and not the body, so the next step has to notice it and
  // take it over. The old velocity then adds 1 m/s * 0.02 s = 0.02 m to x, which the first check
  // includes.
  cube.GetTransform().SetPosition(Vec3(-20, 7, 3));
  Steps(1);
  EXPECT_NEAR(cube.GetTransform().Position().x, -20 + 0.02f, 1e-4f);
  EXPECT_NEAR(cube.GetTransform().Position().y, 7, 1e-4f);
  EXPECT_NEAR(cube.GetTransform().Position().z, 3, 1e-4f);
  EXPECT_NEAR(body.Velocity().x, 1, 1e-4f);
}

TEST_F(BodiesTest, AKinematicBodyMovedByItsTransformPushesADynamicOne) {
  Ground();
  GameObject& crate = Box("Crate", Vec3(0, 0.5f, 0), Vec3One());
  Body(crate, 1);
  // The pusher is 1 m wide along x, so its front face starts at -1.5 and the crate's near face is
  // at -0.5: there is a 1 m gap to cross before they touch.
  GameObject& pusher = Box("Pusher", Vec3(-2, 0.5f, 0), Vec3(1, 1, 2));
  Body(pusher, 100).SetKinematic(true);
  Seconds(1);  // the crate settles, and may fall asleep
  ASSERT_NEAR(crate.GetTransform().Position().x, 0, 1e-3f);

  // One step per move is what makes this a push: each 0.05 m shift spread over 0.02 s gives the
  // pusher a speed. At the end its front is at 2.25, so a crate ahead of it has its centre near
  // 2.75, above the 2.2 asked for.
  for (int i = 0; i < 75; ++i) {  // 2.5 m/s for 1.5 s: the pusher ends at x = 1.75
    pusher.GetTransform().SetPosition(pusher.GetTransform().Position() + Vec3(0.05f, 0, 0));
    Steps(1);
  }
  EXPECT_NEAR(pusher.GetTransform().Position().x, 1.75f, 1e-4f)
      << "nothing pushes a kinematic body";
  EXPECT_NEAR(pusher.GetTransform().Position().y, 0.5f, 1e-4f);
  EXPECT_GT(crate.GetTransform().Position().x, 2.2f) << "pushed ahead of the pusher";
}

// Unlike setting the transform, MovePosition only names a target. The object stays at zero until
// the next step carries it there.
TEST_F(BodiesTest, MovePositionCarriesAKinematicBodyThroughTheStep) {
  GameObject& platform = Box("Platform", Vec3Zero(), Vec3One());
  Rigidbody& body = Body(platform);
  body.SetKinematic(true);
  Steps(1);
  body.MovePosition(Vec3(0.1f, 0, 0));
  EXPECT_EQ(platform.GetTransform().Position(), Vec3Zero()) << "moves with the step, not at once";
  Steps(1);
  EXPECT_NEAR(platform.GetTransform().Position().x, 0.1f, 1e-5f);
}

struct ForceCase {
  ForceMode mode;
  float expectedVelocity;  // after one step, for 10 units on a 2 kg body
};

class ForceModesTest : public PhysicsScene, public ::testing::WithParamInterface<ForceCase> {};

// Runs once for each force mode with the same push and mass, so only the mode can explain a
// different velocity. The second step adds no force: the velocity must neither grow nor fade.
TEST_P(ForceModesTest, AddForceChangesVelocityAsItsModeSays) {
  GameObject& cube = Box("Cube", Vec3(0, 10, 0), Vec3One());
  Rigidbody& body = Body(cube, 2);
  body.SetUseGravity(false);
  body.AddForce(Vec3(10, 0, 0), GetParam().mode);
  Steps(1);
  EXPECT_NEAR(body.Velocity().x, GetParam().expectedVelocity, 1e-4f);
  Steps(1);
  EXPECT_NEAR(body.Velocity().x, GetParam().expectedVelocity, 1e-4f) << "a force lasts one step";
}

// Force is divided by the mass and spread over the step: 10 / 2 * 0.02 = 0.1. Acceleration leaves
// the mass out, giving 0.2; Impulse leaves the step out, giving 5; VelocityChange leaves out both,
// giving 10.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModesTest,
                         ::testing::Values(ForceCase{ForceMode::Force, 10.0f / 2 * 0.02f},
                                           ForceCase{ForceMode::Acceleration, 10 * 0.02f},
                                           ForceCase{ForceMode::Impulse, 10.0f / 2},
                                           ForceCase{ForceMode::VelocityChange, 10}));

TEST_F(BodiesTest, PositiveAngularVelocityAboutUpTurnsClockwiseSeenFromAbove) {
  GameObject& cube = Box("Cube", Vec3Zero(), Vec3One());
  Rigidbody& body = Body(cube);
  body.SetUseGravity(false);
  // With angular drag the cube would turn less than the full radian, 57.3 degrees, expected after
  // one second. At that angle forward's x is sin(57.3) = 0.84.
  body.SetAngularDrag(0);
  body.SetAngularVelocity(Vec3(0, 1, 0));  // rad/s
  Seconds(1);
  EXPECT_NEAR(cube.GetTransform().EulerAngles().y, 57.3f, 0.5f);
  EXPECT_GT(cube.GetTransform().Forward().x, 0.8f) << "forward swung towards the right";
}

TEST_F(BodiesTest, TorqueAboutUpTurnsTheSameWay) {
  GameObject& cube = Box("Cube", Vec3Zero(), Vec3One());
  Rigidbody& body = Body(cube);
  body.SetUseGravity(false);
  // VelocityChange leaves the inertia out, so the body gets 1 rad/s whatever its shape. One step
  // then turns it 0.02 rad, about 1.15 degrees, which lies between the two limits below.
  body.AddTorque(Vec3(0, 1, 0), ForceMode::VelocityChange);
  Steps(1);
  EXPECT_NEAR(body.AngularVelocity().y, 1, 1e-3f);
  EXPECT_GT(cube.GetTransform().EulerAngles().y, 0.5f);
  EXPECT_LT(cube.GetTransform().EulerAngles().y, 2);
}

TEST_F(BodiesTest, ARotatedBodyKeepsItsRotation) {
  GameObject& cube = Box("Cube", Vec3Zero(), Vec3(1, 2, 3));
  cube.GetTransform().SetRotation(QuatFromEuler(Vec3(10, 30, 20)));
  Body(cube).SetUseGravity(false);
  Steps(3);
  const Quat expected = QuatFromEuler(Vec3(10, 30, 20));
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // dropped; the closer to 1, the smaller the difference.
  EXPECT_GT(std::abs(glm::dot(cube.GetTransform().Rotation(), expected)), 0.99999f);
}

TEST_F(BodiesTest, FrozenAxesDoNotMove) {
  GameObject& cube = Box("Cube", Vec3(0, 5, 0), Vec3One());
  Rigidbody& body = Body(cube);
  body.SetConstraints(Freeze::PositionY | Freeze::Rotation);
  // The point is half a metre to the side of the centre, so this push along z would also spin a
  // free body about Y. X and Z stay unfrozen, which is why the cube still travels.
  body.AddForceAtPosition(Vec3(0, 0, 5), Vec3(0.5f, 5, 0), ForceMode::Impulse);
  Seconds(1);
  EXPECT_NEAR(cube.GetTransform().Position().y, 5, 1e-4f) << "gravity cannot pull along Y";
  EXPECT_GT(cube.GetTransform().Position().z, 3) << "the push still moves it along Z";
  EXPECT_GT(std::abs(glm::dot(cube.GetTransform().Rotation(), QuatIdentity())), 0.99999f)
      << "a push off the centre cannot turn it";
}

TEST_F(BodiesTest, DragSlowsTheBodyByItsShareEachStep) {
  GameObject& cube = Box("Cube", Vec3Zero(), Vec3One());
  Rigidbody& body = Body(cube);
  body.SetUseGravity(false);
  body.SetDrag(1);
  body.SetVelocity(Vec3(10, 0, 0));
  Seconds(1);
  // Each step divides the velocity by 1 + drag * step = 1.02, so 50 steps leave 10 / 2.692 =
  // 3.715. A smooth exponential decay would give 3.679, which the tolerance tells apart.
  EXPECT_NEAR(body.Velocity().x, 10 / std::pow(1.02f, 50.0f), 1e-3f);
}

TEST_F(BodiesTest, ChildCollidersFormTheBodysShapeWithTheirScale) {
  Ground();
  GameObject& root = scene.CreateObject("Root");
  root.GetTransform().SetPosition(Vec3(0, 4, 0));
  Rigidbody& body = Body(root);
  // The position is in world space: the part sits 3 m to the side of the root, at the same height.
  // The root itself has no collider, so both end at y = 1, half the part's scaled height.
  GameObject& part = Box("Part", Vec3(3, 4, 0), Vec3One(), &root);
  part.GetTransform().SetLocalScale(Vec3(2, 2, 2));
  // This link and the centre of mass are read before the first step, so they must be up to date
  // without one.
  EXPECT_EQ(part.GetComponent<Collider>()->AttachedRigidbody(), &body);
  EXPECT_NEAR(body.CenterOfMass().x, 3, 1e-4f) << "the centre of its only collider";

  Seconds(3);
  EXPECT_NEAR(part.GetTransform().Position().y, 1, 0.03f) << "a 2 m cube rests on the ground";
  EXPECT_NEAR(root.GetTransform().Position().x, 0, 1e-3f) << "balanced on its centre of mass";
  EXPECT_NEAR(root.GetTransform().Position().y, 1, 0.03f);
}

TEST_F(BodiesTest, ADisabledBodyLeavesItsCollidersStaticInPlace) {
  Ground();
  GameObject& cube = Box("Cube", Vec3(0, 3, 0), Vec3One());
  Rigidbody& body = Body(cube);
  Steps(5);
  body.SetEnabled(false);
  const float y = cube.GetTransform().Position().y;
  Steps(20);
  // Exact equality on purpose: a static collider must not be moved at all, not even by rounding.
  EXPECT_EQ(cube.GetTransform().Position().y, y);
  EXPECT_EQ(cube.GetComponent<Collider>()->AttachedRigidbody(), nullptr);
  RaycastHit hit;
  // The ray starts above the cube and meets it before the ground, which proves that the collider
  // is still in the world. The hit has no rigidbody because the disabled one no longer owns it.
  ASSERT_TRUE(world.Raycast(Vec3(0, 10, 0), Vec3Down(), 20, &hit));
  EXPECT_EQ(hit.object, &cube);
  EXPECT_EQ(hit.rigidbody, nullptr);
  body.SetEnabled(true);
  Steps(5);
  EXPECT_LT(cube.GetTransform().Position().y, y) << "falls again once enabled";
}

TEST_F(BodiesTest, SleepHoldsABodyUntilWokenUp) {
  GameObject& cube = Box("Cube", Vec3(0, 3, 0), Vec3One());
  Rigidbody& body = Body(cube);
  // The velocity set before Sleep makes the test stricter: neither it nor gravity may move the
  // body while it sleeps.
  body.SetVelocity(Vec3(0, -2, 0));
  body.Sleep();
  EXPECT_TRUE(body.IsSleeping());
  Steps(20);
  EXPECT_EQ(cube.GetTransform().Position().y, 3);
  body.WakeUp();
  EXPECT_FALSE(body.IsSleeping());
  Steps(5);
  EXPECT_LT(cube.GetTransform().Position().y, 3);
}

TEST_F(BodiesTest, SettingTheCentreOfMassKeepsTheObjectWhereItIs) {
  GameObject& cube = Box("Cube", Vec3(1, 2, 3), Vec3One());
  Rigidbody& body = Body(cube);
  body.SetUseGravity(false);
  Steps(1);
  // The new centre is given in the body's own space: 0.4 below an object at y = 2 puts it at 1.6
  // in the world. The step after it would reveal an object shifted by that offset.
  body.SetCenterOfMass(Vec3(0, -0.4f, 0));
  Steps(1);
  EXPECT_NEAR(glm::length(cube.GetTransform().Position() - Vec3(1, 2, 3)), 0, 1e-5f);
  EXPECT_NEAR(body.WorldCenterOfMass().y, 1.6f, 1e-5f);
  body.ResetCenterOfMass();
  EXPECT_NEAR(body.CenterOfMass().y, 0, 1e-5f);
}

TEST_F(BodiesTest, BadValuesAreLoggedAndIgnored) {
  CaptureLog captured;
  GameObject& cube = Box("Cube", Vec3Zero(), Vec3One());
  Rigidbody& body = Body(cube, 3);
  body.SetMass(-1);
  body.SetVelocity(Vec3(NAN, 0, 0));
  EXPECT_EQ(body.Mass(), 3);
  EXPECT_EQ(body.Velocity(), Vec3Zero());
  // One line for each refused call, which also means that the setup logs nothing.
  EXPECT_EQ(captured.Lines().size(), 2u);
}

TEST(PhysicsWorldLifetime, AWorldGoneFirstLetsGoOfItsComponents) {
  log::SetStderrEnabled(false);
  // Held by pointer so that it can be freed while the scene and its components are still alive,
  // the reverse of the usual order.
  auto world = std::make_unique<PhysicsWorld>();
  Scene scene(Services{.physics = world.get()});
  AttachPhysics(scene, *world);
  GameObject& cube = scene.CreateObject("Cube");
  cube.AddComponent<BoxCollider>();
  cube.AddComponent<Rigidbody>();
  scene.RunFrame(Time::kFixedStep);
  // The scene drops its physics step before the world is freed, so it keeps no step to call
  // afterwards.
  scene.SetPhysicsStep(nullptr);
  world.reset();
  scene.DestroyImmediate(cube);  // its teardown must not reach into the freed world
  EXPECT_TRUE(scene.Roots().empty());
  // The switch outlives this test, so it is turned back on for those that run later in the same
  // process.
  log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace engine::testing
