// `citydrive --screenshot` end to end, with no display at all: SDL's offscreen driver gives the
// GL context, the picture is the main menu after a second of game time.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "app/runner/runtime.h"
#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "desktop_child.h"
#include "test_scene.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

// Runs citydrive as a child process with no display to connect to, then judges it by its exit
// code, its error text and the PNG it leaves. The picture is read back as RGB, and counting the
// different colours in a rectangle tells drawn content from a blank area. To know where the cash
// label should be, the menu test lays out a Runtime of its own at the picture's size.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

std::optional<Picture> LoadPng(const fs::path& file) {
  int w = 0, h = 0, channels = 0;
  // The final 3 makes stb_image give three bytes a pixel whatever the file holds, which the copy
  // below and At rely on; channels receives the file's own count.
  std::unique_ptr<unsigned char, void (*)(void*)> data(stbi_load(file.c_str(), &w, &h, &channels, 3),
                                                        stbi_image_free);
  if (!data) return std::nullopt;
  Picture p{w, h, {}};
  p.rgb.assign(data.get(), data.get() + std::size_t(w) * h * 3);
  return p;
}

// How many different colours the pixels inside the rectangle take.
std::size_t Colours(const Picture& p, const engine::ui::ScreenRect& r) {
  std::set<std::uint32_t> seen;
  // Clamped to the picture because At checks no bounds. A rectangle wholly outside leaves the
  // loops empty and gives 0.
  const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
  const int x1 = std::min(p.width, int(r.x + r.width)), y1 = std::min(p.height, int(r.y + r.height));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* c = p.At(x, y);
      // Packs a colour into one number so the set can compare it: (1, 2, 3) becomes 65536 + 512 +
      // 3 = 66051.
      seen.insert(std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2]);
    }
  return seen.size();
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(CitydrivePath())) GTEST_SKIP() << "citydrive is not built next to the tests";
  }
  ChildOutcome Shoot(std::vector<std::string> args) {
    std::vector<std::string> all = {"--data-dir", (dir.Path() / "data").string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunChild({CitydrivePath(), all,
                     {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
                      {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                     dir.Path()});
  }
  TempDir dir;
};

TEST_F(ScreenshotTest, DrawsTheMainMenuWithNoDisplay) {
  const fs::path file = dir.Path() / "menu.png";
  ChildOutcome r = Shoot({"--screenshot", file.string(), "--seconds", "1", "--size", "640x360"});
  // Both the exit code and the message must match, so any other failure with code 1 still fails
  // the test.
  if (r.exitCode == 1 && r.err.find("cannot draw a screenshot") != std::string::npos)
    GTEST_SKIP() << "no OpenGL context here: " << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::optional<Picture> picture = LoadPng(file);
  ASSERT_TRUE(picture) << "not a PNG";
  EXPECT_EQ(picture->width, 640);
  EXPECT_EQ(picture->height, 360);
  EXPECT_GT(Colours(*picture, {0, 0, 640, 360}), 8u) << "a blank picture";

  // The cash label has text drawn where the layout puts it.
  RuntimeOptions options;
  // A folder apart from the child's "data", so this runtime starts without the settings the child
  // left.
  options.dataDir = dir.Path() / "layout";
  Runtime runtime(std::move(options));
  runtime.Frame();
  engine::ui::ScreenRect cash;
  // The size must equal the one given to --size, or the rectangle would not be in the picture's
  // pixels.
  ASSERT_TRUE(engine::ui::RectOf(*runtime.GetScene().Find("Canvas/MainMenuPanel/TotalCash"), {640, 360}, &cash));
  EXPECT_GT(Colours(*picture, cash), 4u) << "no text where the cash label is";
}

TEST_F(ScreenshotTest, AFileThatCannotBeWrittenFailsTheRun) {
  // The folders "no" and "such" are never made, so the file cannot be created.
  ChildOutcome r = Shoot({"--screenshot", (dir.Path() / "no" / "such" / "x.png").string(), "--size", "64x36"});
  if (r.err.find("cannot draw a screenshot") != std::string::npos) GTEST_SKIP() << r.err;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot write the screenshot"), std::string::npos) << r.err;
}

TEST_F(ScreenshotTest, BadSizesAreRefused) {
  // Missing parts, zero, a negative number, a width too large and a capital X. No skip for a
  // missing OpenGL context is needed, as the size is refused with code 2 instead of the 1 of a
  // failed run.
  for (const char* size : {"640", "0x360", "640x", "x360", "640x-1", "99999x10", "640X360"}) {
    ChildOutcome r = Shoot({"--screenshot", (dir.Path() / "x.png").string(), "--size", size});
    EXPECT_EQ(r.exitCode, 2) << size;
    EXPECT_NE(r.err.find("--size needs"), std::string::npos) << size << ": " << r.err;
  }
}

}  // namespace
}  // namespace app::testing
