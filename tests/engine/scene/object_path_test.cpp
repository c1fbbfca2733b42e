// Paths that name one object: a plain name is the first sibling of that name, "Name[n]" the
// n-th, and names holding "/", "[" or "\" are written escaped. Every object's UniquePath leads
// Scene::Find back to it alone.
#include <string>

#include "test_scene.h"

namespace engine::testing {
namespace {

class ObjectPathTest : public TestScene {
 protected:
  //   Flock            Flock (a second root of that name)
  //     Bird  x3         Bird
  //     Owl
  //   Pump [old]       Odd/Name
  //                      a[1]
  //                      back\slash
  ObjectPathTest()
      : flock(scene.CreateObject("Flock")),
        bird0(scene.CreateObject("Bird", &flock)),
        bird1(scene.CreateObject("Bird", &flock)),
        bird2(scene.CreateObject("Bird", &flock)),
        owl(scene.CreateObject("Owl", &flock)),
        pump(scene.CreateObject("Pump [old]")),
        odd(scene.CreateObject("Odd/Name")),
        literal(scene.CreateObject("a[1]", &odd)),
        slash(scene.CreateObject("back\\slash", &odd)),
        flock1(scene.CreateObject("Flock")),
        lateBird(scene.CreateObject("Bird", &flock1)) {}

  GameObject& flock;
  GameObject& bird0;
  GameObject& bird1;
  GameObject& bird2;
  GameObject& owl;
  GameObject& pump;
  GameObject& odd;
  GameObject& literal;
  GameObject& slash;
  GameObject& flock1;
  GameObject& lateBird;
};

TEST_F(ObjectPathTest, FindReadsPlainIndexedAndEscapedParts) {
  const struct {
    const char* path;
    const GameObject* want;
  } cases[] = {
      {"Flock", &flock},
      {"Flock[0]", &flock},
      {"Flock[1]", &flock1},
      {"Flock[2]", nullptr},
      {"Flock/Bird", &bird0},
      {"Flock/Bird[1]", &bird1},
      {"Flock[0]/Bird[2]", &bird2},
      {"Flock/Bird[3]", nullptr},
      {"Flock[1]/Bird", &lateBird},
      {"Flock/Owl[0]", &owl},
      {"Flock/Owl[1]", nullptr},
      // A "[" that does not close the part as an index is part of the name.
      {"Pump [old]", &pump},
      {"Pump \\[old]", &pump},
      {"Flock/Bird[x]", nullptr},
      {"Flock/Bird[1]x", nullptr},
      {"Flock/Bird[]", nullptr},
      {"Odd\\/Name", &odd},
      {"Odd/Name", nullptr},
      {"Odd\\/Name/a\\[1]", &literal},
      {"Odd\\/Name/a[1]", nullptr},  // the second "a", and there is none
      {"Odd\\/Name/back\\\\slash", &slash},
      {"Odd\\/Name/back\\slash", nullptr},  // "\s" is a plain "s"
      {"Flock/Bird\\", nullptr},            // a lone "\" at the end
      {"Flock/Bird[99999999999999999999]", nullptr},
      {"Flock/", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(scene.Find(c.path), c.want) << c.path;
}

TEST_F(ObjectPathTest, UniquePathsIndexOnlyWhereSiblingsShareTheName) {
  const struct {
    const GameObject* object;
    const char* path;
  } cases[] = {
      {&flock, "Flock[0]"},
      {&bird0, "Flock[0]/Bird[0]"},
      {&bird2, "Flock[0]/Bird[2]"},
      {&owl, "Flock[0]/Owl"},
      {&lateBird, "Flock[1]/Bird"},
      {&pump, "Pump \\[old]"},
      {&odd, "Odd\\/Name"},
      {&literal, "Odd\\/Name/a\\[1]"},
      {&slash, "Odd\\/Name/back\\\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.object->UniquePath(), c.path);
  scene.Walk([&](GameObject& o) { EXPECT_EQ(scene.Find(o.UniquePath()), &o) << o.UniquePath(); });
  EXPECT_EQ(bird2.Path(), "Flock/Bird") << "log lines keep the plain names";
}

TEST_F(ObjectPathTest, OnceASiblingIsDestroyedTheIndicesAfterItCloseUp) {
  EXPECT_EQ(scene.Find("Flock/Bird"), &bird0) << "a deferred destroy waits for the frame's end";
  scene.Destroy(bird0);
  Frames(1);
  EXPECT_EQ(scene.Find("Flock/Bird"), &bird1);
  EXPECT_EQ(scene.Find("Flock/Bird[1]"), &bird2);
  EXPECT_EQ(scene.Find("Flock/Bird[2]"), nullptr);
  EXPECT_EQ(bird2.UniquePath(), "Flock[0]/Bird[1]");
  scene.Destroy(bird1);
  Frames(1);
  EXPECT_EQ(bird2.UniquePath(), "Flock[0]/Bird") << "alone of its name again";
}

}  // namespace
}  // namespace engine::testing
