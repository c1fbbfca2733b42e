// Text layout and drawing: UTF-8 lines, word wrap to a width, horizontal alignment, the block
// centred vertically in its rectangle.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "engine/uidraw/font.h"

namespace engine::ui {

class Painter;

struct Fonts {
  Font regular;
  Font bold;
  GlyphAtlas atlas;
  const Font& Pick(bool isBold) const { return isBold && bold.Loaded() ? bold : regular; }
  int IdOf(bool isBold) const { return isBold && bold.Loaded() ? 1 : 0; }
};

// Invalid bytes read as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

float MeasureLine(const Font& font, float px, std::u32string_view line);

// Breaks at explicit newlines, and between words where a line would pass maxWidth (a word
// longer than the width keeps its own line). maxWidth <= 0: no wrapping.
std::vector<std::u32string> WrapLines(const Font& font, float px, std::string_view text,
                                      float maxWidth);

// The largest size from px down to minPx (whole pixels) at which the wrapped text fits rect;
// minPx when none does.
float FitPixels(const Font& font, std::string_view text, const ScreenRect& rect, float px,
                float minPx);

struct TextStyle {
  float px = 24;  // pixels per em
  bool bold = false;
  TextAlign align = TextAlign::Center;
  Color color;
  Vec2 offset{0, 0};  // shifts the whole block (shadows)
};

// Draws the text inside `rect` and returns the box its lines take (empty when nothing drew).
ScreenRect DrawText(Painter& painter, Fonts& fonts, std::string_view text, const ScreenRect& rect,
                    const TextStyle& style);

}  // namespace engine::ui
