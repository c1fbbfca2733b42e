// Makes the program's icon, once, from the game's own drawing: the first car of the garage as
// the garage pictures draw it (offscreen, no display needed), on a rounded tile of road and sky,
// at the hicolor sizes. The PNGs are committed under packaging/icons/; the build never runs this.
//
//   build/tools/make_icon packaging/icons
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/runner/runtime.h"
#include "content/vehicle_pictures.h"
#include "engine/core/log.h"
#include "engine/desktop/offscreen_gl.h"
#include "engine/graphics/picture_view.h"
#include "engine/render/picture.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSizes[] = {48, 64, 128, 256, 512};
// Drawn this many times larger and averaged down, so the small sizes keep their detail.
constexpr int kOversample = 4;

struct Rgba {
  float r, g, b, a;
};

Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The tile under the car at (x, y) in 0..1, y down: sky, a kerb line and the road with its
// centre dashes; alpha 0 outside the rounded corners.
Rgba Tile(float x, float y) {
  constexpr float kRadius = 0.2f, kInset = 0.02f;
  const float dx = std::max({kInset + kRadius - x, x - (1 - kInset - kRadius), 0.0f});
  const float dy = std::max({kInset + kRadius - y, y - (1 - kInset - kRadius), 0.0f});
  if (std::hypot(dx, dy) > kRadius || x < kInset || x > 1 - kInset || y < kInset || y > 1 - kInset) return {0, 0, 0, 0};
  const Rgba skyTop{0.23f, 0.52f, 0.86f, 1}, skyLow{0.62f, 0.81f, 0.95f, 1};
  const Rgba road{0.22f, 0.23f, 0.26f, 1}, kerb{0.93f, 0.93f, 0.9f, 1};
  if (y < 0.6f) return Mix(skyTop, skyLow, y / 0.6f);
  if (y < 0.63f) return kerb;
  const bool dash = y > 0.8f && y < 0.84f && std::fmod(x + 0.05f, 0.3f) < 0.16f;
  return dash ? Rgba{0.98f, 0.85f, 0.25f, 1} : road;
}

bool WriteIcon(const fs::path& file, int size, const engine::Texture& car) {
  std::string out(std::size_t(size) * size * 4, '\0');
  const int k = kOversample;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgba sum{0, 0, 0, 0};
      for (int sy = 0; sy < k; ++sy) {
        for (int sx = 0; sx < k; ++sx) {
          const int px = x * k + sx, py = y * k + sy;
          Rgba under = Tile((px + 0.5f) / float(size * k), (py + 0.5f) / float(size * k));
          const std::uint8_t* c = car.rgba.data() + (std::size_t(py) * std::size_t(car.width) + std::size_t(px)) * 4;
          const float a = c[3] / 255.f;
          // The car over the tile, straight alpha; only where the tile is (its corners stay clear).
          Rgba over{c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, 1};
          if (under.a > 0) under = Mix(under, over, a);
          sum = {sum.r + under.r * under.a, sum.g + under.g * under.a, sum.b + under.b * under.a, sum.a + under.a};
        }
      }
      unsigned char* p = reinterpret_cast<unsigned char*>(out.data()) + (std::size_t(y) * size + x) * 4;
      const float n = float(k * k);
      const float alpha = sum.a / n;
      const auto channel = [&](float premultiplied) {
        return static_cast<unsigned char>(std::lround(std::clamp(alpha > 0 ? premultiplied / sum.a : 0.f, 0.f, 1.f) * 255));
      };
      p[0] = channel(sum.r);
      p[1] = channel(sum.g);
      p[2] = channel(sum.b);
      p[3] = static_cast<unsigned char>(std::lround(alpha * 255));
    }
  }
  return stbi_write_png(file.c_str(), size, size, 4, out.data(), size * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path outFolder = argc > 1 ? argv[1] : "packaging/icons";
  engine::OffscreenGl gl(64, 64);
  engine::Renderer renderer;
  if (!gl.Ok() || !renderer.Init()) {
    std::fprintf(stderr, "make_icon: no OpenGL context (%s)\n", gl.Error());
    return 1;
  }
  const fs::path scratch = fs::temp_directory_path() / "citydrive-make-icon";
  app::RuntimeOptions options;
  options.dataDir = scratch;
  app::Runtime runtime(std::move(options));
  const game::canvas_handler* h = runtime.GetScene().FindFirst<game::canvas_handler>(true);
  if (!h || h->Player_to_creat.empty() || !h->Player_to_creat[0]) {
    std::fprintf(stderr, "make_icon: the garage has no first vehicle\n");
    return 1;
  }
  content::VehiclePictureStage stage;
  content::VehiclePictureShot shot = stage.Show(*h->Player_to_creat[0]);
  // Square, the car a little below the middle so it stands on the road.
  engine::PictureView view = engine::FrameObjects(shot.objects, shot.view, 1.0f, 0.12f);
  view.position.y += 0.35f;
  fs::create_directories(outFolder);
  for (int size : kSizes) {
    const engine::PictureTarget target(size * kOversample, size * kOversample);
    const engine::Texture car = target.Render(renderer, shot.objects, view, "icon");
    const fs::path file = outFolder / (std::to_string(size) + ".png");
    if (car.width != size * kOversample || !WriteIcon(file, size, car)) {
      std::fprintf(stderr, "make_icon: cannot make %s\n", file.c_str());
      return 1;
    }
    std::printf("%s\n", file.c_str());
  }
  runtime.Shutdown();
  fs::remove_all(scratch);
  return 0;
}
