// What the last Draw cost, for the statistics overlay and the benchmarks.
#pragma once

namespace engine {

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int objects = 0;    // mesh renderers drawn
  int culled = 0;     // mesh renderers left out by the view or a cull distance
  int particles = 0;  // billboards drawn
};

}  // namespace engine
