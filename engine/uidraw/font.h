// TrueType fonts rasterised with stb_truetype, and the atlas their glyphs are baked into at the
// pixel sizes the screen asks for: text is drawn one texel per pixel, crisp at any window size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/gl/gl_util.h"

struct stbtt_fontinfo;

namespace engine::ui {

class Painter;

class Font {
 public:
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // False (logged) when the file cannot be read or is not a font.
  bool Load(const std::filesystem::path& file);
  bool Loaded() const { return info_ != nullptr; }

  // Metrics for a font size in pixels per em. Descent is below the baseline (negative).
  float Ascent(float px) const;
  float Descent(float px) const;
  float LineHeight(float px) const;
  // Glyph 0 (the font's missing-glyph box) for a codepoint the font lacks.
  int GlyphIndex(char32_t codepoint) const;
  float Advance(int glyph, float px) const;
  float Kerning(int left, int right, float px) const;
  float Scale(float px) const;  // font units to pixels
  const stbtt_fontinfo& Info() const { return *info_; }

 private:
  std::vector<unsigned char> data_;
  std::unique_ptr<stbtt_fontinfo> info_;
  int ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

class GlyphAtlas {
 public:
  struct Slot {
    Vec2 uv0{0, 0}, uv1{0, 0};
    Vec2 offset{0, 0};  // top-left of the bitmap from the pen on the baseline, pixels, y down
    Vec2 size{0, 0};    // zero for glyphs without ink (space)
  };
  static constexpr int kMaxPixels = 256;  // larger text is drawn from this size, scaled

  GlyphAtlas();
  ~GlyphAtlas();
  bool Init(int size = 2048);
  GLuint Texture() const { return texture_.Id(); }

  // The glyph at `px` pixels per em (1..kMaxPixels), baked on first use. When the atlas is full
  // it is wiped and refilled from here on, after the painter has drawn what it holds.
  const Slot* Get(const Font& font, int fontId, int px, int glyph, Painter& painter);
  int Wipes() const { return wipes_; }

 private:
  void Wipe();

  gl::TextureId texture_;
  int size_ = 0;
  int penX_ = 0, penY_ = 0, rowHeight_ = 0;
  int wipes_ = 0;
  std::unordered_map<std::uint64_t, Slot> slots_;
};

}  // namespace engine::ui
