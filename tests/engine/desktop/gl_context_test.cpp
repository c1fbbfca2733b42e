/*
 * Clears a 64 by 32 offscreen context to red and reads it back as four bytes per pixel, checking
 * the size, the first pixel and GL's error state; without a context the test skips.
 */
#include <gtest/gtest.h>

#include "gl_test_context.h"

#include "engine/gl/gl_util.h"

namespace engine::testing {
namespace {

TEST(GlContext, AnOffscreenContextClearsAndReadsBack) {
  GlTestContext context(64, 32);
  if (!context.Ok()) GTEST_SKIP() << "no OpenGL context: " << context.Error();
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const std::string pixels = gl::ReadPixels(64, 32);
  ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
  EXPECT_EQ(static_cast<unsigned char>(pixels[0]), 255);
  EXPECT_EQ(static_cast<unsigned char>(pixels[1]), 0);
  EXPECT_FALSE(gl::CheckError("clear"));
}

}  // namespace
}  // namespace engine::testing
