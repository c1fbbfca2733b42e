#include "packages/minimap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/texture.h"
#include "engine/core/transform.h"
#include "engine/scene/time.h"
#include "engine/ui/widgets.h"

namespace packages {

ENGINE_REGISTER(MiniMapView, c) {}

namespace {

using engine::Vec2;

// The map picture stays within a few megabytes whatever it is given: past this the scale
// grows instead (and the update samples it bilinearly).
constexpr double kMaxMapPixels = 1 << 20;  // 4 MB of RGBA8
constexpr double kMaxMapSide = 4096;
constexpr double kMaxMapMetres = 20000;  // across; roads beyond are cut off
constexpr float kOutlinePixels = 1.0f;   // the darker edge around every road, in map pixels
constexpr float kMinRoadRadius = 0.6f;   // a road narrower than a pixel still shows, in pixels

constexpr std::uint32_t Rgba(int r, int g, int b, int a) {
  return std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{
      std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)});
}
constexpr std::uint32_t kLand = Rgba(30, 46, 40, 245);
constexpr std::uint32_t kWater = Rgba(36, 74, 118, 245);
constexpr std::uint32_t kPark = Rgba(36, 70, 44, 245);
constexpr std::uint32_t kRoadEdge = Rgba(14, 18, 22, 245);
constexpr std::uint32_t kRoad = Rgba(164, 170, 182, 245);
constexpr std::uint32_t kArrow = Rgba(250, 190, 46, 255);
constexpr std::uint32_t kArrowEdge = Rgba(20, 16, 8, 255);
constexpr std::uint32_t kCompassDisc = Rgba(16, 20, 26, 225);
constexpr std::uint32_t kCompassLetter = Rgba(240, 84, 70, 255);

// a + (b - a) * w / 256 on all four bytes at once, two at a time in 16-bit lanes.
std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t iw = 256 - w;
  const std::uint32_t rb = (((a & 0x00ff00ffu) * iw + (b & 0x00ff00ffu) * w) >> 8) & 0x00ff00ffu;
  const std::uint32_t ag =
      ((((a >> 8) & 0x00ff00ffu) * iw + ((b >> 8) & 0x00ff00ffu) * w) >> 8) & 0x00ff00ffu;
  return rb | (ag << 8);
}
// The same with all four bytes in 16-bit lanes of one word: one multiply a weight.
constexpr std::uint64_t kLanes4 = 0x00ff00ff00ff00ffull;
std::uint64_t Widen(std::uint32_t v) {
  return (std::uint64_t(v) | (std::uint64_t(v) << 24)) & kLanes4;
}
std::uint32_t Narrow(std::uint64_t v) {
  return std::uint32_t((v & 0x00ff00ffu) | ((v >> 24) & 0xff00ff00u));
}
std::uint64_t Lerp4(std::uint64_t a, std::uint64_t b, std::uint64_t w) {
  return ((a * (256 - w) + b * w) >> 8) & kLanes4;
}
std::uint32_t Weight(float coverage) {
  return std::uint32_t(std::clamp(coverage, 0.0f, 1.0f) * 256 + 0.5f);
}

// The texture's bytes are read and written as whole pixels through memcpy (no aliasing).
std::uint32_t Load(const std::uint8_t* rgba, std::size_t i) {
  std::uint32_t v;
  std::memcpy(&v, rgba + i * 4, 4);
  return v;
}
void Store(std::uint8_t* rgba, std::size_t i, std::uint32_t v) { std::memcpy(rgba + i * 4, &v, 4); }

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  const float t = length2 > 0 ? std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// Signed distance to the line through p and q, negative on the side of `inside`.
struct EdgeLine {
  EdgeLine(Vec2 p, Vec2 q, Vec2 inside) {
    const Vec2 d = q - p;
    normal = glm::length(d) > 0 ? Vec2(-d.y, d.x) / glm::length(d) : Vec2(0, 0);
    if (glm::dot(normal, inside - p) > 0) normal = -normal;
    offset = glm::dot(normal, p);
  }
  float operator()(Vec2 x) const { return glm::dot(normal, x) - offset; }
  Vec2 normal;
  float offset;
};

// Bilinear sample at (x, y) in pixel-centre units (0 is the centre of the first pixel); the
// border pixels carry on past the edge.
std::uint32_t Sample(const std::uint32_t* map, int width, int height, float x, float y) {
  x = std::clamp(x, 0.0f, float(width - 1));
  y = std::clamp(y, 0.0f, float(height - 1));
  const int ix = int(x), iy = int(y);
  const std::uint32_t wx = std::uint32_t((x - float(ix)) * 256),
                      wy = std::uint32_t((y - float(iy)) * 256);
  const int ix1 = std::min(ix + 1, width - 1);
  const std::uint32_t* row0 = map + std::size_t(iy) * width;
  const std::uint32_t* row1 = map + std::size_t(std::min(iy + 1, height - 1)) * width;
  return Lerp(Lerp(row0[ix], row0[ix1], wx), Lerp(row1[ix], row1[ix1], wx), wy);
}

// Cuts the segment a-b to the box [lo, hi]; false when none of it is inside. An end outside
// is moved onto the side it is beyond, that coordinate set exactly, so a road from thousands
// of kilometres away still lands on its line.
bool ClipSegment(glm::dvec2& a, glm::dvec2& b, glm::dvec2 lo, glm::dvec2 hi) {
  auto outside = [&](glm::dvec2 p) {
    return (p.x < lo.x ? 1 : p.x > hi.x ? 2 : 0) | (p.y < lo.y ? 4 : p.y > hi.y ? 8 : 0);
  };
  for (int step = 0; step < 8; ++step) {
    const int ca = outside(a), cb = outside(b);
    if ((ca | cb) == 0) return true;
    if (ca & cb) return false;  // both beyond the same side
    glm::dvec2& p = ca ? a : b;
    const glm::dvec2 q = ca ? b : a;
    const int c = ca ? ca : cb;
    if (c & 3) {
      const double x = c & 1 ? lo.x : hi.x;
      p.y += (x - p.x) * (q.y - p.y) / (q.x - p.x);
      p.x = x;
    } else {
      const double y = c & 4 ? lo.y : hi.y;
      p.x += (y - p.y) * (q.x - p.x) / (q.y - p.y);
      p.y = y;
    }
  }
  return false;
}

// Fills a polygon into the map with anti-aliased edges: four sample lines per pixel row, each
// adding the exact share of every pixel its spans cover.
void FillPolygon(std::uint32_t* map, int width, int height, const std::vector<Vec2>& outline,
                 std::uint32_t colour) {
  const int n = int(outline.size());
  if (n < 3) return;
  float minY = outline[0].y, maxY = outline[0].y;
  for (const Vec2& p : outline) minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  const int y0 = int(std::clamp(std::floor(minY), 0.0f, float(height)));
  const int y1 = int(std::clamp(std::ceil(maxY), 0.0f, float(height)));
  constexpr int kSamples = 4;
  std::vector<float> cover(std::size_t(width), 0.0f);
  std::vector<float> xs;
  for (int y = y0; y < y1; ++y) {
    int touchedLo = width, touchedHi = 0;
    for (int s = 0; s < kSamples; ++s) {
      const float yc = float(y) + (float(s) + 0.5f) / kSamples;
      xs.clear();
      for (int i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = outline[i], b = outline[j];
        if ((a.y > yc) != (b.y > yc)) xs.push_back(a.x + (yc - a.y) / (b.y - a.y) * (b.x - a.x));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
        const float xa = std::clamp(xs[k], 0.0f, float(width));
        const float xb = std::clamp(xs[k + 1], 0.0f, float(width));
        if (xb <= xa) continue;
        const int ia = std::min(int(xa), width - 1), ib = std::min(int(xb), width - 1);
        constexpr float share = 1.0f / kSamples;
        if (ia == ib) {
          cover[ia] += (xb - xa) * share;
        } else {
          cover[ia] += (float(ia + 1) - xa) * share;
          for (int x = ia + 1; x < ib; ++x) cover[x] += share;
          cover[ib] += (xb - float(ib)) * share;
        }
        touchedLo = std::min(touchedLo, ia), touchedHi = std::max(touchedHi, ib + 1);
      }
    }
    std::uint32_t* row = map + std::size_t(y) * width;
    for (int x = touchedLo; x < touchedHi; ++x) {
      if (const std::uint32_t w = Weight(cover[x])) row[x] = Lerp(row[x], colour, w);
      cover[x] = 0;
    }
  }
}

glm::vec4 Unpack(std::uint32_t rgba) {
  const auto b = std::bit_cast<std::array<std::uint8_t, 4>>(rgba);
  return glm::vec4(b[0], b[1], b[2], b[3]);
}
std::uint32_t Pack(glm::vec4 c) {
  const glm::vec4 q = glm::clamp(c + 0.5f, 0.0f, 255.0f);
  return Rgba(int(q.r), int(q.g), int(q.b), int(q.a));
}

}  // namespace

// A small patch laid over the view (the arrow, the compass), kept as the pixels it touches:
// premultiplied colour and the share of the pixel under it that shows through. It is drawn
// again only when its angle changes.
struct MiniMapView::Overlay {
  struct Texel {
    std::uint32_t index;   // in the picture
    std::uint32_t colour;  // premultiplied
    std::uint32_t keep;    // 0..256 of the pixel under it
  };
  float angle = std::numeric_limits<float>::quiet_NaN();  // degrees, what it was drawn for
  int size = 0;                                           // of the picture it lies on
  std::vector<Texel> texels;

  bool DrawnFor(float degrees, int pictureSize) const {
    return degrees == angle && pictureSize == size;
  }

  // Drawing: Begin with the box [lo, hi) of the picture, Add layers over each other, End.
  void Begin(float degrees, int pictureSize, Vec2 lo, Vec2 hi) {
    angle = degrees;
    size = pictureSize;
    x0_ = std::clamp(int(std::floor(lo.x)), 0, size);
    y0_ = std::clamp(int(std::floor(lo.y)), 0, size);
    width_ = std::clamp(int(std::ceil(hi.x)), x0_, size) - x0_;
    height_ = std::clamp(int(std::ceil(hi.y)), y0_, size) - y0_;
    colour_.assign(std::size_t(width_) * height_, glm::vec4(0));
    keep_.assign(std::size_t(width_) * height_, 1.0f);
  }
  // Lays `rgba` over what it holds by coverage(p) (clamped to 0..1) at each pixel's centre p.
  template <class Coverage>
  void Add(std::uint32_t rgba, Coverage coverage) {
    const glm::vec4 c = Unpack(rgba);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const float w =
            std::clamp(coverage(Vec2(float(x0_ + x) + 0.5f, float(y0_ + y) + 0.5f)), 0.0f, 1.0f);
        if (w <= 0) continue;
        const std::size_t i = std::size_t(y) * width_ + x;
        colour_[i] = colour_[i] * (1 - w) + c * w;
        keep_[i] *= 1 - w;
      }
  }
  void End() {
    texels.clear();
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const std::size_t i = std::size_t(y) * width_ + x;
        const std::uint32_t keep = std::uint32_t(keep_[i] * 256 + 0.5f);
        if (keep < 256)
          texels.push_back({std::uint32_t((y0_ + y) * size + x0_ + x), Pack(colour_[i]), keep});
      }
  }

  void DrawOver(std::uint8_t* rgba) const {
    constexpr std::uint32_t kLanes = 0x00ff00ffu;
    auto saturate = [](std::uint32_t lanes) {
      const std::uint32_t over = lanes & 0x01000100u;
      return (lanes | (over - (over >> 8))) & kLanes;
    };
    for (const Texel& t : texels) {
      const std::uint32_t under = Load(rgba, t.index);
      const std::uint32_t rb = ((((under & kLanes) * t.keep) >> 8) & kLanes) + (t.colour & kLanes);
      const std::uint32_t ag =
          (((((under >> 8) & kLanes) * t.keep) >> 8) & kLanes) + ((t.colour >> 8) & kLanes);
      Store(rgba, t.index, saturate(rb) | (saturate(ag) << 8));
    }
  }

 private:
  int x0_ = 0, y0_ = 0, width_ = 0, height_ = 0;
  std::vector<glm::vec4> colour_;  // premultiplied, 0..255, while drawing
  std::vector<float> keep_;
};

MiniMapView::MiniMapView() = default;
MiniMapView::~MiniMapView() = default;

void MiniMapView::SetRoads(std::vector<Road> roads, std::vector<Area> areas) {
  roads_ = std::move(roads);
  areas_ = std::move(areas);
  BuildMap();
}

void MiniMapView::BuildMap() {
  map_.clear();
  mapWidth_ = mapHeight_ = 0;
  mapMetresPerPixel_ = 0;
  drawn_ = false;
  const float viewScale = pixels > 0 ? metresAcross / float(pixels) : 0.0f;
  builtForScale_ = viewScale;
  if (!(viewScale > 0) || !std::isfinite(viewScale)) return;

  // The map covers the roads and half the view's diagonal beyond, so the window around
  // anything on a road, turned any way, stays on the map. Road ends farther than
  // kMaxMapMetres / 2 from the middle (the median) of them stay out of the bounds, so one
  // stray far road does not blur the city: it is drawn where it crosses the map. Areas are
  // cut to the map; they set its bounds only when there are no roads.
  std::vector<Vec2> points;
  float widest = 0;
  int skipped = 0;
  for (const Road& road : roads_) {
    if (!Finite(road.from) || !Finite(road.to) || !std::isfinite(road.width)) {
      ++skipped;
      continue;
    }
    points.push_back(road.from);
    points.push_back(road.to);
    widest = std::max(widest, road.width);
  }
  if (skipped > 0)
    engine::log::Info("minimap: " + std::to_string(skipped) +
                      " roads with coordinates that are not finite are left out");
  if (points.empty())
    for (const Area& area : areas_)
      for (const Vec2& p : area.outline)
        if (Finite(p)) points.push_back(p);
  if (points.empty()) return;  // nothing to draw: the view shows bare land
  auto median = [&](int axis) {
    std::vector<float> v;
    v.reserve(points.size());
    for (const Vec2& p : points) v.push_back(p[axis]);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return double(v[v.size() / 2]);
  };
  const double midX = median(0), midZ = median(1);
  double minX = midX, maxX = midX, minZ = midZ, maxZ = midZ;
  for (const Vec2& p : points)
    if (std::abs(p.x - midX) <= kMaxMapMetres / 2 && std::abs(p.y - midZ) <= kMaxMapMetres / 2) {
      minX = std::min(minX, double(p.x)), maxX = std::max(maxX, double(p.x));
      minZ = std::min(minZ, double(p.y)), maxZ = std::max(maxZ, double(p.y));
    }
  const double margin = 0.71 * metresAcross + 0.5 * widest + viewScale;
  const double spanX = maxX - minX + 2 * margin, spanZ = maxZ - minZ + 2 * margin;
  const double scale = std::max({double(viewScale), std::sqrt(spanX * spanZ / kMaxMapPixels),
                                 spanX / kMaxMapSide, spanZ / kMaxMapSide});
  if (scale > viewScale)
    engine::log::Info("minimap: the roads span " + std::to_string(int(spanX)) + " x " +
                      std::to_string(int(spanZ)) + " m; the map is drawn at " +
                      std::to_string(scale) + " m per pixel");
  mapWidth_ = std::max(1, int(std::min(std::ceil(spanX / scale), kMaxMapSide)));
  mapHeight_ = std::max(1, int(std::min(std::ceil(spanZ / scale), kMaxMapSide)));
  mapCorner_ = Vec2(float(minX - margin), float(maxZ + margin));  // north-west
  mapMetresPerPixel_ = float(scale);
  map_.assign(std::size_t(mapWidth_) * mapHeight_, kLand);

  // World x, z to map pixels (y runs south); in double, so a far corner keeps its precision,
  // and kept to a range where pixel arithmetic in float stays finite.
  const double cornerX = minX - margin, cornerZ = maxZ + margin;
  auto toMapExact = [&](Vec2 p) {
    return glm::dvec2((p.x - cornerX) / scale, (cornerZ - p.y) / scale);
  };
  auto toMap = [&](Vec2 p) {
    return Vec2(glm::clamp(toMapExact(p), glm::dvec2(-1e6), glm::dvec2(1e6)));
  };

  std::vector<Vec2> outline;
  for (const Area& area : areas_) {
    outline.clear();
    for (const Vec2& p : area.outline)
      if (Finite(p)) outline.push_back(toMap(p));
    FillPolygon(map_.data(), mapWidth_, mapHeight_, outline,
                area.kind == AreaKind::Water ? kWater : kPark);
  }

  // Roads: the coverage of every road's edge and of its surface, the most of any road at each
  // pixel, so crossings merge instead of stacking their edges.
  std::vector<std::uint8_t> edge(map_.size(), 0), surface(map_.size(), 0);
  for (const Road& road : roads_) {
    if (!Finite(road.from) || !Finite(road.to) || !std::isfinite(road.width)) continue;
    const float radius = std::max(std::max(0.0f, road.width) * 0.5f / float(scale), kMinRoadRadius);
    const float outer = radius + kOutlinePixels;
    const float reach = outer + 1;
    glm::dvec2 from = toMapExact(road.from), to = toMapExact(road.to);
    if (!ClipSegment(from, to, glm::dvec2(-reach),
                     glm::dvec2(mapWidth_ + reach, mapHeight_ + reach)))
      continue;
    const Vec2 a(from), b(to);
    const int x0 = int(std::clamp(std::floor(std::min(a.x, b.x) - reach), 0.0f, float(mapWidth_)));
    const int x1 = int(std::clamp(std::ceil(std::max(a.x, b.x) + reach), 0.0f, float(mapWidth_)));
    const int y0 = int(std::clamp(std::floor(std::min(a.y, b.y) - reach), 0.0f, float(mapHeight_)));
    const int y1 = int(std::clamp(std::ceil(std::max(a.y, b.y) + reach), 0.0f, float(mapHeight_)));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const float d = DistanceToSegment(Vec2(float(x) + 0.5f, float(y) + 0.5f), a, b);
        if (d >= outer + 0.5f) continue;
        const std::size_t i = std::size_t(y) * mapWidth_ + x;
        auto keep = [](std::uint8_t& cell, float coverage) {
          cell = std::max(cell, std::uint8_t(std::clamp(coverage, 0.0f, 1.0f) * 255 + 0.5f));
        };
        keep(edge[i], outer + 0.5f - d);
        keep(surface[i], radius + 0.5f - d);
      }
  }
  for (std::size_t i = 0; i < map_.size(); ++i) {
    if (edge[i] == 0) continue;
    map_[i] = Lerp(map_[i], kRoadEdge, (edge[i] * 257u + 128u) >> 8);
    if (surface[i]) map_[i] = Lerp(map_[i], kRoad, (surface[i] * 257u + 128u) >> 8);
  }
}

void MiniMapView::LateUpdate() {
  engine::GameObject* tracked = target.Get();
  auto* image = Object().GetComponent<engine::ui::RawImage>();
  if (!tracked || !image || pixels <= 0 || !(metresAcross > 0)) return;
  const engine::Transform& t = tracked->GetTransform();
  const engine::Vec3 p = t.Position();
  const engine::Vec3 f = t.Forward();
  const Vec2 centre(p.x, p.z);
  if (!Finite(centre)) return;
  const float heading = std::atan2(f.x, f.z) * 57.2957795f;  // clockwise from north
  const float viewScale = metresAcross / float(pixels);
  if (builtForScale_ != viewScale) BuildMap();
  const double now = GetTime().unscaledTime;
  if (drawn_ && picture_ && image->texture == picture_ && picture_->width == pixels &&
      drawnHeadingUp_ == headingUp) {
    if (now - drawnAt_ < redrawSeconds) return;
    const float step = mapMetresPerPixel_ > 0 ? mapMetresPerPixel_ : viewScale;
    if (glm::length(centre - drawnCentre_) < 0.5f * step &&
        std::abs(engine::DeltaAngle(drawnHeading_, heading)) < 1.0f)
      return;
  }
  DrawView(centre, heading);
  image->texture = picture_;
  drawnAt_ = now;
  drawnCentre_ = centre;
  drawnHeading_ = heading;
  drawnHeadingUp_ = headingUp;
  drawn_ = true;
}

void MiniMapView::DrawView(Vec2 centre, float headingDegrees) {
  const int size = pixels;
  if (!picture_ || picture_->width != size) {
    picture_ = std::make_shared<engine::Texture>();
    picture_->name = "minimap";
    picture_->width = picture_->height = size;
    picture_->rgba.resize(std::size_t(size) * size * 4);
  }
  std::uint8_t* out = picture_->rgba.data();
  const float viewScale = metresAcross / float(size);
  const float half = float(size) * 0.5f;
  const float h = headingDegrees / 57.2957795f;
  const float turn = headingUp ? h : 0.0f;

  if (map_.empty()) {
    for (std::size_t i = 0; i < std::size_t(size) * size; ++i) Store(out, i, kLand);
  } else if (!headingUp && mapMetresPerPixel_ == viewScale) {
    // North-up at the map's own scale: every row is a run of a map row, the border pixels
    // carried on past the map's edge.
    const double left = (double(centre.x) - mapCorner_.x) / viewScale - half;
    const double top = (double(mapCorner_.y) - centre.y) / viewScale - half;
    // The map pixel under the centre of view pixel 0 of the row (and column).
    const int ox =
        int(std::clamp(std::floor(left + 0.5), -double(size) - 1, double(mapWidth_) + 1));
    const int oy =
        int(std::clamp(std::floor(top + 0.5), -double(size) - 1, double(mapHeight_) + 1));
    const int inLo = std::clamp(-ox, 0, size), inHi = std::clamp(mapWidth_ - ox, inLo, size);
    for (int y = 0; y < size; ++y) {
      const std::uint32_t* row =
          &map_[std::size_t(std::clamp(oy + y, 0, mapHeight_ - 1)) * mapWidth_];
      std::uint8_t* dst = out + std::size_t(y) * size * 4;
      for (int x = 0; x < inLo; ++x) Store(dst, x, row[0]);
      if (inHi > inLo)
        std::memcpy(dst + std::size_t(inLo) * 4, row + (ox + inLo), std::size_t(inHi - inLo) * 4);
      for (int x = inHi; x < size; ++x) Store(dst, x, row[mapWidth_ - 1]);
    }
  } else {
    // Turned or at another scale: walk the map along the view's rows and sample it.
    const float k = viewScale / mapMetresPerPixel_;    // map pixels per view pixel
    const Vec2 right(std::cos(turn), std::sin(turn));  // map pixel axes: x east, y south
    const Vec2 down(-std::sin(turn), std::cos(turn));
    const Vec2 middle((centre.x - mapCorner_.x) / mapMetresPerPixel_ - 0.5f,
                      (mapCorner_.y - centre.y) / mapMetresPerPixel_ - 0.5f);
    const Vec2 dx = right * k, dy = down * k;
    Vec2 rowStart = middle + dx * (0.5f - half) + dy * (0.5f - half);
    // A row lying wholly inside the map (a line: both ends inside) is walked in 16.16 fixed
    // point without any clamping; a row reaching past the edge is sampled with clamps.
    const Vec2 inLo(0.05f), inHi(float(mapWidth_) - 2.05f, float(mapHeight_) - 2.05f);
    auto inside = [&](Vec2 m) {
      return glm::all(glm::greaterThanEqual(m, inLo)) && glm::all(glm::lessThanEqual(m, inHi));
    };
    const std::int32_t stepX = std::int32_t(std::lround(dx.x * 65536.0f)),
                       stepY = std::int32_t(std::lround(dx.y * 65536.0f));
    // Locals, not members: the picture's bytes may alias anything, members would be read
    // again after every store.
    const std::uint32_t* map = map_.data();
    const int width = mapWidth_, height = mapHeight_;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y, rowStart += dy) {
      if (inside(rowStart) && inside(rowStart + dx * float(size - 1))) {
        std::int32_t fx = std::int32_t(std::lround(rowStart.x * 65536.0f)),
                     fy = std::int32_t(std::lround(rowStart.y * 65536.0f));
        for (int x = 0; x < size; ++x, fx += stepX, fy += stepY) {
          const std::uint32_t* p = map + std::size_t(fy >> 16) * width + std::size_t(fx >> 16);
          const std::uint64_t wx = std::uint64_t(fx >> 8) & 255u,
                              wy = std::uint64_t(fy >> 8) & 255u;
          const std::uint64_t top = Lerp4(Widen(p[0]), Widen(p[1]), wx);
          const std::uint64_t bottom = Lerp4(Widen(p[width]), Widen(p[width + 1]), wx);
          row[x] = Narrow(Lerp4(top, bottom, wy));
        }
      } else {
        Vec2 m = rowStart;
        for (int x = 0; x < size; ++x, m += dx) row[x] = Sample(map, width, height, m.x, m.y);
      }
      std::memcpy(out + std::size_t(y) * size * 4, row.data(), std::size_t(size) * 4);
    }
  }

  // Over the map: the arrow, and the compass mark at the rim towards north. Both are drawn
  // for whole degrees, so driving straight reuses them.
  const float turnDegrees = headingUp ? headingDegrees : 0.0f;
  auto step = [](float degrees) {
    const float d = std::fmod(degrees, 360.0f);
    return std::round(d < 0 ? d + 360 : d);
  };
  if (!arrow_) arrow_ = std::make_unique<Overlay>();
  if (!compass_) compass_ = std::make_unique<Overlay>();
  const float arrowAngle = step(headingDegrees - turnDegrees);
  if (!arrow_->DrawnFor(arrowAngle, size)) DrawArrow(*arrow_, arrowAngle, size);
  const float compassAngle = step(turnDegrees);
  if (!compass_->DrawnFor(compassAngle, size)) DrawCompass(*compass_, compassAngle, size);
  arrow_->DrawOver(out);
  compass_->DrawOver(out);
  ++picture_->version;
}

// A dart along the arrow's angle (clockwise from up; picture y runs down), with a dark rim. Its
// distance is that of the two outer edges, or of the notch behind when the point is beyond
// both notch edges.
void MiniMapView::DrawArrow(Overlay& arrow, float degrees, int size) {
  const float a = degrees / 57.2957795f;
  const Vec2 c(float(size) * 0.5f);
  const Vec2 ahead(std::sin(a), -std::cos(a)), across(std::cos(a), std::sin(a));
  const float s = float(size) * 0.07f;
  const Vec2 tip = c + ahead * s * 1.35f, left = c - ahead * s + across * s * 0.9f,
             notch = c - ahead * s * 0.45f, right = c - ahead * s - across * s * 0.9f;
  const EdgeLine tipLeft(tip, left, c), tipRight(tip, right, c), notchLeft(notch, left, c),
      notchRight(notch, right, c);
  auto dart = [&](Vec2 q) {
    return std::max({tipLeft(q), tipRight(q), std::min(notchLeft(q), notchRight(q))});
  };
  arrow.Begin(degrees, size, glm::min(glm::min(tip, left), right) - 3.0f,
              glm::max(glm::max(tip, left), right) + 3.0f);
  arrow.Add(kArrowEdge, [&](Vec2 q) { return 0.5f + 1.2f - dart(q); });
  arrow.Add(kArrow, [&](Vec2 q) { return 0.5f - dart(q); });
  arrow.End();
}

// An upright "N" on a disc at the rim, `degrees` anticlockwise from the top.
void MiniMapView::DrawCompass(Overlay& compass, float degrees, int size) {
  const float turn = degrees / 57.2957795f;
  const float half = float(size) * 0.5f;
  const float radius = std::max(3.0f, float(size) * 0.06f);
  const Vec2 mark = Vec2(half) + Vec2(-std::sin(turn), -std::cos(turn)) * (half - radius - 2);
  compass.Begin(degrees, size, mark - (radius + 1), mark + (radius + 1));
  compass.Add(kCompassDisc, [&](Vec2 q) { return radius + 0.5f - glm::length(q - mark); });
  const float gw = radius * 0.42f, gh = radius * 0.55f, stroke = std::max(0.55f, radius * 0.11f);
  const Vec2 bl = mark + Vec2(-gw, gh), tl = mark + Vec2(-gw, -gh), br = mark + Vec2(gw, gh),
             tr = mark + Vec2(gw, -gh);
  compass.Add(kCompassLetter, [&](Vec2 q) {
    return stroke + 0.5f -
           std::min({DistanceToSegment(q, bl, tl), DistanceToSegment(q, tl, br),
                     DistanceToSegment(q, br, tr)});
  });
  compass.End();
}

}  // namespace packages
