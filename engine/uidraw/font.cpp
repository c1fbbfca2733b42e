/*
 * Reads a TrueType font into memory and bakes its glyphs, as they are asked for, into one
 * single-channel GL texture. Until Load succeeds the font's metrics come out as 0 and the atlas
 * hands out no slots. Get finds a glyph by font, pixel size and index; on a miss it packs the
 * bitmap left to right in rows, from texel row 0 on. Once the rows run out, the painter draws its
 * batch and packing restarts at the first corner. Init and Get work on the current GL context and
 * change its texture binding and unpack alignment.
 */
#include "engine/uidraw/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/uidraw/painter.h"

namespace engine::ui {

Font::Font() = default;
Font::~Font() = default;

bool Font::Load(const std::filesystem::path& file) {
  // Dropped first because the old info_ points into data_, which is about to be replaced; a failed
  // load then leaves the font unloaded.
  info_.reset();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log::Error("uidraw: cannot read font " + file.string());
    return false;
  }
  // stb_truetype reads from these bytes on every later call and keeps no copy, so data_ must stay
  // unchanged as long as info_ exists.
  data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto info = std::make_unique<stbtt_fontinfo>();
  const int offset = data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(data_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(info.get(), data_.data(), offset)) {
    log::Error("uidraw: not a TrueType font: " + file.string());
    return false;
  }
  stbtt_GetFontVMetrics(info.get(), &ascent_, &descent_, &lineGap_);
  info_ = std::move(info);
  return true;
}

float Font::Scale(float px) const {
  return info_ ? stbtt_ScaleForMappingEmToPixels(info_.get(), px) : 0;
}
float Font::Ascent(float px) const { return float(ascent_) * Scale(px); }
float Font::Descent(float px) const { return float(descent_) * Scale(px); }
// descent_ is negative, so subtracting it adds: 1900 - (-500) + 0 gives 2400 font units.
float Font::LineHeight(float px) const { return float(ascent_ - descent_ + lineGap_) * Scale(px); }

int Font::GlyphIndex(char32_t codepoint) const {
  return info_ ? stbtt_FindGlyphIndex(info_.get(), int(codepoint)) : 0;
}

float Font::Advance(int glyph, float px) const {
  if (!info_) return 0;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(info_.get(), glyph, &advance, &bearing);
  return float(advance) * Scale(px);
}

float Font::Kerning(int left, int right, float px) const {
  return info_ ? float(stbtt_GetGlyphKernAdvance(info_.get(), left, right)) * Scale(px) : 0;
}

GlyphAtlas::GlyphAtlas() = default;
GlyphAtlas::~GlyphAtlas() = default;

bool GlyphAtlas::Init(int size) {
  size_ = size;
  texture_ = gl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, texture_.Id());
  const std::vector<std::uint8_t> zeros(std::size_t(size) * size, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  Wipe();
  // Wipe counts itself, so the count restarts here to cover only refills.
  wipes_ = 0;
  return !gl::CheckError("glyph atlas init");
}

void GlyphAtlas::Wipe() {
  slots_.clear();
  penX_ = penY_ = rowHeight_ = 0;
  ++wipes_;
}

// The slot stays valid while other glyphs are added, since unordered_map does not move its
// elements, but a wipe destroys it: use it before the next call.
const GlyphAtlas::Slot* GlyphAtlas::Get(const Font& font, int fontId, int px, int glyph,
                                        Painter& painter) {
  if (!font.Loaded() || !texture_) return nullptr;
  px = std::clamp(px, 1, kMaxPixels);
  // The glyph takes bits 0 to 23, the size bits 24 to 39 and the font the bits from 40 up.
  const std::uint64_t key = (std::uint64_t(fontId) << 40) | (std::uint64_t(px) << 24) |
                            std::uint64_t(std::uint32_t(glyph));
  if (auto it = slots_.find(key); it != slots_.end()) return &it->second;

  const float scale = font.Scale(float(px));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&font.Info(), glyph, scale, scale, &x0, &y0, &x1, &y1);
  Slot slot;
  const int w = x1 - x0, h = y1 - y0;
  // Glyphs without ink are remembered with zero size and take no room.
  if (w <= 0 || h <= 0) return &(slots_[key] = slot);

  // Each glyph is stored with a one-texel empty border so linear filtering never reads a
  // neighbour's ink.
  const int cellW = w + 2, cellH = h + 2;
  // Too large even for an empty atlas, so wiping would not help.
  if (cellW > size_ || cellH > size_) return nullptr;
  if (penX_ + cellW > size_) {
    penX_ = 0;
    penY_ += rowHeight_;
    rowHeight_ = 0;
  }
  if (penY_ + cellH > size_) {
    // The batch still points at the old contents: draw it before they are overwritten.
    painter.Flush();
    Wipe();
  }
  std::vector<std::uint8_t> cell(std::size_t(cellW) * cellH, 0);
  // Starting one row and one column in, with a stride of cellW, leaves the border at zero.
  stbtt_MakeGlyphBitmap(&font.Info(), cell.data() + cellW + 1, w, h, cellW, scale, scale, glyph);
  glBindTexture(GL_TEXTURE_2D, texture_.Id());
  // Rows are cellW bytes without padding; at GL's default alignment of 4, a 13-byte row would be
  // read as 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, penX_, penY_, cellW, cellH, GL_RED, GL_UNSIGNED_BYTE,
                  cell.data());

  const float inv = 1.0f / float(size_);
  slot.uv0 = {float(penX_ + 1) * inv, float(penY_ + 1) * inv};
  slot.uv1 = {float(penX_ + 1 + w) * inv, float(penY_ + 1 + h) * inv};
  slot.offset = {float(x0), float(y0)};
  slot.size = {float(w), float(h)};
  penX_ += cellW;
  rowHeight_ = std::max(rowHeight_, cellH);
  return &(slots_[key] = slot);
}

}  // namespace engine::ui
