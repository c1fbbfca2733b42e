/*
 * Draws the adverts and the statistics text straight in screen pixels through the Painter, outside
 * the widget tree. DrawAdverts bundles its tools into a Kit, then paints banners and after them a
 * full-screen advert, so later drawings cover earlier ones. Advert sizes are written for a
 * 720-pixel-high screen and multiplied by a scale taken from the window height alone. StatsBox and
 * DrawStats share one measuring function, so the reported box matches the drawn one. Nothing is
 * kept between calls.
 */
#include "engine/uidraw/overlays.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/format.h"
#include "engine/uidraw/ad_overlay.h"
#include "engine/uidraw/painter.h"
#include "engine/uidraw/sprites.h"
#include "engine/uidraw/text.h"

namespace engine::ui {
namespace {

constexpr float kReferenceHeight = 720;  // the height at which one SDK unit is one pixel
constexpr Color kInk{0.96f, 0.97f, 0.98f, 1};
constexpr Color kDimInk{0.62f, 0.67f, 0.75f, 1};
constexpr Color kGold{0.98f, 0.74f, 0.18f, 1};
constexpr Color kNight{0.06f, 0.08f, 0.13f, 1};

// The floor of one pixel keeps the scale above zero for a window without height, since
// AdScreenUnits divides by it. A height of 1080 gives 1.5.
float UiScale(Vec2 screen) { return std::max(screen.y, 1.0f) / kReferenceHeight; }

// A countdown line: the pattern's "{0}" is the whole seconds left, rounded up.
std::string Countdown(const std::string& pattern, double left) {
  // An empty pattern gives an empty string, which Label skips. Negative time counts as zero: 4.2
  // shows 5, 0.1 still shows 1, and -0.3 shows 0.
  if (pattern.empty()) return {};
  return FormatComposite(pattern, {std::ceil(std::max(left, 0.0))});
}

// What the overlay draws with, for one frame.
struct Kit {
  // These are references, so a Kit must not outlive the DrawAdverts call that builds it. That call
  // fills it by position, so the member order matters.
  Painter& p;
  Fonts& fonts;
  const SpriteBook& sprites;
  const HouseAdverts& words;
};

void Label(Painter& p, Fonts& fonts, const std::string& text, const ScreenRect& r, float px,
           Color color, bool bold = false, TextAlign align = TextAlign::Center) {
  if (text.empty()) return;
  // The shadow is drawn first so the text lands on top. Its alpha is half the text's, so both fade
  // together, and its drop is at least one pixel: 44 px text gives round(2.2) = 2.
  TextStyle shadow{
      px, bold, align, {0, 0, 0, 0.5f * color.a}, {0, std::max(1.0f, std::round(px * 0.05f))}};
  DrawText(p, fonts, text, r, shadow);
  DrawText(p, fonts, text, r, {px, bold, align, color});
}

void CloseButton(Painter& p, Vec2 screen) {
  // Taking the rectangle from AdCloseButtonRect keeps the drawn button where clicks are tested.
  const ScreenRect r = AdCloseButtonRect(screen);
  const Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
  p.Circle(c + Vec2(0, r.height * 0.06f), r.width / 2, {0, 0, 0, 0.4f});
  p.Circle(c, r.width / 2, {0.16f, 0.18f, 0.24f, 0.95f});
  p.Circle(c, r.width / 2, {1, 1, 1, 0.35f}, std::max(1.0f, r.width * 0.04f));
  const float arm = r.width * 0.2f, w = std::max(1.5f, r.width * 0.09f);
  p.Line(c - Vec2(arm, arm), c + Vec2(arm, arm), w, kInk);
  p.Line(c + Vec2(-arm, arm), c + Vec2(arm, -arm), w, kInk);
}

// A house banner: the stand-in's own advert where a network's would be.
void Banner(const Kit& k, const ScreenRect& r) {
  Painter& p = k.p;
  const float radius = std::min(r.height * 0.18f, 10.0f);
  p.RoundRect(r, radius, {0.16f, 0.26f, 0.5f, 1}, {0.09f, 0.13f, 0.29f, 1});
  p.RoundRect(r, radius, kGold, kGold, std::max(1.0f, r.height * 0.04f));
  const float pad = r.height * 0.18f;
  const ScreenRect badge{r.x + pad, r.y + pad, r.height - 2 * pad, r.height - 2 * pad};
  p.RoundRect(badge, badge.height * 0.2f, kGold);
  DrawText(p, k.fonts, k.words.bannerBadge, badge,
           {badge.height * 0.42f, true, TextAlign::Center, kNight});
  // The text gets what the badge leaves, less one pad on either side. For a 320 x 50 banner at x
  // 0, pad is 9 and the badge 32 wide, so the text starts at 50 and is 261 wide, ending 9 short of
  // the edge.
  const ScreenRect text{badge.x + badge.width + pad, r.y,
                        r.x + r.width - badge.x - badge.width - 2 * pad, r.height};
  // The width term shrinks the line on narrow banners; at 320 x 50 the height term wins, 17
  // against about 18.3.
  DrawText(p, k.fonts, k.words.bannerLine, text,
           {std::min(r.height * 0.34f, text.width * 0.07f), true, TextAlign::Left, kInk});
}

void Interstitial(const Kit& k, const AdOverlay& overlay, Vec2 screen) {
  Painter& p = k.p;
  Fonts& fonts = k.fonts;
  const float s = UiScale(screen);
  p.RoundRect({0, 0, screen.x, screen.y}, 0, {0.1f, 0.12f, 0.24f, 1}, {0.04f, 0.05f, 0.1f, 1});
  // On a 1280 x 720 screen the card is 760 x 500 at (260, 110). The screen-width term only takes
  // over in narrow windows, leaving 20 units on each side.
  const float cardW = std::min(screen.x - 40 * s, 760 * s), cardH = 500 * s;
  const ScreenRect card{(screen.x - cardW) / 2, (screen.y - cardH) / 2, cardW, cardH};
  p.RoundRect({card.x, card.y + 6 * s, card.width, card.height}, 18 * s, {0, 0, 0, 0.45f},
              {0, 0, 0, 0.45f}, 0, 16 * s);
  p.RoundRect(card, 18 * s, {0.17f, 0.2f, 0.3f, 1}, {0.12f, 0.15f, 0.22f, 1});
  Label(p, fonts, k.words.title, {card.x, card.y + 24 * s, card.width, 60 * s}, 44 * s, kGold,
        true);
  k.sprites.Draw(p, k.words.picture,
                 {card.x + card.width / 2 - 200 * s, card.y + 100 * s, 400 * s, 200 * s},
                 {0.27f, 0.33f, 0.44f, 1}, 14 * s);
  Label(p, fonts, k.words.line,
        {card.x, card.y + 320 * s, card.width, 44 * s}, 26 * s, kInk);
  const ScreenRect button{card.x + card.width / 2 - 150 * s, card.y + 385 * s, 300 * s, 70 * s};
  p.RoundRect(button, 14 * s, {0.3f, 0.82f, 0.46f, 1}, {0.2f, 0.66f, 0.35f, 1});
  Label(p, fonts, k.words.button, button, 28 * s, kInk, true);
  Label(p, fonts, Countdown(k.words.closesIn, overlay.interstitialSecondsLeft),
        {0, screen.y - 56 * s, screen.x, 40 * s}, 22 * s, kDimInk);
  CloseButton(p, screen);
}

void RewardedVideo(const Kit& k, const AdOverlay& overlay, Vec2 screen) {
  Painter& p = k.p;
  Fonts& fonts = k.fonts;
  const float s = UiScale(screen);
  p.RoundRect({0, 0, screen.x, screen.y}, 0, {0, 0, 0, 1});
  // The "video": a 16:9 frame with a play mark and the time bar.
  const float frameW = std::min(screen.x - 60 * s, 900 * s), frameH = frameW * 9 / 16;
  // The frame sits 20 units above centre to make room for the two lines below it. At 1280 x 720 it
  // is 900 x 506.25 and ends near y 593, and the last line ends near 703.
  const ScreenRect frame{(screen.x - frameW) / 2, (screen.y - frameH) / 2 - 20 * s, frameW, frameH};
  p.RoundRect(frame, 10 * s, {0.2f, 0.24f, 0.36f, 1}, {0.08f, 0.1f, 0.16f, 1});
  k.sprites.Draw(p, k.words.videoFrame, frame, {0.13f, 0.16f, 0.26f, 1}, 0);
  const Vec2 c{frame.x + frame.width / 2, frame.y + frame.height / 2};
  p.Circle(c, 60 * s, {0, 0, 0, 0.45f});
  p.Circle(c, 60 * s, {1, 1, 1, 0.8f}, 4 * s);
  p.Triangle(c + Vec2(-18 * s, -28 * s), c + Vec2(-18 * s, 28 * s), c + Vec2(30 * s, 0), kInk);
  const double total = overlay.rewardedSecondsTotal;
  // An unknown length is 0: the bar is left out, which also avoids dividing by zero.
  if (total > 0) {
    // With 12 of 30 seconds left this is 0.6. The clamp covers a remaining time above the total or
    // below zero.
    const float played = float(std::clamp(1 - overlay.rewardedSecondsLeft / total, 0.0, 1.0));
    const ScreenRect bar{frame.x + 20 * s, frame.y + frame.height - 26 * s, frame.width - 40 * s,
                         8 * s};
    p.RoundRect(bar, bar.height / 2, {1, 1, 1, 0.25f});
    // The gold bar is drawn at full size and clipped to the played part, so its rounded left end
    // keeps its shape. The fill must be cleared afterwards, or the labels and close button would
    // be clipped too.
    p.SetFill(bar, FillMethod::Horizontal, played);
    p.RoundRect(bar, bar.height / 2, kGold);
    p.ClearFill();
  }
  Label(p, fonts, Countdown(k.words.rewardIn, overlay.rewardedSecondsLeft),
        {0, frame.y + frame.height + 18 * s, screen.x, 56 * s}, 40 * s, kGold, true);
  Label(p, fonts, k.words.noReward,
        {0, frame.y + frame.height + 76 * s, screen.x, 34 * s}, 20 * s, kDimInk);
  CloseButton(p, screen);
}

}  // namespace

float AdUnitScale(Vec2 screenSize) { return UiScale(screenSize); }

// For 1920 x 1080 this is 1280 x 720: the height comes out as 720 for any window at least a pixel
// high, and only the width varies.
Vec2 AdScreenUnits(Vec2 screenSize) { return screenSize / AdUnitScale(screenSize); }

// At 1920 x 1080 the button is 72 pixels square at (1818, 30).
ScreenRect AdCloseButtonRect(Vec2 screenSize) {
  const float s = UiScale(screenSize), size = 48 * s, margin = 20 * s;
  return {screenSize.x - margin - size, margin, size, size};
}

void DrawAdverts(Painter& painter, Fonts& fonts, const SpriteBook& sprites,
                 const HouseAdverts& words, const AdOverlay& overlay, Vec2 screenSize) {
  const Kit kit{painter, fonts, sprites, words};
  const float unit = AdUnitScale(screenSize);
  // Banner rectangles arrive in SDK units and become pixels here. Should both full-screen flags be
  // set, the video covers the other advert.
  for (const AdOverlay::Banner& b : overlay.banners)
    Banner(kit, {b.x * unit, b.y * unit, b.width * unit, b.height * unit});
  if (overlay.interstitial) Interstitial(kit, overlay, screenSize);
  if (overlay.rewardedVideo) RewardedVideo(kit, overlay, screenSize);
}

namespace {

struct StatsMetrics {
  float px, pad, lineHeight;
  ScreenRect box;
};

StatsMetrics MeasureStats(Fonts& fonts, const std::vector<std::string>& lines, Vec2 screenSize) {
  // Text and padding never shrink below their 720-pixel size, while the box's top follows the
  // unfloored scale to keep pace with the HUD. At a height of 360 the text stays 15 px and the box
  // starts at y 150.
  const float s = std::max(1.0f, UiScale(screenSize));
  StatsMetrics m{15 * s, 8 * s, 0, {}};
  // The false here must match the bold flag DrawStats passes, or the box would be measured with a
  // different font than it holds.
  const Font& font = fonts.Pick(false);
  float width = 0;
  for (const std::string& line : lines)
    width = std::max(width, MeasureLine(font, m.px, DecodeUtf8(line)));
  m.lineHeight = font.Loaded() ? font.LineHeight(m.px) : m.px * 1.2f;
  // On the left edge under the HUD's cash, speed and fuel readouts and its fuel-video button
  // (which end 280 reference pixels down), above the on-screen stick and steering.
  m.box = {m.pad, 300 * UiScale(screenSize), width + 2 * m.pad,
           m.lineHeight * float(lines.size()) + 2 * m.pad};
  return m;
}

}  // namespace

ScreenRect StatsBox(Fonts& fonts, const std::vector<std::string>& lines, Vec2 screenSize) {
  return MeasureStats(fonts, lines, screenSize).box;
}

void DrawStats(Painter& painter, Fonts& fonts, const std::vector<std::string>& lines,
               Vec2 screenSize) {
  if (lines.empty()) return;
  const StatsMetrics m = MeasureStats(fonts, lines, screenSize);
  painter.RoundRect(m.box, 6 * std::max(1.0f, UiScale(screenSize)), {0, 0, 0, 0.62f});
  // The width of 1e6 puts no practical limit on a line; the box was already sized to the widest
  // one.
  for (std::size_t n = 0; n < lines.size(); ++n)
    DrawText(painter, fonts, lines[n],
             {m.box.x + m.pad, m.box.y + m.pad + m.lineHeight * float(n), 1e6f, m.lineHeight},
             {m.px, false, TextAlign::Left, kInk});
}

}  // namespace engine::ui
