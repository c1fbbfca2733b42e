// Contact reactions: collision enter once per new contact, trigger enter and leave, who gets
// them, the collision matrix, and objects that are destroyed.
#include <algorithm>

#include "engine/scene/game_object.h"
#include "physics_scene.h"

namespace engine::testing {
namespace {

using Journal = std::vector<std::string>;

// Matches whole lines, such as "Sea enter Ball", so who reports and who is named both matter.
int Count(const Journal& j, const std::string& line) {
  return int(std::count(j.begin(), j.end(), line));
}

// Adds a shared journal to the physics scene: the ContactJournal components of a test all write to
// it, so its size shows extra reactions on either side. At 10 m/s a glider covers 0.2 m per step,
// which is the number behind the step counts in the tests.
class ContactsTest : public PhysicsScene {
 protected:
  // A ball gliding along +x without gravity, from x = -8 at 10 m/s.
  GameObject& Glider(const std::string& name, float z = 0) {
    GameObject& o = scene.CreateObject(name);
    o.GetTransform().SetPosition(Vec3(-8, 1, z));
    o.AddComponent<SphereCollider>().SetRadius(0.5f);
    Rigidbody& body = Body(o);
    body.SetUseGravity(false);
    body.SetVelocity(Vec3(10, 0, 0));
    return o;
  }
  // The box gets no rigidbody, so it is a static trigger: it reports what enters but holds nothing
  // back.
  GameObject& Volume(const std::string& name, Vec3 at, Vec3 size) {
    GameObject& o = Box(name, at, size);
    o.GetComponent<Collider>()->SetTrigger(true);
    return o;
  }

  Journal j;
};

// Counts the water it falls into, by tag, as a game component would.
class WaterProbe : public Component {
 public:
  // The comparison adds 1 for a match and 0 otherwise, so contacts with other tags leave the count
  // alone.
  void OnTriggerEnter(Collider& other) override { wet += other.Object().CompareTag("Water"); }
  void OnTriggerExit(Collider& other) override { dried += other.Object().CompareTag("Water"); }
  int wet = 0, dried = 0;
};

TEST_F(ContactsTest, ABodyPassingThroughATriggerEntersOnceAndLeavesOnce) {
  GameObject& sea = Volume("Sea", Vec3(0, 1, 0), Vec3(2, 2, 2));
  sea.SetTag("Water");
  sea.AddComponent<ContactJournal>(&j, "Sea");
  GameObject& ball = Glider("Ball");
  ball.AddComponent<ContactJournal>(&j, "Ball");
  auto& probe = ball.AddComponent<WaterProbe>();

  // 38 steps of 0.2 m bring the ball from -8 to -0.4, and the sea reaches from -1 to 1. The ball
  // touched it several steps ago, so a reaction repeated in each step would make the counts exceed
  // 1.
  Steps(38);  // the ball's centre is at x = -0.4, inside
  EXPECT_EQ(Count(j, "Sea enter Ball"), 1);
  EXPECT_EQ(Count(j, "Ball enter Sea"), 1);
  EXPECT_EQ(Count(j, "Sea exit Ball"), 0);
  EXPECT_EQ(probe.wet, 1);
  EXPECT_NEAR(ball.GetTransform().Position().x, -0.4f, 1e-3f) << "a trigger does not stop it";

  Seconds(1);  // out the far side
  // Two enters and two exits, and nothing else: no collision is reported for a trigger.
  EXPECT_EQ(j.size(), 4u);
  EXPECT_EQ(Count(j, "Sea exit Ball"), 1);
  EXPECT_EQ(Count(j, "Ball exit Sea"), 1);
  EXPECT_EQ(probe.dried, 1);
}

TEST_F(ContactsTest, ABodyAsleepInsideATriggerStaysInside) {
  Ground();
  Volume("Puddle", Vec3(0, 0.5f, 0), Vec3(4, 1, 4)).AddComponent<ContactJournal>(&j, "Puddle");
  // The crate starts inside the puddle, a little above the ground, so being there from the first
  // step must count as entering.
  GameObject& crate = Box("Crate", Vec3(0, 0.6f, 0), Vec3One());
  Rigidbody& body = Body(crate);
  Seconds(5);
  ASSERT_TRUE(body.IsSleeping());
  // The whole journal is compared: falling asleep must neither report an exit nor, later, a second
  // enter.
  EXPECT_EQ(j, (Journal{"Puddle enter Crate"}));
  body.WakeUp();
  // The puddle reaches only 2 m from the centre, so x = 10 is well outside. A jump out must report
  // an exit just as moving out does.
  crate.GetTransform().SetPosition(Vec3(10, 0.5f, 0));
  Steps(2);
  EXPECT_EQ(Count(j, "Puddle exit Crate"), 1);
}

TEST_F(ContactsTest, TriggerReactionsReachTheColliderObjectAndItsBodyObject) {
  Volume("Zone", Vec3(0, 1, 0), Vec3(2, 2, 2)).AddComponent<ContactJournal>(&j, "Zone");
  // The car carries the body but no collider, and its child carries the collider but no body. That
  // split is what lets the test see which of the two objects is told.
  GameObject& car = scene.CreateObject("Car");
  car.GetTransform().SetPosition(Vec3(-8, 1, 0));
  Rigidbody& body = Body(car);
  body.SetUseGravity(false);
  body.SetVelocity(Vec3(10, 0, 0));
  car.AddComponent<ContactJournal>(&j, "Car");
  GameObject& bumper = Box("Bumper", Vec3(-8, 1, 0), Vec3(0.5f, 0.5f, 0.5f), &car);
  bumper.AddComponent<ContactJournal>(&j, "Bumper");

  // About 7.5 m of travel puts the bumper near x = -0.5, inside the zone, so no exit has been
  // written yet.
  Seconds(0.75);
  EXPECT_EQ(Count(j, "Car enter Zone"), 1) << "the body's object";
  EXPECT_EQ(Count(j, "Bumper enter Zone"), 1) << "the collider's object";
  EXPECT_EQ(Count(j, "Zone enter Bumper"), 1) << "the other side names the collider";
}

TEST_F(ContactsTest, CollisionEnterComesOncePerNewContactWithTheImpactVelocity) {
  GameObject& ground = Ground();
  auto& groundLog = ground.AddComponent<ContactJournal>(&j, "Ground");
  GameObject& ball = scene.CreateObject("Ball");
  ball.GetTransform().SetPosition(Vec3(0, 1.75f, 0));  // its bottom 1.25 m up
  ball.AddComponent<SphereCollider>().SetRadius(0.5f);
  Rigidbody& body = Body(ball);
  auto& ballLog = ball.AddComponent<ContactJournal>(&j, "Ball");

  Seconds(3);  // falls, lands, rests
  // One line from each side for the landing; the contact that lasts while the ball rests adds
  // none.
  EXPECT_EQ(j.size(), 2u);
  EXPECT_EQ(Count(j, "Ball hit Ground"), 1);
  EXPECT_EQ(Count(j, "Ground hit Ball"), 1);
  // A reference into the journal component, not a copy: the second landing below overwrites it, so
  // it is read in full before the ball is lifted.
  const Collision& hit = ballLog.last;
  EXPECT_EQ(hit.collider, ground.GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.gameObject, &ground);
  // Falling 1.25 m: sqrt(2 g h) = 4.95 m/s; the ground comes up at it relative to the ball.
  EXPECT_NEAR(hit.relativeVelocity.y, 4.95f, 0.25f);
  EXPECT_NEAR(hit.relativeVelocity.x, 0, 1e-3f);
  ASSERT_FALSE(hit.contacts.empty());
  EXPECT_NEAR(hit.contacts[0].normal.y, 1, 1e-3f) << "from the ground towards the ball";
  EXPECT_NEAR(hit.contacts[0].point.y, 0, 0.05f);
  // Each side sees the other: the ground gets the ball's body, while the ball got no rigidbody
  // from the static ground. The velocity and the normal change sign with the side.
  EXPECT_EQ(groundLog.last.rigidbody, &body);
  EXPECT_NEAR(groundLog.last.relativeVelocity.y, -hit.relativeVelocity.y, 1e-4f);
  EXPECT_NEAR(groundLog.last.contacts[0].normal.y, -1, 1e-3f);

  // The jump breaks the contact, so the fall of 2.5 m, about 0.7 s, ends in a new one and both
  // counts rise to 2.
  ball.GetTransform().SetPosition(Vec3(0, 3, 0));  // lifted off: the next landing is new
  Seconds(2);
  EXPECT_EQ(ballLog.collisions, 2);
  EXPECT_EQ(groundLog.collisions, 2);
}

TEST_F(ContactsTest, ACollisionReportsTheImpulseThatStoppedTheBody) {
  Ground();
  GameObject& cube = Box("Cube", Vec3(0, 1.5f, 0), Vec3One());
  Body(cube, 2);
  auto& log = cube.AddComponent<ContactJournal>(&j, "Cube");
  // Stepping one at a time stops at the first contact, before anything later can replace the
  // recorded collision. Falling 1 m takes about 0.45 s, or 23 steps; the limit of 100 only keeps a
  // missing contact from looping forever.
  for (int steps = 0; log.collisions == 0 && steps < 100; ++steps) Steps(1);
  ASSERT_EQ(log.collisions, 1);
  // Falling 1 m it meets the ground at 4.4 m/s; stopping 2 kg (and the step's gravity) takes
  // about 9.3 N*s, pointing up on the cube.
  EXPECT_NEAR(log.last.impulse.y, 2 * log.last.relativeVelocity.y + 2 * 9.81f * 0.02f, 0.5f);
  EXPECT_NEAR(log.last.relativeVelocity.y, 4.43f, 0.25f);
}

struct PassCase {
  const char* what;
  bool kinematic;  // the mover (else dynamic without gravity)
  bool trigger;    // the thing in its way
  bool reported;
};

class PassThroughTest : public ContactsTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassThroughTest, OnlyPairsWithSomethingMovingFreelyOrATriggerReport) {
  const PassCase& c = GetParam();
  GameObject& obstacle = Box("Obstacle", Vec3(0, 1, 0), Vec3(2, 2, 2));
  obstacle.GetComponent<Collider>()->SetTrigger(c.trigger);
  obstacle.AddComponent<ContactJournal>(&j, "Obstacle");
  GameObject& mover = Glider("Mover");
  if (c.kinematic) mover.GetComponent<Rigidbody>()->SetKinematic(true);
  mover.AddComponent<ContactJournal>(&j, "Mover");
  // 60 steps of 0.2 m are 12 m, from -8 to 4, enough to cross an obstacle between -1 and 1. The
  // kinematic mover is carried by hand at the speed the dynamic one has.
  for (int i = 0; i < 60; ++i) {
    if (c.kinematic)
      mover.GetTransform().SetPosition(mover.GetTransform().Position() + Vec3(0.2f, 0, 0));
    Steps(1);
  }
  // Both objects write to the same journal, so a line from either side counts as a report.
  EXPECT_EQ(!j.empty(), c.reported) << c.what;
}

// A kinematic body and a static box cannot push each other, so their overlap is the one pair that
// stays silent. If the box is a trigger, the same mover is reported.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PassThroughTest,
    ::testing::Values(PassCase{"dynamic body hits a static box", false, false, true},
                      PassCase{"dynamic body crosses a static trigger", false, true, true},
                      PassCase{"kinematic body crosses a static box", true, false, false},
                      PassCase{"kinematic body crosses a static trigger", true, true, true}));

struct MatrixCase {
  bool ignored;
  float expectedY;
};

class CollisionMatrixTest : public ContactsTest,
                            public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(CollisionMatrixTest, IgnoredLayerPairsPassThroughEachOther) {
  // The pair is set as 8, 9 here and asked for as 9, 8 at the end: the order of the layers must
  // not matter.
  world.IgnoreLayerCollision(8, 9, GetParam().ignored);
  Ground().SetLayer(8);
  GameObject& cube = Box("Cube", Vec3(0, 2, 0), Vec3One());
  cube.SetLayer(9);
  Body(cube);
  Seconds(2);
  EXPECT_NEAR(cube.GetTransform().Position().y, GetParam().expectedY, 0.05f);
  EXPECT_EQ(world.GetIgnoreLayerCollision(9, 8), GetParam().ignored);
}

// A cube that is held rests at half its height, 0.5. One that is let through falls for 2 s to 2 -
// 19.62 = -17.62, and stepping at 0.02 s adds about 9.81 * 0.02 * 2 / 2 = 0.2 m more.
INSTANTIATE_TEST_SUITE_P(Matrix, CollisionMatrixTest,
                         ::testing::Values(MatrixCase{false, 0.5f},
                                           MatrixCase{true, 2 - 0.5f * 9.81f * 4 - 0.2f}));

TEST_F(ContactsTest, ALayerChangeTakesEffectAtTheNextStep) {
  world.IgnoreLayerCollision(8, 9);
  Ground().SetLayer(8);
  GameObject& cube = Box("Cube", Vec3(0, 0.5f, 0), Vec3One());
  Body(cube);
  Seconds(1);
  ASSERT_NEAR(cube.GetTransform().Position().y, 0.5f, 0.02f);
  // The cube may be asleep on the ground by now, so the change of layer must also get it moving. A
  // second of free fall from 0.5 ends near -4.4, well under the limit of -2.
  cube.SetLayer(9);
  Seconds(1);
  EXPECT_LT(cube.GetTransform().Position().y, -2) << "resting on a layer it now ignores";
}

TEST_F(ContactsTest, ABodyThatDetectsNoCollisionsFallsThroughSilently) {
  Ground().AddComponent<ContactJournal>(&j, "Ground");
  GameObject& cube = Box("Cube", Vec3(0, 1, 0), Vec3One());
  // The ground keeps its collider and its journal, so an empty journal shows that the body alone
  // can switch off both the contact and its report.
  Body(cube).SetDetectCollisions(false);
  Seconds(1);
  EXPECT_LT(cube.GetTransform().Position().y, -2);
  EXPECT_TRUE(j.empty());
}

TEST_F(ContactsTest, ADestroyedBodyGetsNoMoreReactions) {
  // The sea fills y from -10 to 0. The ball enters it within the first second and is near -3 at
  // the end of it, so it is destroyed while still inside, where an exit might be expected.
  GameObject& sea = Volume("Sea", Vec3(0, -5, 0), Vec3(50, 10, 50));
  sea.AddComponent<ContactJournal>(&j, "Sea");
  GameObject& ball = Box("Ball", Vec3(0, 2, 0), Vec3One());
  Body(ball);
  ball.AddComponent<ContactJournal>(&j, "Ball");
  Seconds(1);
  ASSERT_EQ(j.size(), 2u);
  ASSERT_EQ(Count(j, "Sea enter Ball"), 1);

  scene.Destroy(ball);
  Seconds(2);
  EXPECT_EQ(j.size(), 2u) << "no leaving reported for a destroyed object";

  GameObject& another = Box("Another", Vec3(3, 2, 0), Vec3One());
  Body(another);
  Seconds(1);
  EXPECT_EQ(Count(j, "Sea enter Another"), 1) << "the volume still works";
}

// Destroys its own object at once when it touches something.
class SelfDestruct : public Component {
 public:
  // The call is the last thing the method does, because it destroys this component along with its
  // object.
  void OnTriggerEnter(Collider&) override { GetScene().DestroyImmediate(Object()); }
  void OnCollisionEnter(const Collision&) override { GetScene().DestroyImmediate(Object()); }
};

TEST_F(ContactsTest, AnObjectDestroyedInsideAReactionIsLeftOutOfTheRest) {
  GameObject& sea = Volume("Sea", Vec3(0, -5, 0), Vec3(50, 10, 50));
  sea.AddComponent<ContactJournal>(&j, "Sea");
  for (int i = 0; i < 3; ++i) {
    // The balls are 3 m apart and start at the same height, so they reach the sea in the same
    // step. Each is destroyed while reactions of that step may still be waiting for the others.
    GameObject& ball = Box("Ball", Vec3(float(i) * 3, 1, 0), Vec3One());
    Body(ball);
    // Added before the journal on purpose: the first component to react destroys the object, and
    // the journal behind it must then not be called.
    ball.AddComponent<SelfDestruct>();
    ball.AddComponent<ContactJournal>(&j, "Ball");
  }
  Seconds(1);
  EXPECT_EQ(Count(j, "Ball enter Sea"), 0) << "the journal came after the destroying component";
  EXPECT_EQ(world.BodyCount(), 0);
  // The sea's collider is the one left; the three balls took theirs with them.
  EXPECT_EQ(world.ColliderCount(), 1);
}

TEST_F(ContactsTest, ADisabledColliderStopsHoldingBodies) {
  GameObject& ground = Ground();
  GameObject& cube = Box("Cube", Vec3(0, 0.5f, 0), Vec3One());
  Body(cube);
  Seconds(1);
  // Only the collider is switched off, under a cube that may already be asleep. It has to start
  // falling without being touched or woken by the test.
  ground.GetComponent<Collider>()->SetEnabled(false);
  Seconds(1);
  EXPECT_LT(cube.GetTransform().Position().y, -2);
}

}  // namespace
}  // namespace engine::testing
