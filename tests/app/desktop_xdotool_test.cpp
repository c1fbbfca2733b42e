// A real X client plays the window: tools/xdotool_garage.sh clicks the garage button under
// Xvfb and goes back with Escape, toggles fullscreen, and in a ride checks when the window holds
// the pointer; tools/xdotool_mission.sh plays an on-foot mission to its end. Skipped where Xvfb
// or xdotool is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "desktop_child.h"
#include "test_scene.h"

namespace app::testing {
namespace {

bool Installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a script of tools/ on the built program, with its output kept in `dir`.
ChildOutcome RunTool(const std::string& script, std::vector<std::string> args, const TempDir& dir) {
  args.insert(args.begin(), std::string(CITYDRIVE_SOURCE_DIR) + "/tools/" + script);
  args.push_back(CitydrivePath().string());
  return RunChild({"/bin/bash", std::move(args),
                   // Other tests of this program may have asked SDL for offscreen windows.
                   {{"SDL_VIDEODRIVER", std::nullopt}},
                   dir.Path()});
}

// Why the X scripts cannot run here, or "" when they can.
std::string MissingTools() {
  if (!Installed("Xvfb") || !Installed("xdotool")) return "needs Xvfb and xdotool";
  if (!std::filesystem::exists(CitydrivePath())) return "citydrive is not built next to the tests";
  return "";
}

TEST(XdotoolGarage, ClicksEscapeFullscreenThePointerAndTheUpArrowWorkInTheWindow) {
  if (const std::string why = MissingTools(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  ChildOutcome r = RunTool("xdotool_garage.sh", {"--drive"}, dir);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the garage shows"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("after F11 the layout fits"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("on foot the window holds the pointer; Escape pauses and frees it"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("drove vehicle 0 forward"), std::string::npos) << r.out;
}

TEST(XdotoolMission, AcceptsAnOfferDrivesThereShootsTheSoldiersOnFootAndContinues) {
  if (const std::string why = MissingTools(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  ChildOutcome r = RunTool("xdotool_mission.sh", {}, dir);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* step : {"clicked GO on the offer", "\"Please exit the vehicle\" shows",
                           "left the car with R", "shot Soldier 0 holding F",
                           "the complete screen shows", "the HUD shows again"})
    EXPECT_NE(r.out.find(step), std::string::npos) << step << "\n" << r.out;
}

}  // namespace
}  // namespace app::testing
