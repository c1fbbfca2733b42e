// Batches 2D shapes in screen pixels (top-left origin, y down) into few draw calls: rounded
// rectangles and rings with anti-aliased edges and soft shadows, star-shaped polygons, thick
// lines, textured quads and glyphs. A fill frame clips whatever is drawn while it is set, the way
// a fill image shows part of itself.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/gl/gl_util.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

Color Mix(Color a, Color b, float t);    // rgba, t in 0..1
Color Scaled(Color c, float rgbFactor);  // darker below 1, lighter above (clamped)
Color WithAlpha(Color c, float alphaFactor);
float Luminance(Color c);

class Painter {
 public:
  Painter();
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  bool Init();
  bool Ready() const { return program_.Id() != 0; }

  // Begin sets the blend state and viewport for the screen; End draws what is left and puts
  // back the depth test, face culling, scissor and blend switches it found (the viewport, the
  // blend function, program and vertex array stay changed).
  void Begin(Vec2 screenSize);
  void End();
  Vec2 Screen() const { return screen_; }
  // Draws what is batched (before its texture changes under it).
  void Flush();

  // While set, everything drawn is clipped to `amount` of `frame` by `method`: horizontal from
  // the left, vertical from the bottom, radial clockwise from twelve o'clock.
  void SetFill(const ScreenRect& frame, FillMethod method, float amount);
  void ClearFill();

  // A rectangle with corners rounded by `radius`, coloured top to bottom; a positive `border`
  // draws only a ring of that width; `soft` blurs the edge over that many pixels (shadows).
  void RoundRect(const ScreenRect& r, float radius, Color top, Color bottom, float border = 0,
                 float soft = 0);
  void RoundRect(const ScreenRect& r, float radius, Color c) { RoundRect(r, radius, c, c); }
  void Circle(Vec2 centre, float radius, Color c, float border = 0);
  // A polygon every point of which can be seen from `centre` (convex ones, stars), edges
  // anti-aliased.
  void Fan(Vec2 centre, std::span<const Vec2> outline, Color c);
  void Polygon(std::span<const Vec2> convex, Color c);  // fans from the centroid
  void Triangle(Vec2 a, Vec2 b, Vec2 c, Color colour);
  void Line(Vec2 a, Vec2 b, float width, Color c);
  // A textured quad (RGBA texture), tinted, its corners rounded by `radius`.
  void Image(const ScreenRect& r, GLuint texture, Color tint, float radius = 0);
  // A textured quad whose texture holds premultiplied colour (so that its mipmaps and
  // filtering blend edges right), tinted.
  void Picture(const ScreenRect& r, GLuint texture, Color tint);
  // One glyph from a single-channel atlas: coverage in red.
  void Glyph(const ScreenRect& r, Vec2 uv0, Vec2 uv1, GLuint atlas, Color c);

  int DrawCalls() const { return drawCalls_; }

 private:
  struct Vertex {
    float x, y;
    float u, v;
    float r, g, b, a;
    float lx, ly, hx,
        hy;  // shapes: position from the centre and half size; polygons: edge distances
    float radius, border, soft, mode;
    float fu, fv;  // position in the fill frame, 0..1, x right and y up
    float fillMethod, fillAmount;
  };
  enum Mode { kShape = 0, kGlyph = 1, kTexture = 2, kPolygon = 3, kPicture = 4 };

  void Use(GLuint texture);
  Vertex Make(Vec2 p, Color c, float mode) const;
  void Quad(const ScreenRect& r, Color top, Color bottom, float mode, float radius, float border,
            float soft, Vec2 uv0, Vec2 uv1, float grow);
  void Push(const Vertex& a, const Vertex& b, const Vertex& c);

  gl::Program program_;
  gl::VertexArray vao_;
  gl::Buffer vbo_;
  gl::TextureId white_;
  GLint screenUniform_ = -1;
  Vec2 screen_{1, 1};
  GLuint texture_ = 0;
  std::vector<Vertex> vertices_;
  bool fillOn_ = false;
  ScreenRect fillFrame_;
  float fillMethod_ = 0, fillAmount_ = 1;
  int drawCalls_ = 0;
  bool hadDepth_ = false, hadCull_ = false, hadScissor_ = false, hadBlend_ = false;
};

}  // namespace engine::ui
