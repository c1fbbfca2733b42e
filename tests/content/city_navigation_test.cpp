// The city's navigation mesh: every lane of the plan lies on it and the blocks do not; it is saved
// in the cache folder and read back from there, a bad save is said once and rebuilt, and a city
// with no road gets no mesh and one line saying so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "content/city/city_plan.h"
#include "content/city/navigation_surfaces.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "traffic/navigation_mesh.h"

namespace content {
namespace {

using city::CityPlan;
using engine::Vec3;

// Each test gets a folder name with a random number in it, so runs do not share a cache. SetUp
// only picks the name; the folder appears when a mesh is saved, and remove_all does nothing if it
// never did.
class CityNavigation : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetStderrEnabled(false);
    folder = std::filesystem::temp_directory_path() /
             ("citydrive-navmesh-" + std::to_string(std::random_device{}()));
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    engine::log::SetStderrEnabled(true);
  }
  // Meant to be called after a mesh has been saved, since iterating a folder that does not exist
  // throws. With no file it records a failure and returns an empty path instead of reading front()
  // of an empty vector.
  std::filesystem::path OnlyFile() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::filesystem::path() : files.front();
  }
  static int Errors(const engine::CaptureLog& log) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.level == engine::LogLevel::Error;
    return n;
  }
  CityPlan plan = city::MakeCityPlan(7);
  std::filesystem::path folder;
};

TEST_F(CityNavigation, EveryLaneIsOnTheMeshAndTheBlocksAreNot) {
  const auto mesh = CityNavigationMesh(plan, {});
  ASSERT_TRUE(mesh);
  traffic::NavMeshHit hit;
  // The mesh keeps a car's radius (1 m) from the kerbs, which the outer turning paths near.
  for (const city::Road& road : plan.roads)
    for (const city::Lane& lane : road.lanes)
      for (float t : {0.1f, 0.5f, 0.9f})
        EXPECT_TRUE(mesh->SamplePosition(lane.PointAt(t), &hit, 1.5f)) << lane.PointAt(t).x << ", "
                                                                        << lane.PointAt(t).z;
  for (const city::Block& block : plan.blocks) {
    // The plan is flat: y of a Vec2 is z in the world.
    const engine::Vec2 c = block.area.Centre();
    // The search reaches 2 units from the block's centre and must still find nothing, so the mesh
    // has to stay at least that far away.
    EXPECT_FALSE(mesh->SamplePosition(Vec3(c.x, city::kGroundY, c.y), &hit, 2));
  }
}

TEST_F(CityNavigation, TheMeshIsSavedInTheCacheFolderAndReadBackByItsCity) {
  const auto built = CityNavigationMesh(plan, folder);
  ASSERT_TRUE(built);
  const std::filesystem::path file = OnlyFile();
  // The key in the file name ties a save to its city; the last check of this test shows that
  // another seed gives another key.
  EXPECT_NE(file.filename().string().find(city::NavigationKey(plan)), std::string::npos);
  const auto time = std::filesystem::last_write_time(file);
  // Captures from here on, so only what the second call logs is counted.
  engine::CaptureLog log;
  const auto loaded = CityNavigationMesh(plan, folder);
  ASSERT_TRUE(loaded);
  // Comparing the serialized forms checks the whole mesh, not just that something was loaded.
  EXPECT_EQ(loaded->Save(), built->Save());
  EXPECT_EQ(std::filesystem::last_write_time(file), time) << "read, not written again";
  EXPECT_EQ(Errors(log), 0);
  EXPECT_NE(city::NavigationKey(city::MakeCityPlan(8)), city::NavigationKey(plan));
}

TEST_F(CityNavigation, ABadSaveIsSaidOnceAndBuiltAgain) {
  ASSERT_TRUE(CityNavigationMesh(plan, folder));
  const std::filesystem::path file = OnlyFile();
  // Cutting the file in half leaves it present under the right name but incomplete, so the loader
  // has to notice the damage from the contents.
  std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
  engine::CaptureLog log;
  const auto rebuilt = CityNavigationMesh(plan, folder);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(Errors(log), 1);
  EXPECT_TRUE(log.Contains("traffic: the navigation mesh cache " + file.string() +
                           " is unreadable; building the mesh again"));
  // A fresh mesh reads the file directly, which shows that the rebuild also replaced the bad save
  // and did not merely return a good mesh.
  traffic::NavigationMesh again;
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_TRUE(again.Load(bytes)) << "saved whole again";
}

TEST_F(CityNavigation, ACityWithoutRoadsGetsNoMeshAndOneLine) {
  CityPlan empty = plan;
  // Only the count is cleared; the road list stays full. The surfaces must therefore go by
  // ordinaryRoads, not by the size of the list.
  empty.ordinaryRoads = 0;
  engine::CaptureLog log;
  EXPECT_FALSE(CityNavigationMesh(empty, folder));
  EXPECT_EQ(Errors(log), 1);
  EXPECT_TRUE(log.Contains("traffic: no navigation mesh (no drivable surface); cars knocked off "
                           "their lanes drive straight back"));
}

}  // namespace
}  // namespace content
