// What the UI renderer puts on screen for each kind of widget.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/texture.h"
#include "engine/uidraw/painter.h"
#include "engine/uidraw/sprites.h"
#include "engine/uidraw/text.h"
#include "uidraw_test_helpers.h"

namespace engine::testing {
namespace {

using ui::ScreenRect;

// The clear colour in the form that pixels are read back in, so a pixel near it counts as
// background with nothing drawn on it.
const Rgba kClearRgba = ToRgba(kClear);

// Starts inside out, with huge minimums and maximums of -1, so the first pixel taken in sets all
// four sides. Both ends are inclusive, hence the + 1 in Height: rows 10 to 12 are 3 high. CentreX
// and Height mean nothing while Empty() is true.
struct InkBox {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  bool Empty() const { return maxX < 0; }
  float CentreX() const { return (minX + maxX) / 2.0f; }
  int Height() const { return maxY - minY + 1; }
};

// Where anything but the clear colour was drawn inside the rectangle.
InkBox InkIn(const Picture& p, const ScreenRect& r) {
  InkBox box;
  // The right and bottom sides are left out: a 200 x 100 rectangle at 540, 310 covers columns 540
  // to 739 and rows 310 to 409.
  for (int y = int(r.y); y < int(r.y + r.height); ++y)
    for (int x = int(r.x); x < int(r.x + r.width); ++x)
      if (!Picture::Near(p.At(x, y), kClearRgba, 8)) {
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
      }
  return box;
}

class UiDraw : public ::testing::Test, protected CanvasScene {
 protected:
  UiDraw() : context(1280, 720) {}
  // The default pointer lies outside the window, so it rests on no widget unless a test places it.
  Picture Draw(Vec2 pointer = {-1, -1}, bool down = false) {
    return context.Draw(scene, pointer, down);
  }
  ui::Image& Box(const std::string& name, Vec2 centre, Vec2 size, ui::Color color,
                 const std::string& sprite = "") {
    auto& image = Node(name, centre, size).AddComponent<ui::Image>();
    image.color = color;
    image.sprite = sprite;
    return image;
  }
  // The same object covers different pixels in windows of different sizes, so the size must be
  // that of the context whose pictures are looked at.
  ScreenRect Rect(const GameObject& o) const { return CanvasScene::Rect(o, context.Size()); }

  UiDrawContext context;
};

TEST_F(UiDraw, AFillImageShowsItsAmountByItsMethod) {
  UIDRAW_REQUIRE_CONTEXT(context);
  GameObject& o = Node("Gauge", {0, 0}, {200, 100});
  auto& fill = o.AddComponent<ui::FillImage>();
  fill.color = {1, 0, 0, 1};
  const ScreenRect r = Rect(o);  // 540, 310, 200 x 100
  const Rgba red{255, 0, 0, 255};
  // Measured, not taken as 200 x 100 = 20000, because the rounded corners lose some pixels. The
  // ratio at the end divides by it, so the assertion first makes sure that it is nearly whole.
  const auto fullArea = [&] {
    fill.SetFill(1);
    return Draw().CountNear(r, red, 40);
  }();
  ASSERT_GT(fullArea, 19000);

  // Points inside the rectangle, away from its rounded corners.
  const Vec2 topLeft{600, 330}, topRight{680, 330}, bottomLeft{600, 390}, bottomRight{680, 390};
  struct Case {
    const char* story;
    ui::FillMethod method;
    float amount;
    bool tl, tr, bl, br;
  };
  // The middle is 640, 360. A quarter turn from twelve sweeps only the top right, where 680, 330
  // lies; three quarters go on through the bottom right and bottom left and leave the top left
  // clear.
  const Case cases[] = {
      {"half, from the left", ui::FillMethod::Horizontal, 0.5f, true, false, true, false},
      {"half, from the bottom", ui::FillMethod::Vertical, 0.5f, false, false, true, true},
      {"a quarter turn clockwise from twelve", ui::FillMethod::Radial360, 0.25f, false, true, false,
       false},
      {"three quarters of a turn", ui::FillMethod::Radial360, 0.75f, false, true, true, true},
      {"empty", ui::FillMethod::Horizontal, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.story);
    fill.method = c.method;
    fill.SetFill(c.amount);
    const Picture p = Draw();
    EXPECT_EQ(Picture::Near(p.At(topLeft), red, 40), c.tl);
    EXPECT_EQ(Picture::Near(p.At(topRight), red, 40), c.tr);
    EXPECT_EQ(Picture::Near(p.At(bottomLeft), red, 40), c.bl);
    EXPECT_EQ(Picture::Near(p.At(bottomRight), red, 40), c.br);
  }

  fill.method = ui::FillMethod::Horizontal;
  fill.SetFill(0.5f);
  const Picture half = Draw();
  // The left half has half of the rounded corners too, so they cancel out of the ratio.
  EXPECT_NEAR(double(half.CountNear(r, red, 40)) / fullArea, 0.5, 0.01);
  // The edge of the fill is the middle column of the rectangle.
  EXPECT_TRUE(Picture::Near(half.At(638, 360), red, 40));
  // The edge is at 540 + 200 / 2 = 640. Column 638 must be filled and 641 clear; the two between
  // them are not checked, as the edge may be blended there.
  EXPECT_TRUE(Picture::Near(half.At(641, 360), kClearRgba, 8));
}

TEST_F(UiDraw, TextIsAlignedInItsRectAndScalesWithTheWindowHeight) {
  UIDRAW_REQUIRE_CONTEXT(context);
  GameObject& o = Node("Label", {0, 0}, {600, 100});
  auto& text = o.AddComponent<ui::Text>();
  text.SetText("Hello");
  text.fontSize = 40;
  text.color = {1, 1, 1, 1};
  const ScreenRect r = Rect(o);  // 340..940

  // The string stays the same, so its ink keeps its shape and only moves between the three
  // pictures. Each alignment has to be drawn before the next one is set.
  text.align = ui::TextAlign::Left;
  const InkBox left = InkIn(Draw(), r);
  text.align = ui::TextAlign::Right;
  const InkBox right = InkIn(Draw(), r);
  text.align = ui::TextAlign::Center;
  const InkBox centre = InkIn(Draw(), r);
  ASSERT_FALSE(left.Empty());
  EXPECT_LT(left.minX - r.x, 8);
  // The right side of the rectangle is 940, so the last inked column has to be 933 or later. A
  // picture without ink would have a maxX of -1 and fail here.
  EXPECT_LT(r.x + r.width - right.maxX, 8);
  EXPECT_NEAR(centre.CentreX(), r.x + r.width / 2, 4);
  // Caps of a 40-pixel font are about 29 pixels high; the shadow adds a couple.
  EXPECT_NEAR(centre.Height(), 31, 4);
  // Vertically centred.
  EXPECT_NEAR((centre.minY + centre.maxY) / 2.0f, r.y + r.height / 2, 5);
}

// The fixture's window has a fixed size, so this test makes its own context and scene for each
// height. It compares the two heights with each other and so needs no exact font metrics: ink 31
// pixels high should become about 62, with some 3 pixels of slack.
TEST(UiDrawScaling, TextAtTwiceTheWindowHeightIsTwiceAsTall) {
  int heights[2] = {0, 0};
  const Vec2 sizes[2] = {{1280, 720}, {2560, 1440}};
  for (int k = 0; k < 2; ++k) {
    UiDrawContext context(int(sizes[k].x), int(sizes[k].y));
    UIDRAW_REQUIRE_CONTEXT(context);
    CanvasScene s;
    GameObject& o = s.Node("Label", {0, 0}, {600, 100});
    auto& text = o.AddComponent<ui::Text>();
    text.SetText("HELLO");
    text.fontSize = 40;
    text.color = {1, 1, 1, 1};
    // The rectangle is worked out from this context's size; with the smaller window's rectangle
    // the larger text would be searched for in the wrong place.
    heights[k] = InkIn(context.Draw(s.scene), s.Rect(o, context.Size())).Height();
  }
  EXPECT_NEAR(double(heights[1]) / heights[0], 2.0, 0.1);
}

TEST_F(UiDraw, ButtonsLookHoveredPressedAndGreyedOut) {
  UIDRAW_REQUIRE_CONTEXT(context);
  GameObject& o = Node("Button", {0, 0}, {300, 100});
  o.AddComponent<ui::Image>().color = {0.3f, 0.5f, 0.9f, 1};
  auto& button = o.AddComponent<ui::Button>();
  const ScreenRect r = Rect(o);
  const Vec2 over{r.x + r.width / 2, r.y + r.height / 2}, away{10, 10};
  const Vec2 edge{r.x + 1, r.y + r.height / 2};
  // The sum stands for brightness and the spread for how colourful a pixel is, since a pure grey
  // has a spread of 0. The image's colour is about 76, 128, 230, which gives a sum near 434 and a
  // spread near 153.
  const auto sum = [](Rgba c) { return c.r + c.g + c.b; };
  const auto spread = [](Rgba c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };

  const Picture normal = Draw(away, false);
  const Picture hovered = Draw(over, false);
  const Picture pressed = Draw(over, true);
  EXPECT_GT(sum(hovered.At(over)), sum(normal.At(over)) + 30) << "lighter under the pointer";
  EXPECT_LT(sum(pressed.At(over)), sum(normal.At(over)) - 30) << "darker while held";
  // Pressed, the button is inset: its very edge shows what is behind.
  EXPECT_FALSE(Picture::Near(normal.At(edge), kClearRgba, 8));
  // This column is one pixel inside the left side, so even a small inset uncovers it.
  EXPECT_TRUE(Picture::Near(pressed.At(edge), kClearRgba, 8));
  // Held by touch (no pointer over it) it looks pressed too.
  ASSERT_TRUE(button.PointerDown());
  EXPECT_TRUE(Picture::Near(Draw(away, false).At(over), pressed.At(over), 4));
  // Let go before the next part, so that the greyed picture does not start from a held button.
  ASSERT_TRUE(button.PointerUp());

  button.interactable = false;
  // The pointer is over the button and down, which would otherwise give the pressed look: being
  // greyed has to win over it, and the edge stays covered because there is no inset.
  const Picture greyed = Draw(over, true);
  EXPECT_LT(spread(greyed.At(over)), spread(normal.At(over)) / 2) << "greyed, and no pressed look";
  EXPECT_FALSE(Picture::Near(greyed.At(edge), kClearRgba, 8));
}

TEST_F(UiDraw, HiddenObjectsAndDisabledGraphicsAreNotDrawn) {
  UIDRAW_REQUIRE_CONTEXT(context);
  ui::Image& shown = Box("Shown", {-300, 0}, {100, 100}, {1, 0, 0, 1});
  ui::Image& hidden = Box("Hidden", {0, 0}, {100, 100}, {0, 1, 0, 1});
  ui::Image& disabled = Box("Disabled", {300, 0}, {100, 100}, {0, 0, 1, 1});
  // Two separate switches are tried: this one turns off the whole object, the next only the image
  // component on an object that stays active.
  hidden.Object().SetActive(false);
  disabled.SetEnabled(false);
  const Picture p = Draw();
  // A full square would be 10000 pixels; the margin leaves room for rounded corners.
  EXPECT_GT(p.CountOther(Rect(shown.Object()), kClearRgba), 9000);
  EXPECT_EQ(p.CountOther({590, 310, 100, 100}, kClearRgba), 0);
  EXPECT_EQ(p.CountOther(Rect(disabled.Object()), kClearRgba), 0);
}

TEST_F(UiDraw, EveryEngineSpriteDrawsInsideItsRectAndUnknownOnesAreFlat) {
  UIDRAW_REQUIRE_CONTEXT(context);
  const std::vector<std::string> names = {"car",  "bike", "walker",   "lock",  "star",
                                          "heart", "tick", "joystick", "target"};
  ui::Image& image = Box("Picture", {0, 0}, {240, 140}, {0.9f, 0.9f, 0.9f, 1});
  const ScreenRect r = Rect(image.Object());
  const ScreenRect around{r.x - 8, r.y - 8, r.width + 16, r.height + 16};
  const ui::SpriteBook& sprites = context.Renderer().Sprites();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(sprites.Knows(name));
    image.sprite = name;
    const Picture p = Draw();
    // At least a twentieth of the rectangle has to be inked: 240 x 140 x 0.05 = 1680 pixels.
    EXPECT_GT(p.CountOther(r, kClearRgba), int(r.width * r.height * 0.05f));
    // The outer rectangle is 8 pixels larger on every side, so the difference is the ink in that
    // margin alone.
    EXPECT_EQ(p.CountOther(around, kClearRgba) - p.CountOther(r, kClearRgba), 0) << "spills out";
  }
  // The game's drawings are not the engine's: until they are added their names draw flat.
  for (const char* name : {"no such sprite", "vehicle_0", "skyline"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(sprites.Knows(name));
    image.sprite = name;
    // Keeping 20 pixels away from the sides avoids the rounded corners, so all 200 x 100 = 20000
    // pixels must have the image's colour, 0.9 x 255 or about 230.
    EXPECT_EQ(Draw().CountNear({r.x + 20, r.y + 20, r.width - 40, r.height - 40},
                               {230, 230, 230, 255}, 3),
              int((r.width - 40) * (r.height - 40)));
  }
}

TEST_F(UiDraw, AnAddedDrawingIsDrawnByItsNameWithTheImagesColourAndCanBeTakenAway) {
  UIDRAW_REQUIRE_CONTEXT(context);
  ui::Image& image = Box("Picture", {0, 0}, {240, 140}, {0.9f, 0.1f, 0.1f, 1}, "stripe");
  const ScreenRect r = Rect(image.Object());
  ui::SpriteBook& sprites = context.Renderer().Sprites();
  ScreenRect given{};
  // The renderer calls this while drawing, so the captured rectangle is filled in only after the
  // next Draw(). It is a local captured by reference, so the drawing must not be used after the
  // test body ends.
  sprites.Add("stripe", [&](ui::Painter& p, const ScreenRect& rect, ui::Color tint, float) {
    given = rect;
    // Covering only the left half tells the drawing from a flat fill, which would colour the right
    // half as well.
    p.RoundRect({rect.x, rect.y, rect.width / 2, rect.height}, 0, tint);
  });
  // An added drawing also takes the place of an engine icon of its name.
  sprites.Add("star", [](ui::Painter& p, const ScreenRect& rect, ui::Color, float) {
    p.RoundRect(rect, 0, {0, 1, 0, 1});
  });
  ASSERT_TRUE(sprites.Knows("stripe"));
  Picture p = Draw();
  EXPECT_EQ(given.x, r.x);
  EXPECT_EQ(given.width, r.width);
  // Both probes stay 4 pixels away from the sides and the middle, which leaves 112 x 132 = 14784
  // pixels each.
  const ScreenRect left{r.x + 4, r.y + 4, r.width / 2 - 8, r.height - 8};
  const ScreenRect right{r.x + r.width / 2 + 4, r.y + 4, r.width / 2 - 8, r.height - 8};
  EXPECT_EQ(p.CountNear(left, {230, 26, 26, 255}, 3), int(left.width * left.height));
  EXPECT_EQ(p.CountOther(right, kClearRgba), 0);
  // The added star ignores the tint and paints green, so green pixels can only come from it and
  // not from the image's own colour.
  image.sprite = "star";
  EXPECT_EQ(Draw().CountNear(left, {0, 255, 0, 255}, 3), int(left.width * left.height));

  // Adding a null drawing removes the name, after which the right half is filled again.
  sprites.Add("stripe", nullptr);
  EXPECT_FALSE(sprites.Knows("stripe"));
  image.sprite = "stripe";
  EXPECT_EQ(Draw().CountNear(right, {230, 26, 26, 255}, 3), int(right.width * right.height))
      << "flat again";
}

TEST_F(UiDraw, ARawImageShowsItsTextureAndANewTextureReplacesIt) {
  UIDRAW_REQUIRE_CONTEXT(context);
  GameObject& o = Node("Raw", {0, 0}, {200, 200});
  auto& raw = o.AddComponent<ui::RawImage>();
  auto texture = std::make_shared<Texture>();
  texture->width = texture->height = 2;
  // Red and green form the top row, blue and white the bottom one.
  texture->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  raw.texture = texture;
  const ScreenRect r = Rect(o);
  // Each of the 2 x 2 texels covers 100 x 100 pixels. The points are texel centres, where smooth
  // filtering mixes in no neighbour.
  const Vec2 q1{r.x + 50, r.y + 50}, q2{r.x + 150, r.y + 50}, q3{r.x + 50, r.y + 150};
  Picture p = Draw();
  EXPECT_TRUE(Picture::Near(p.At(q1), {255, 0, 0, 255}, 6));
  EXPECT_TRUE(Picture::Near(p.At(q2), {0, 255, 0, 255}, 6));
  EXPECT_TRUE(Picture::Near(p.At(q3), {0, 0, 255, 255}, 6));

  auto yellow = std::make_shared<Texture>(*texture);
  for (std::size_t i = 0; i < yellow->rgba.size(); i += 4) {
    yellow->rgba[i] = yellow->rgba[i + 1] = 255;
    yellow->rgba[i + 2] = 0;
  }
  raw.texture = yellow;
  // The image already points to the new texture, so this gives up the test's last hold on the old
  // one before the next draw.
  texture.reset();
  EXPECT_TRUE(Picture::Near(Draw().At(q2), {255, 255, 0, 255}, 6));

  // A texture whose pixels do not match its size is drawn as the flat colour.
  auto broken = std::make_shared<Texture>();
  // A 64 x 64 picture needs 16384 bytes and gets none. The image turns black so that the flat
  // colour cannot be mistaken for the yellow left from before.
  broken->width = broken->height = 64;
  raw.texture = broken;
  raw.color = {0, 0, 0, 1};
  EXPECT_TRUE(Picture::Near(Draw().At(q2), {0, 0, 0, 255}, 4));
}

TEST_F(UiDraw, ASliderHandleStandsAtItsValue) {
  UIDRAW_REQUIRE_CONTEXT(context);
  GameObject& o = Node("Slider", {0, 0}, {400, 24});
  o.AddComponent<ui::Image>().color = {0.27f, 0.33f, 0.44f, 1};
  auto& slider = o.AddComponent<ui::Slider>();
  slider.minValue = 10;
  slider.maxValue = 20;
  const ScreenRect r = Rect(o);
  const auto handleX = [&](float value) {
    slider.SetValue(value);
    const Picture p = Draw();
    // The handle is the near-white disc.
    int sum = 0, n = 0;
    // The scan runs 30 pixels past both ends so that a handle near an end is not cut off. The mean
    // of the matching columns is the disc's centre; -1 means none was found, which fails both
    // checks.
    for (int x = int(r.x) - 30; x < int(r.x + r.width) + 30; ++x)
      if (Picture::Near(p.At(x, int(r.y + 4)), {247, 250, 252, 255}, 12)) sum += x, ++n;
    return n ? float(sum) / float(n) : -1.0f;
  };
  // (12 - 10) / (20 - 10) = 0.2, and 0.2 of 400 pixels from 440 puts the handle at 520.
  EXPECT_NEAR(handleX(12), r.x + 0.2f * r.width, 3);
  EXPECT_NEAR(handleX(18), r.x + 0.8f * r.width, 3);
}

// When the glyph atlas fills up it is wiped for new glyphs; text already queued must still be
// drawn from the glyphs it was queued with.
TEST_F(UiDraw, TextQueuedBeforeTheGlyphAtlasIsWipedStillDrawsRight) {
  UIDRAW_REQUIRE_CONTEXT(context);
  // A painter and fonts of its own let the test choose a tiny atlas.
  ui::Painter painter;
  ui::Fonts fonts;
  ASSERT_TRUE(painter.Init());
  ASSERT_TRUE(fonts.atlas.Init(256));  // room for a dozen or so large glyphs
  const std::filesystem::path folder =
      std::filesystem::path(CITYDRIVE_SOURCE_DIR) / "data" / "fonts";
  ASSERT_TRUE(fonts.regular.Load(folder / "DejaVuSans.ttf"));
  const ScreenRect first{0, 0, 1280, 300}, second{0, 360, 1280, 300};
  const ui::TextStyle style{80, false, ui::TextAlign::Center, {1, 1, 1, 1}};
  const auto draw = [&](bool both) {
    context.Clear();
    painter.Begin(context.Size());
    ui::DrawText(painter, fonts, "ABCDEFGHIJ", first, style);
    // The first ten letters fit, but ten more do not, so the wipe comes while the first line is
    // still queued between Begin and End.
    if (both) ui::DrawText(painter, fonts, "KLMNOPQRST", second, style);
    painter.End();
    return context.Read();
  };
  const int alone = draw(false).CountOther(first, kClearRgba);
  // Counted after the first picture, so the increase belongs to the picture with both lines.
  const int wipesBefore = fonts.atlas.Wipes();
  const Picture both = draw(true);
  EXPECT_GT(fonts.atlas.Wipes(), wipesBefore);
  EXPECT_GT(alone, 2000);
  // Wrong glyphs in the first line would change its ink count; 1 percent is allowed. The check on
  // the count alone keeps two blank pictures from passing.
  EXPECT_NEAR(both.CountOther(first, kClearRgba), alone, alone / 100);
  EXPECT_GT(both.CountOther(second, kClearRgba), 2000);
}

TEST(UiDrawText, Utf8AndWrapping) {
  // Sequences of one, two and three bytes: C3 A9 gives 3 x 64 + 41 = 233, which is E9.
  EXPECT_EQ(ui::DecodeUtf8("a\xC3\xA9\xE2\x82\xAC"), U"a\u00E9\u20AC");
  EXPECT_EQ(ui::DecodeUtf8("x\xC3"), U"x\uFFFD");  // cut short
  // FF can never occur in UTF-8, so it becomes the replacement character.
  EXPECT_EQ(ui::DecodeUtf8("\xFF"), U"\uFFFD");
  ui::Font font;
  ASSERT_TRUE(
      font.Load(std::filesystem::path(CITYDRIVE_SOURCE_DIR) / "data" / "fonts" / "DejaVuSans.ttf"));
  const float word = ui::MeasureLine(font, 20, U"drive");
  // Two words and a space fit into two and a half word widths, three words do not. The space at
  // the break is dropped.
  EXPECT_EQ(ui::WrapLines(font, 20, "drive drive drive", word * 2.5f),
            (std::vector<std::u32string>{U"drive drive", U"drive"}));
  EXPECT_EQ(ui::WrapLines(font, 20, "one\ntwo", 0), (std::vector<std::u32string>{U"one", U"two"}));
  // A word wider than the line is kept whole, not split.
  EXPECT_EQ(ui::WrapLines(font, 20, "unbreakable", 5),
            (std::vector<std::u32string>{U"unbreakable"}));
  CaptureLog log;
  // The switch is global, so it is turned back on once the expected error has been logged; the
  // capture still receives the message.
  log::SetStderrEnabled(false);
  ui::Font missing;
  EXPECT_FALSE(missing.Load("/nonexistent/font.ttf"));
  log::SetStderrEnabled(true);
  EXPECT_TRUE(log.Contains("uidraw: cannot read font /nonexistent/font.ttf"));
}

}  // namespace
}  // namespace engine::testing
