// Objects among namesakes and objects put in place: "find" answers a path that names one object,
// every command taking a path reads it back, and "place" puts a body at rest where it is asked.
#include <cmath>
#include <limits>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "packages/first_person_controller.h"
#include "session_fixture.h"

namespace app::testing {

// Counts what it is hit with; a whole-number operation as the mission parts have.
class Tally : public engine::Component {
  ENGINE_COMPONENT(Tally)
  void Hit(int amount) { hits += amount; }
  int Hits() { return hits; }
  int hits = 0;
};

ENGINE_REGISTER(Tally, c) {
  c.Op("Hit", &Tally::Hit);
  c.Op("Hits", &Tally::Hits);
}

namespace {

void ExpectVec(const json& got, float x, float y, float z, const std::string& what) {
  ASSERT_TRUE(got.is_array() && got.size() == 3) << what << ": " << got.dump();
  EXPECT_NEAR(got[0].get<float>(), x, 1e-3f) << what;
  EXPECT_NEAR(got[1].get<float>(), y, 1e-3f) << what;
  EXPECT_NEAR(got[2].get<float>(), z, 1e-3f) << what;
}

class SessionObjectsTest : public SessionTest {
 protected:
  engine::Scene& Scene() { return runtime->GetScene(); }

  // Three birds of one name, a sign whose name holds a "/", all under "Flock".
  void AddFlock() {
    engine::GameObject& flock = Scene().CreateObject("Flock");
    for (int i = 0; i < 3; ++i) Scene().CreateObject("Bird", &flock).AddComponent<Tally>();
    Scene().CreateObject("Sign/Post", &flock);
  }

  // A box that drifts at 5 m/s along x with no gravity, drawn between steps.
  engine::Rigidbody& AddCrate() {
    engine::GameObject& crate = Scene().CreateObject("Crate");
    crate.GetTransform().SetPosition({0, 1, 0});
    crate.AddComponent<engine::BoxCollider>();
    auto& body = crate.AddComponent<engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetInterpolation(engine::Interpolation::Interpolate);
    runtime->Frame();
    body.SetVelocity({5, 0, 0});
    body.SetAngularVelocity({0, 1, 0});
    return body;
  }
};

TEST_F(SessionObjectsTest, FindAnswersOnePathPerObjectAndEveryCommandReadsItBack) {
  AddFlock();
  Play({
      {R"({"cmd":"find","name":"Bird"})", R"({"paths":["Flock/Bird[0]","Flock/Bird[1]","Flock/Bird[2]"]})"},
      {R"({"cmd":"find","name":"Sign/Post"})", R"({"paths":["Flock/Sign\\/Post"]})"},
      {R"({"cmd":"get","path":"Flock/Sign\\/Post"})", R"({"exists":true})"},
      {R"({"cmd":"get","path":"Flock/Bird[2]"})", R"({"exists":true})"},
      {R"({"cmd":"get","path":"Flock/Bird[3]"})", R"({"exists":false})"},
      // A whole number reaches an int parameter of the one bird the path names.
      {R"({"cmd":"call","component":"Tally","op":"Hit","path":"Flock/Bird[1]","args":[7]})", R"({"ok":true})"},
      {R"({"cmd":"call","component":"Tally","op":"Hit","path":"Flock/Bird[2]","args":[2.0]})", R"({"ok":true})"},
      {R"({"cmd":"call","component":"Tally","op":"Hit","path":"Flock/Bird","args":[1]})", R"({"ok":true})"},
      {R"({"cmd":"call","component":"Tally","op":"Hits","path":"Flock/Bird[0]"})", R"({"result":1})"},
      {R"({"cmd":"call","component":"Tally","op":"Hits","path":"Flock/Bird[1]"})", R"({"result":7})"},
      {R"({"cmd":"call","component":"Tally","op":"Hits","path":"Flock/Bird[2]"})", R"({"result":2})"},
      {R"({"cmd":"call","component":"Tally","op":"Hits","path":"Flock/Bird[3]"})", R"({"ok":false,
          "error":"no object at path 'Flock/Bird[3]'"})"},
  });
}

TEST_F(SessionObjectsTest, ACallWhoseArgumentDoesNotFitSaysWhichAndWhy) {
  AddFlock();
  const Exchange bad[] = {
      {"[7.5]", "Tally.Hit: argument 0 must be a whole number from -2147483648 to 2147483647, not 7.5"},
      {"[3000000000]", "argument 0 must be a whole number from -2147483648 to 2147483647, not 3000000000"},
      {"[1e300]", "argument 0 must be a whole number"},
      {R"(["7"])", "argument 0 must be a whole number from -2147483648 to 2147483647, not \"7\""},
      {"[]", "expects 1 argument(s), got 0"},
      {"[[7]]", "argument 0 of 'args' must be a number, boolean or string"},
  };
  for (const Exchange& e : bad) {
    const std::string request =
        R"({"cmd":"call","component":"Tally","op":"Hit","path":"Flock/Bird[1]","args":)" +
        std::string(e.request) + "}";
    const json answer = Ask(request);
    EXPECT_EQ(answer.value("ok", true), false) << request;
    EXPECT_NE(answer.value("error", std::string()).find(e.answer), std::string::npos)
        << request << "\n  -> " << answer.dump();
  }
  Play({{R"({"cmd":"call","component":"Tally","op":"Hits","path":"Flock/Bird[1]"})", R"({"result":0})"}});
}

TEST_F(SessionObjectsTest, GetReportsTheVelocityOfABodyAndOnlyOfOne) {
  AddCrate();
  Ask(R"({"cmd":"step","frames":10})");
  const json crate = Ask(R"({"cmd":"get","path":"Crate"})");
  ExpectVec(crate["velocity"], 5, 0, 0, "velocity");
  EXPECT_NEAR(crate.value("speed", -1.0f), 5, 1e-3f);
  const json title = Ask(R"({"cmd":"get","path":"Canvas/Menu/Title"})");
  EXPECT_FALSE(title.contains("velocity"));
  EXPECT_FALSE(title.contains("speed"));
}

TEST_F(SessionObjectsTest, PlacePutsABodyAtRestThereWithNoGlideFromWhereItWas) {
  engine::Rigidbody& body = AddCrate();
  Ask(R"({"cmd":"step","frames":7})");  // between steps: the transform shows a drawn pose
  const json placed = Ask(R"({"cmd":"place","path":"Crate","position":[10,2,-3],"rotation":[0,-90,0]})");
  ASSERT_TRUE(placed.value("ok", false)) << placed.dump();
  ExpectVec(placed["position"], 10, 2, -3, "answered position");
  ExpectVec(placed["rotation"], 0, 270, 0, "answered rotation, as get reads it");
  ExpectVec(Ask(R"({"cmd":"get","path":"Crate"})")["velocity"], 0, 0, 0, "velocity at once");
  EXPECT_EQ(body.AngularVelocity(), engine::Vec3Zero());
  for (int frames : {1, 30}) {
    Ask(R"({"cmd":"step","frames":)" + std::to_string(frames) + "}");
    const json crate = Ask(R"({"cmd":"get","path":"Crate"})");
    ExpectVec(crate["position"], 10, 2, -3, "after " + std::to_string(frames) + " more frames");
    ExpectVec(crate["rotation"], 0, 270, 0, "after " + std::to_string(frames) + " more frames");
    EXPECT_NEAR(crate.value("speed", -1.0f), 0, 1e-4f);
  }
  // Without a rotation the object keeps its own.
  const json moved = Ask(R"({"cmd":"place","path":"Crate","position":[0,0,0]})");
  ExpectVec(moved["rotation"], 0, 270, 0, "rotation kept");
}

// A kinematic body whose transform is set is moved there over a step; put far away, that would
// be 5 km/s, at which it would strike whatever stands at the new place.
TEST_F(SessionObjectsTest, AKinematicBodyPutFarAwayArrivesThereAtRest) {
  engine::GameObject& mover = Scene().CreateObject("Mover");
  mover.AddComponent<engine::BoxCollider>();
  mover.AddComponent<engine::Rigidbody>().SetKinematic(true);
  Ask(R"({"cmd":"step","frames":3})");

  Ask(R"({"cmd":"place","path":"Mover","position":[100,0,1]})");
  for (int frame = 1; frame <= 3; ++frame) {
    Ask(R"({"cmd":"step","frames":1})");
    const json moved = Ask(R"({"cmd":"get","path":"Mover"})");
    ExpectVec(moved["position"], 100, 0, 1, "frame " + std::to_string(frame));
    EXPECT_NEAR(moved.value("speed", -1.0f), 0, 1e-3f) << "frame " << frame;
  }
}

TEST_F(SessionObjectsTest, PlaceEndsTheFallTheCharacterWasIn) {
  engine::GameObject& walker = Scene().CreateObject("Walker");
  auto& character = walker.AddComponent<packages::FirstPersonController>();
  Ask(R"({"cmd":"step","seconds":1})");  // nothing under it: a second of falling
  ASSERT_FALSE(character.IsGrounded());
  Ask(R"({"cmd":"place","path":"Walker","position":[0,100,0]})");
  Ask(R"({"cmd":"step","frames":1})");
  // From rest a frame of gravity drops it by under 3 mm; carrying on the fall it had, by 16 cm.
  EXPECT_GT(walker.GetTransform().Position().y, 100 - 0.01f);
}

TEST_F(SessionObjectsTest, PlaceRefusesWhatItCannotCarryOutAndChangesNothing) {
  AddCrate();
  const engine::Vec3 before = Scene().Find("Crate")->GetTransform().Position();
  const Exchange bad[] = {
      {R"({"cmd":"place","position":[0,0,0]})", "missing string argument 'path'"},
      {R"({"cmd":"place","path":"Nowhere","position":[0,0,0]})", "no object at path 'Nowhere'"},
      {R"({"cmd":"place","path":"Crate"})", "missing argument 'position' (an array of 3 numbers [x, y, z])"},
      {R"({"cmd":"place","path":"Crate","position":"here"})", "argument 'position' must be an array of 3 numbers [x, y, z], not a string"},
      {R"({"cmd":"place","path":"Crate","position":[1,2]})", "argument 'position' must have 3 numbers [x, y, z], not 2"},
      {R"({"cmd":"place","path":"Crate","position":[1,2,"3"]})", "element 2 of 'position' must be a number, not a string"},
      {R"({"cmd":"place","path":"Crate","position":[1e39,0,0]})", "element 0 of 'position' must be a finite number that fits a float"},
      {R"({"cmd":"place","path":"Crate","position":[0,0,0],"rotation":[0,0,0,0]})", "argument 'rotation' must have 3 numbers [x, y, z], not 4"},
      {R"({"cmd":"place","path":"Crate","position":[0,0,0],"rotation":[0,-1e300,0]})", "element 1 of 'rotation' must be a finite number"},
  };
  for (const Exchange& e : bad) {
    const json answer = Ask(e.request);
    EXPECT_EQ(answer.value("ok", true), false) << e.request;
    EXPECT_NE(answer.value("error", std::string()).find(e.answer), std::string::npos)
        << e.request << "\n  -> " << answer.dump();
  }
  // In process a request can carry what JSON text cannot.
  const json nan = session->Handle(
      {{"cmd", "place"}, {"path", "Crate"}, {"position", {0, std::numeric_limits<double>::quiet_NaN(), 0}}});
  EXPECT_NE(nan.value("error", std::string()).find("element 1 of 'position' must be a finite number"),
            std::string::npos)
      << nan.dump();
  EXPECT_EQ(Scene().Find("Crate")->GetTransform().Position(), before);
  EXPECT_NEAR(Ask(R"({"cmd":"get","path":"Crate"})").value("speed", -1.0f), 5, 1e-3f) << "still moving";
}

}  // namespace
}  // namespace app::testing
