#include "packages/minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/texture.h"
#include "engine/core/transform.h"
#include "engine/scene/time.h"
#include "engine/ui/widgets.h"

namespace packages {

ENGINE_REGISTER(MiniMapView, c) {}

namespace {

float DistanceToSegment(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b) {
  const engine::Vec2 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  const float t = length2 > 0 ? std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// Inside the triangle a, b, c (either winding).
bool InTriangle(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b, engine::Vec2 c) {
  auto side = [](engine::Vec2 p, engine::Vec2 q, engine::Vec2 r) {
    return (p.x - r.x) * (q.y - r.y) - (q.x - r.x) * (p.y - r.y);
  };
  const float d1 = side(p, a, b), d2 = side(p, b, c), d3 = side(p, c, a);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

}  // namespace

void MiniMapView::LateUpdate() {
  engine::GameObject* tracked = target.Get();
  auto* image = Object().GetComponent<engine::ui::RawImage>();
  if (!tracked || !image || pixels <= 0) return;
  const engine::Transform& t = tracked->GetTransform();
  const engine::Vec3 p = t.Position();
  const engine::Vec3 f = t.Forward();
  const engine::Vec2 centre(p.x, p.z);
  const float heading = std::atan2(f.x, f.z) * 57.2957795f;
  const float halfPixel = 0.5f * metresAcross / float(pixels);
  const double now = GetTime().unscaledTime;
  if (drawn_ && image->texture &&
      (now - drawnAt_ < redrawSeconds ||
       (glm::length(centre - drawnCentre_) < halfPixel && std::abs(heading - drawnHeading_) < 1.0f)))
    return;
  drawnAt_ = now;
  image->texture = Draw(centre, heading);
  drawnCentre_ = centre;
  drawnHeading_ = heading;
  drawn_ = true;
}

std::shared_ptr<engine::Texture> MiniMapView::Draw(engine::Vec2 centre, float headingDegrees) const {
  auto texture = std::make_shared<engine::Texture>();
  texture->name = "minimap";
  texture->width = texture->height = pixels;
  texture->rgba.resize(std::size_t(pixels) * pixels * 4);
  const float metresPerPixel = metresAcross / float(pixels);
  // The arrow: pointing along the heading, clockwise from north (up), in pixels from the centre.
  const float h = headingDegrees / 57.2957795f;
  const engine::Vec2 ahead(std::sin(h), -std::cos(h));  // picture y runs down
  const engine::Vec2 across(-ahead.y, ahead.x);
  const float size = float(pixels) * 0.07f;
  const engine::Vec2 tip = ahead * size * 1.4f, left = -ahead * size + across * size,
                     right = -ahead * size - across * size;
  for (int y = 0; y < pixels; ++y) {
    for (int x = 0; x < pixels; ++x) {
      const engine::Vec2 fromCentre(float(x) - pixels * 0.5f + 0.5f, float(y) - pixels * 0.5f + 0.5f);
      // North (+z) is up in the picture.
      const engine::Vec2 world = centre + engine::Vec2(fromCentre.x, -fromCentre.y) * metresPerPixel;
      std::uint8_t r = 28, g = 46, b = 40;  // parkland
      for (const Road& road : roads) {
        const float d = DistanceToSegment(world, road.from, road.to);
        if (d < road.width * 0.5f + metresPerPixel) {
          r = 150, g = 156, b = 168;
          break;
        }
      }
      if (InTriangle(fromCentre, tip, left, right)) r = 250, g = 190, b = 46;
      std::uint8_t* px = &texture->rgba[(std::size_t(y) * pixels + x) * 4];
      px[0] = r, px[1] = g, px[2] = b, px[3] = 235;
    }
  }
  return texture;
}

}  // namespace packages
