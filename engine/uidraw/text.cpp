/*
 * Turns UTF-8 text into positioned glyph quads, and does the measuring that wrapping and fitting
 * need. DrawText breaks the text with WrapLines, measures each line with MeasureLine, then walks
 * it again with the same kerning and advance steps to place glyphs; the two loops must stay in
 * step, or alignment and the returned box drift from what is drawn. FitPixels repeats the wrapping
 * at falling sizes. Measuring needs just a Font, while drawing also goes through the glyph atlas
 * in Fonts and hands its quads to a Painter.
 */
#include "engine/uidraw/text.h"

#include <algorithm>
#include <cmath>

#include "engine/uidraw/painter.h"

namespace engine::ui {

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte tell how many continuation bytes follow; -1 marks a byte that
    // cannot start a sequence. 0xC3 is 110 00011 in binary, so one byte follows and its low five
    // bits, 3, begin the code point.
    int extra = c < 0x80           ? 0
                : (c >> 5) == 0x6  ? 1
                : (c >> 4) == 0xE  ? 2
                : (c >> 3) == 0x1E ? 3
                                   : -1;
    char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    bool ok = extra >= 0 && i + std::size_t(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + std::size_t(k)]);
      ok = (next & 0xC0) == 0x80;
      // Each continuation byte adds six bits: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!ok || cp > 0x10FFFF) {
      out.push_back(0xFFFD);
      // After a failure just one byte is skipped, so a valid character right behind a broken lead
      // byte is still read.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += std::size_t(extra) + 1;
  }
  return out;
}

float MeasureLine(const Font& font, float px, std::u32string_view line) {
  float width = 0;
  int previous = -1;
  for (char32_t cp : line) {
    const int glyph = font.GlyphIndex(cp);
    if (previous >= 0) width += font.Kerning(previous, glyph, px);
    width += font.Advance(glyph, px);
    previous = glyph;
  }
  return width;
}

std::vector<std::u32string> WrapLines(const Font& font, float px, std::string_view text,
                                      float maxWidth) {
  std::vector<std::u32string> lines;
  const std::u32string all = DecodeUtf8(text);
  std::size_t start = 0;
  // The <= gives empty text one empty line, and text ending in a newline a last empty one; both
  // count towards the block's height.
  while (start <= all.size()) {
    std::size_t end = all.find(U'\n', start);
    if (end == std::u32string::npos) end = all.size();
    const std::u32string_view paragraph(all.data() + start, end - start);
    if (maxWidth <= 0 || MeasureLine(font, px, paragraph) <= maxWidth) {
      lines.emplace_back(paragraph);
    } else {
      std::u32string line;
      std::size_t i = 0;
      while (i < paragraph.size()) {
        std::size_t wordEnd = paragraph.find(U' ', i);
        if (wordEnd == std::u32string_view::npos) wordEnd = paragraph.size();
        const std::u32string_view word = paragraph.substr(i, wordEnd - i);
        std::u32string candidate =
            line.empty() ? std::u32string(word) : line + U' ' + std::u32string(word);
        // A word that starts a line is taken at any width, so an overlong word never leaves an
        // empty line before it.
        if (!line.empty() && MeasureLine(font, px, candidate) > maxWidth) {
          lines.push_back(line);
          line = std::u32string(word);
        } else {
          line = std::move(candidate);
        }
        i = wordEnd + 1;
      }
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

float FitPixels(const Font& font, std::string_view text, const ScreenRect& rect, float px,
                float minPx) {
  // Keeps the result at 1 or more and stops a minimum above px from enlarging the text.
  minPx = std::max(1.0f, std::min(minPx, px));
  for (float size = std::floor(px); size > minPx; size -= 1) {
    const std::vector<std::u32string> lines = WrapLines(font, size, text, rect.width);
    bool fits = font.LineHeight(size) * float(lines.size()) <= rect.height;
    // Width needs its own test because WrapLines lets a single long word pass the limit.
    for (const std::u32string& line : lines) fits = fits && MeasureLine(font, size, line) <= rect.width;
    if (fits) return size;
  }
  return minPx;
}

ScreenRect DrawText(Painter& painter, Fonts& fonts, std::string_view text, const ScreenRect& rect,
                    const TextStyle& style) {
  const Font& font = fonts.Pick(style.bold);
  if (!font.Loaded() || text.empty() || style.px <= 0 || style.color.a <= 0) return {};
  // Glyphs are baked at whole pixel sizes and drawn at whole pixel positions: one texel a pixel.
  const int bakePx = std::clamp(int(std::lround(style.px)), 1, GlyphAtlas::kMaxPixels);
  const float px = style.px;
  // Makes up for the rounding and the atlas limit: 24.4 px is baked at 24 and drawn 24.4 / 24
  // times as large, so the glyphs agree with widths measured at the true size.
  const float stretch = px / float(bakePx);
  const std::vector<std::u32string> lines = WrapLines(font, px, text, rect.width);
  const float lineHeight = font.LineHeight(px);
  const float blockHeight = lineHeight * float(lines.size());
  const float top = rect.y + (rect.height - blockHeight) / 2 + style.offset.y;

  ScreenRect box{0, 0, 0, 0};
  bool any = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::u32string& line = lines[n];
    const float width = MeasureLine(font, px, line);
    float x = rect.x + style.offset.x;
    if (style.align == TextAlign::Center) x += (rect.width - width) / 2;
    if (style.align == TextAlign::Right) x += rect.width - width;
    // Rounded once for the line, so its glyphs share one baseline on a whole pixel.
    const float baseline = std::round(top + lineHeight * float(n) + font.Ascent(px));
    float pen = x;
    int previous = -1;
    for (char32_t cp : line) {
      const int glyph = font.GlyphIndex(cp);
      if (previous >= 0) pen += font.Kerning(previous, glyph, px);
      previous = glyph;
      const GlyphAtlas::Slot* slot =
          fonts.atlas.Get(font, fonts.IdOf(style.bold), bakePx, glyph, painter);
      if (slot && slot->size.x > 0) {
        const ScreenRect quad{std::round(pen) + slot->offset.x * stretch,
                              baseline + slot->offset.y * stretch, slot->size.x * stretch,
                              slot->size.y * stretch};
        painter.Glyph(quad, slot->uv0, slot->uv1, fonts.atlas.Texture(), style.color);
      }
      pen += font.Advance(glyph, px);
    }
    // A line without width keeps its vertical space but adds nothing to the returned box.
    if (width <= 0) continue;
    const ScreenRect lineBox{x, baseline - font.Ascent(px), width, lineHeight};
    if (!any) {
      box = lineBox;
      any = true;
    } else {
      const float x0 = std::min(box.x, lineBox.x),
                  x1 = std::max(box.x + box.width, lineBox.x + width);
      box = {x0, box.y, x1 - x0, lineBox.y + lineHeight - box.y};
    }
  }
  return box;
}

}  // namespace engine::ui
