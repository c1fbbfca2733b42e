// An OpenGL 3.3 core context for tests that draw (engine::OffscreenGl: SDL's offscreen driver,
// no display needed). Skip the test when it cannot be made.
#pragma once

#include "engine/desktop/offscreen_gl.h"
#include "engine/gl/gl.h"

namespace engine::testing {

using GlTestContext = engine::OffscreenGl;

}  // namespace engine::testing
