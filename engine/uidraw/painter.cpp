/*
 * Turns 2D shape calls into a growing list of triangles and hands it to OpenGL as late as it can.
 * Drawing methods build vertices with Make, which stamps the current fill on them, and append them
 * with Push. Shape kind, geometry and fill travel inside the vertices, so one shader program
 * serves them all, and a draw call is needed only for a change of texture, an explicit Flush or
 * End. Init must succeed first, and drawing belongs between Begin and End, since Flush relies on
 * the program and vertex array that Begin binds.
 */
#include "engine/uidraw/painter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/log.h"

namespace engine::ui {
namespace {

// Maps pixels to clip space and flips y: on an 800 by 600 screen (0, 0) becomes (-1, 1) and (800,
// 600) becomes (1, -1). Locations 0 to 6 must match the order of the attribute table in Init.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aLocal;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec2 aFillPos;
layout(location = 6) in vec2 aFillRule;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vLocal;
flat out vec4 vShape;
out vec2 vFillPos;
flat out vec2 vFillRule;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vShape = aShape;
  vFillPos = aFillPos;
  vFillRule = aFillRule;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Coverage comes from distances in pixels, so every edge is anti-aliased at any size without
// multisampling: signed distance to a rounded rectangle for shapes, interpolated distances to
// the outer edges for polygons, the atlas' coverage for glyphs.
const char* kFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec4 vLocal;
flat in vec4 vShape;
in vec2 vFillPos;
flat in vec2 vFillRule;
uniform sampler2D uTex;
out vec4 outColor;

float RoundRectCover(vec2 p, vec2 halfSize, float radius, float border, float soft) {
  vec2 q = abs(p) - halfSize + vec2(radius);
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
  float w = max(soft, 1.0);
  float cover = clamp(0.5 - d / w, 0.0, 1.0);
  if (border > 0.0) cover *= clamp(0.5 + (d + border) / w, 0.0, 1.0);
  return cover;
}

void main() {
  float mode = vShape.w;
  vec4 color = vColor;
  float cover;
  if (mode < 0.5) {
    cover = RoundRectCover(vLocal.xy, vLocal.zw, vShape.x, vShape.y, vShape.z);
  } else if (mode < 1.5) {
    cover = texture(uTex, vUv).r;
  } else if (mode < 2.5) {
    color *= texture(uTex, vUv);
    cover = RoundRectCover(vLocal.xy, vLocal.zw, vShape.x, 0.0, 0.0);
  } else if (mode < 3.5) {
    cover = clamp(min(min(vLocal.x, vLocal.y), vLocal.z) + 0.5, 0.0, 1.0);
  } else {
    // Premultiplied texels filter without dark fringes; blending wants them straight again.
    vec4 t = texture(uTex, vUv);
    color *= vec4(t.a > 0.0 ? t.rgb / t.a : vec3(0.0), t.a);
    cover = 1.0;
  }
  float method = vFillRule.x;
  if (method > 0.5) {
    float f;
    if (method < 1.5) {
      f = vFillPos.x;
    } else if (method < 2.5) {
      f = vFillPos.y;
    } else {
      vec2 d = vFillPos - vec2(0.5);
      float a = atan(d.x, d.y) / 6.2831853;  // 0 at twelve o'clock, growing clockwise
      f = a < 0.0 ? a + 1.0 : a;
    }
    float w = fwidth(f);
    if (w <= 0.0 || w > 0.25) w = 1e-4;  // the radial seam at twelve o'clock
    cover *= clamp((vFillRule.y - f) / w + 0.5, 0.0, 1.0);
  }
  if (color.a * cover <= 0.0) discard;
  outColor = vec4(color.rgb, color.a * cover);
}
)";

constexpr float kFar = 1e4f;  // an edge distance that never limits coverage

// The cross product divided by the length of ab gives the distance to the endless line through a
// and b: for a (0, 0), b (4, 0) and p (1, 3) it is 12 / 4 = 3. Coinciding points give 0 instead of
// a division by zero.
float DistanceToLine(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float length = glm::length(ab);
  if (length <= 0) return 0;
  return std::abs(ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) / length;
}

}  // namespace

Color Mix(Color a, Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// Alpha is left alone, so a translucent colour stays as translucent; a channel of 0.9 scaled by
// 1.25 stops at 1.
Color Scaled(Color c, float f) {
  return {std::clamp(c.r * f, 0.0f, 1.0f), std::clamp(c.g * f, 0.0f, 1.0f),
          std::clamp(c.b * f, 0.0f, 1.0f), c.a};
}

Color WithAlpha(Color c, float f) { return {c.r, c.g, c.b, std::clamp(c.a * f, 0.0f, 1.0f)}; }

// The weights add up to 1, so white gives 1 while pure blue gives only 0.0722.
float Luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

Painter::Painter() = default;
Painter::~Painter() = default;

// Needs a current OpenGL context. When the program cannot be built it stops before making any
// buffers, and Ready stays false.
bool Painter::Init() {
  program_ = gl::Program(gl::BuildProgram("ui", kVertexShader, kFragmentShader));
  if (!program_) return false;
  screenUniform_ = glGetUniformLocation(program_.Id(), "uScreen");
  vao_ = gl::MakeVertexArray();
  vbo_ = gl::MakeBuffer();
  glBindVertexArray(vao_.Id());
  glBindBuffer(GL_ARRAY_BUFFER, vbo_.Id());
  struct Attribute {
    GLint size;
    std::size_t offset;
  };
  // The position in this table is the shader location. An entry of size 4 reads four neighbouring
  // floats from the named member on, so radius, border, soft and mode arrive as aShape and their
  // order in Vertex matters.
  const Attribute attributes[] = {
      {2, offsetof(Vertex, x)},          {2, offsetof(Vertex, u)},      {4, offsetof(Vertex, r)},
      {4, offsetof(Vertex, lx)},         {4, offsetof(Vertex, radius)}, {2, offsetof(Vertex, fu)},
      {2, offsetof(Vertex, fillMethod)},
  };
  for (GLuint i = 0; i < std::size(attributes); ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(attributes[i].offset));
  }
  glBindVertexArray(0);
  // One white texel, bound by Flush when a batch has no texture of its own.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = gl::UploadTexture(1, 1, white);
  glUseProgram(program_.Id());
  glUniform1i(glGetUniformLocation(program_.Id(), "uTex"), 0);
  glUseProgram(0);
  return !gl::CheckError("ui painter init");
}

// The size is kept at 1 or more because the vertex shader divides by it.
void Painter::Begin(Vec2 screenSize) {
  screen_ = {std::max(screenSize.x, 1.0f), std::max(screenSize.y, 1.0f)};
  drawCalls_ = 0;
  vertices_.clear();
  texture_ = 0;
  ClearFill();
  // The switches must be read before the lines below change them, or End would put back the
  // painter's own state.
  hadDepth_ = glIsEnabled(GL_DEPTH_TEST);
  hadCull_ = glIsEnabled(GL_CULL_FACE);
  hadScissor_ = glIsEnabled(GL_SCISSOR_TEST);
  hadBlend_ = glIsEnabled(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the target's alpha builds up: 0.5 over an opaque pixel gives
  // 0.5 + 1 * 0.5 = 1, where the colour factors would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, GLsizei(screen_.x), GLsizei(screen_.y));
  glUseProgram(program_.Id());
  glUniform2f(screenUniform_, screen_.x, screen_.y);
  glBindVertexArray(vao_.Id());
  glActiveTexture(GL_TEXTURE0);
}

void Painter::End() {
  Flush();
  glBindVertexArray(0);
  glUseProgram(0);
  if (hadDepth_) glEnable(GL_DEPTH_TEST);
  if (hadCull_) glEnable(GL_CULL_FACE);
  if (hadScissor_) glEnable(GL_SCISSOR_TEST);
  if (!hadBlend_) glDisable(GL_BLEND);
}

// Clearing the list after the draw keeps its capacity for the next batch. The vertex array
// recorded the buffer in Init, so the buffer is bound here only for the upload.
void Painter::Flush() {
  if (vertices_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, texture_ ? texture_ : white_.Id());
  glBindBuffer(GL_ARRAY_BUFFER, vbo_.Id());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
  ++drawCalls_;
  vertices_.clear();
}

// Waiting vertices belong to the old texture, so they are drawn before the switch. Plain shapes
// skip this call and join whatever batch is open, as their shader modes never sample: glyph,
// rectangle, glyph from one atlas is a single draw call.
void Painter::Use(GLuint texture) {
  if (texture == texture_) return;
  Flush();
  texture_ = texture;
}

// An amount of 1 or more, or an empty frame, turns clipping off; the latter also keeps Make from
// dividing by zero. The fill is copied into vertices, so changing it needs no Flush and leaves
// shapes already batched as they were.
void Painter::SetFill(const ScreenRect& frame, FillMethod method, float amount) {
  fillOn_ = amount < 1 && frame.width > 0 && frame.height > 0;
  fillFrame_ = frame;
  fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
  fillMethod_ = method == FillMethod::Horizontal ? 1.0f
                : method == FillMethod::Vertical ? 2.0f
                                                 : 3.0f;
}

void Painter::ClearFill() { fillOn_ = false; }

// The vertex starts zeroed, and a fillMethod of 0 tells the shader not to clip.
Painter::Vertex Painter::Make(Vec2 p, Color c, float mode) const {
  Vertex v{};
  v.x = p.x;
  v.y = p.y;
  v.r = c.r;
  v.g = c.g;
  v.b = c.b;
  v.a = c.a;
  v.mode = mode;
  if (fillOn_) {
    v.fu = (p.x - fillFrame_.x) / fillFrame_.width;
    // Screen y grows downwards but the fill grows upwards: in a frame at y 100 with height 40, a
    // point at y 130 gets 1 - 30 / 40 = 0.25.
    v.fv = 1 - (p.y - fillFrame_.y) / fillFrame_.height;
    v.fillMethod = fillMethod_;
    v.fillAmount = fillAmount_;
  }
  return v;
}

void Painter::Push(const Vertex& a, const Vertex& b, const Vertex& c) {
  vertices_.push_back(a);
  vertices_.push_back(b);
  vertices_.push_back(c);
}

// Shared by rectangles, images and glyphs. Empty or negative sizes draw nothing, which also
// protects the divisions by width and height below.
void Painter::Quad(const ScreenRect& r, Color top, Color bottom, float mode, float radius,
                   float border, float soft, Vec2 uv0, Vec2 uv1, float grow) {
  if (r.width <= 0 || r.height <= 0) return;
  const Vec2 half{r.width / 2, r.height / 2};
  const Vec2 centre{r.x + half.x, r.y + half.y};
  // A radius beyond half the shorter side would break the distance formula; at the limit the shape
  // becomes a pill or a circle.
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  // The quad may be larger than the shape to leave room for its soft edge, while half and centre
  // keep describing the shape itself.
  const Vec2 lo = centre - half - Vec2(grow), hi = centre + half + Vec2(grow);
  const Vec2 corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
  Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    const Vec2 p = corners[i];
    // Colours run from the rectangle's top to its bottom, not the grown quad's.
    const float t = std::clamp((p.y - r.y) / r.height, 0.0f, 1.0f);
    v[i] = Make(p, Mix(top, bottom, t), mode);
    v[i].u = uv0.x + (uv1.x - uv0.x) * (p.x - r.x) / r.width;
    v[i].v = uv0.y + (uv1.y - uv0.y) * (p.y - r.y) / r.height;
    v[i].lx = p.x - centre.x;
    v[i].ly = p.y - centre.y;
    v[i].hx = half.x;
    v[i].hy = half.y;
    v[i].radius = radius;
    v[i].border = border;
    v[i].soft = soft;
  }
  Push(v[0], v[1], v[2]);
  Push(v[0], v[2], v[3]);
}

// Coverage reaches zero at half of max(soft, 1) outside the edge, so growing by 1 + soft leaves
// room: a soft of 10 fades out 5 pixels outside and the quad extends 11.
void Painter::RoundRect(const ScreenRect& r, float radius, Color top, Color bottom, float border,
                        float soft) {
  if (top.a <= 0 && bottom.a <= 0) return;
  Quad(r, top, bottom, kShape, radius, border, soft, {0, 0}, {0, 0}, 1 + soft);
}

// A square whose corner radius is half its side is a circle, so discs and rings share the
// rectangle's shader path.
void Painter::Circle(Vec2 centre, float radius, Color c, float border) {
  RoundRect({centre.x - radius, centre.y - radius, radius * 2, radius * 2}, radius, c, c, border);
}

// Makes one triangle per outline edge, the modulo joining the last point to the first. If part of
// the outline were hidden from the centre, triangles would overlap and a translucent colour would
// blend twice.
void Painter::Fan(Vec2 centre, std::span<const Vec2> outline, Color c) {
  if (outline.size() < 3 || c.a <= 0) return;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
    Vertex vc = Make(centre, c, kPolygon), va = Make(a, c, kPolygon), vb = Make(b, c, kPolygon);
    // Only the outer edge is anti-aliased; the spokes between triangles must not show.
    vc.lx = DistanceToLine(centre, a, b);
    // Both outline points lie on the edge, hence 0. With the centre 20 pixels from it, a pixel
    // halfway out interpolates to 10; kFar keeps the other two distances from winning the shader's
    // minimum.
    va.lx = vb.lx = 0;
    for (Vertex* v : {&vc, &va, &vb}) v->ly = v->hx = kFar;
    Push(vc, va, vb);
  }
}

// The mean of the corners lies inside a convex polygon, as Fan needs. One or two points get
// through here and are turned away by Fan.
void Painter::Polygon(std::span<const Vec2> convex, Color c) {
  if (convex.empty()) return;
  Vec2 centre{0, 0};
  for (Vec2 p : convex) centre += p;
  Fan(centre / float(convex.size()), convex, c);
}

void Painter::Triangle(Vec2 a, Vec2 b, Vec2 c, Color colour) {
  // The distances not set below stay 0 from Make, since a corner lies on both edges that meet in
  // it.
  if (colour.a <= 0) return;
  Vertex va = Make(a, colour, kPolygon), vb = Make(b, colour, kPolygon),
         vc = Make(c, colour, kPolygon);
  // Each vertex is as far from its opposite edge as it is; interpolation gives the distance to
  // every edge at every pixel.
  va.lx = DistanceToLine(a, b, c);
  vb.ly = DistanceToLine(b, c, a);
  vc.hx = DistanceToLine(c, a, b);
  Push(va, vb, vc);
}

void Painter::Line(Vec2 a, Vec2 b, float width, Color c) {
  const Vec2 d = b - a;
  const float length = glm::length(d);
  if (length <= 0) return;
  // The normal has half the line's width: from (0, 0) to (10, 0) with width 4 it is (0, 2), giving
  // corners at y 2 and -2. The ends are cut flat at a and b, with no caps.
  const Vec2 n = Vec2(-d.y, d.x) / length * (width / 2);
  const Vec2 quad[4] = {a + n, b + n, b - n, a - n};
  Polygon(quad, c);
}

// Use has to come before Quad, or the new vertices would be drawn with the previous texture.
// Texture 0 falls back to the white texel and gives a plain tinted rectangle.
void Painter::Image(const ScreenRect& r, GLuint texture, Color tint, float radius) {
  Use(texture);
  Quad(r, tint, tint, kTexture, radius, 0, 0, {0, 0}, {1, 1}, 0);
}

// In this mode the shader sets coverage to 1, so the edges are as soft as the texture's own alpha
// makes them.
void Painter::Picture(const ScreenRect& r, GLuint texture, Color tint) {
  Use(texture);
  Quad(r, tint, tint, kPicture, 0, 0, 0, {0, 0}, {1, 1}, 0);
}

// The atlas supplies only coverage and the colour comes from the vertices, so text in several
// colours can share a batch.
void Painter::Glyph(const ScreenRect& r, Vec2 uv0, Vec2 uv1, GLuint atlas, Color c) {
  Use(atlas);
  Quad(r, c, c, kGlyph, 0, 0, 0, uv0, uv1, 0);
}

}  // namespace engine::ui
