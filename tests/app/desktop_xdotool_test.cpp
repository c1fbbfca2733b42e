// A real X client plays the window: tools/xdotool_garage.sh clicks the garage button under
// Xvfb and goes back with Escape, toggles fullscreen, and in a ride checks when the window holds
// the pointer. Skipped where Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "desktop_child.h"
#include "test_scene.h"

namespace app::testing {
namespace {

bool Installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(XdotoolGarage, ClicksEscapeFullscreenThePointerAndTheUpArrowWorkInTheWindow) {
  if (!Installed("Xvfb") || !Installed("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
  if (!std::filesystem::exists(CitydrivePath())) GTEST_SKIP() << "citydrive is not built next to the tests";
  TempDir dir;
  ChildOutcome r = RunChild({"/bin/bash",
                             {std::string(CITYDRIVE_SOURCE_DIR) + "/tools/xdotool_garage.sh", "--drive",
                              CitydrivePath().string()},
                             // Other tests of this program may have asked SDL for offscreen windows.
                             {{"SDL_VIDEODRIVER", std::nullopt}},
                             dir.Path()});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the garage shows"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("after F11 the layout fits"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("on foot the window holds the pointer; Escape pauses and frees it"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("drove vehicle 0 forward"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace app::testing
