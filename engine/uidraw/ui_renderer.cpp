/*
 * Turns a scene's laid-out widgets into painter calls, and draws the advert and statistics
 * overlays in painter frames of their own. UiRenderer::Draw lays out the scene, stores the pointer
 * state in Impl, then hands the widgets in order to DrawWidget, which picks a drawing routine by
 * component type. Raw images go through a texture cache keyed by address and checked by version;
 * sprite pictures are uploaded when set and go before the sprite book's drawings. Drawing calls
 * return at once while the painter is not ready, so Init comes first.
 */
#include "engine/uidraw/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/texture.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "engine/uidraw/ad_overlay.h"
#include "engine/uidraw/overlays.h"
#include "engine/uidraw/painter.h"
#include "engine/uidraw/sprite_kit.h"
#include "engine/uidraw/sprites.h"
#include "engine/uidraw/text.h"

namespace engine::ui {
namespace {

// Reference pixels: scaled with the window like everything else on the canvas.
constexpr float kCorner = 12;       // corner radius of cards, buttons and boxes
constexpr float kPressInset = 2;    // a pressed button shrinks by this on every side...
constexpr float kPressDrop = 1.5f;  // ...and its contents sink by this
// Drop and blur for a raised button; cards use twice the drop and three times the blur.
constexpr float kShadowDrop = 3;
constexpr float kShadowBlur = 6;
constexpr float kCardSide = 140;  // boxes at least this big both ways are cards
// A slider has no child images for its fill and handle; they are drawn in the UI's accent.
constexpr Color kSliderFill{0.98f, 0.74f, 0.18f, 1};
constexpr Color kSliderHandle{0.97f, 0.98f, 0.99f, 1};

// How a button looks in this frame. LookOf fills it in; FaceColor lets greyed win over pressed,
// and pressed over hovered.
struct ButtonLook {
  bool hovered = false;
  bool pressed = false;
  bool greyed = false;
};

Color FaceColor(Color c, const ButtonLook& look) {
  if (look.greyed) {
    // Squeezes brightness into 0.1 to 0.9, so a black face turns dark grey and a white one light
    // grey.
    const float grey = Luminance(c) * 0.8f + 0.1f;
    return WithAlpha(Mix(c, {grey, grey, grey, c.a}, 0.75f), 0.55f);
  }
  if (look.pressed) return Scaled(c, 0.78f);
  if (look.hovered) return Mix(c, {1, 1, 1, c.a}, 0.16f);
  return c;
}

// The weak pointer does not keep the picture alive; it shows whether the address still belongs to
// the picture that was uploaded. The size is that of the GL texture, which decides whether new
// pixels can go into it.
struct CachedTexture {
  std::weak_ptr<const Texture> source;
  gl::TextureId id;
  std::uint64_t version = 0;
  int width = 0, height = 0;
};

// A picture drawn in place of a sprite; it is shown much smaller than it was drawn (a garage
// card), so it keeps mipmaps, and premultiplied colour so that they blend right.
struct SpritePicture {
  gl::TextureId id;
  float aspect = 1;
};

// The next smaller mipmap level: each pixel the average of (up to) two by two.
std::vector<std::uint8_t> HalfSize(const std::vector<std::uint8_t>& rgba, int width, int height) {
  // An odd last row or column is left out: a width of 5 gives 2, read from columns 0 to 3. A side
  // of 1 stays 1, and the clamped indices then average the pixel with itself.
  const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
      const auto at = [&](int px, int py) {
        return &rgba[(std::size_t(py) * std::size_t(width) + std::size_t(px)) * 4];
      };
      const std::uint8_t *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
      std::uint8_t* o = &out[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      for (int k = 0; k < 4; ++k) o[k] = std::uint8_t((a[k] + b[k] + c[k] + d[k] + 2) / 4);
    }
  }
  return out;
}

// Works on a copy, as the picture is const. Needs width x height x 4 bytes, which SetSpritePicture
// checks, and needs UploadTexture to leave the new texture bound, since the calls after it act on
// the bound one.
gl::TextureId UploadPicture(const Texture& picture) {
  std::vector<std::uint8_t> level(picture.rgba);
  // Multiplies colour by alpha, adding 127 to round to the nearest: 200 at alpha 128 becomes 25727
  // / 255 = 100. Opaque pixels would not change and are skipped.
  for (std::size_t i = 0; i + 3 < level.size(); i += 4) {
    const unsigned alpha = level[i + 3];
    if (alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c)
      level[i + c] = std::uint8_t((unsigned(level[i + c]) * alpha + 127) / 255);
  }
  int width = picture.width, height = picture.height;
  gl::TextureId id = gl::UploadTexture(width, height, level.data());
  // Made here rather than by the driver, which on a software renderer costs far more.
  for (int n = 1; width > 1 || height > 1; ++n) {
    // The levels must run down to 1 x 1 or the mipmap filter finds the texture incomplete: 8 x 2
    // is followed by 4 x 1, 2 x 1 and 1 x 1. HalfSize needs the old size, so the sides are halved
    // after it.
    level = HalfSize(level, width, height);
    width = std::max(width / 2, 1);
    height = std::max(height / 2, 1);
    glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 level.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

// A little room round a picture inside its sprite's rectangle, as a share of the smaller side.
constexpr float kPictureMargin = 0.03f;

}  // namespace

struct UiRenderer::Impl {
  Painter painter;
  Fonts fonts;
  std::unordered_map<const Texture*, CachedTexture> textures;
  std::unordered_map<std::string, SpritePicture> pictures;
  SpriteBook sprites;
  HouseAdverts houseAdverts;

  // The state of one frame.
  Vec2 screen{0, 0};
  // Points into the scene being drawn; Draw clears it afterwards so that it cannot outlive the
  // button.
  Button* hovered = nullptr;
  bool pointerDown = false;

  // No button gives the plain look. Greyed follows interactable alone, so a button unusable for
  // another reason keeps its normal colour but shows neither hover nor press.
  ButtonLook LookOf(const Button* button) const {
    ButtonLook look;
    if (!button) return look;
    look.greyed = !button->interactable;
    if (!button->Usable()) return look;
    look.hovered = button == hovered;
    look.pressed = button->Pressed() || (look.hovered && pointerDown);
    return look;
  }

  float Radius(const ScreenRect& r, float scale) const {
    // Held to half the smaller side: at scale 1 a bar 10 high gets a radius of 5, not 12.
    return std::min(kCorner * scale, std::min(r.width, r.height) / 2);
  }

  // Full-screen backdrops of screens and overlays keep square corners.
  bool IsBackdrop(const GameObject& o, const ScreenRect& r) const {
    // A Panel counts at any size. The half pixel absorbs rounding: on a 1920 wide screen, 1919.6
    // is still full width.
    return o.GetComponent<Panel>() || (r.width >= screen.x - 0.5f && r.height >= screen.y - 0.5f);
  }

  // Gives the GL texture holding the picture's current pixels, uploading when needed. Returns 0
  // for a missing picture or too few bytes, and DrawRaw then draws a flat rectangle.
  GLuint TextureFor(const std::shared_ptr<const Texture>& texture) {
    if (!texture || texture->width <= 0 || texture->height <= 0 ||
        texture->rgba.size() < std::size_t(texture->width) * std::size_t(texture->height) * 4)
      return 0;
    // A new address creates an empty entry; having no id, it fails the test below whatever its
    // version.
    CachedTexture& entry = textures[texture.get()];
    // The same address may belong to a newer picture once the old one is gone.
    const bool same = entry.id && entry.source.lock() == texture;
    if (same && entry.version == texture->version) return entry.id.Id();
    painter.Flush();  // quads queued so far still show the old pixels
    if (same && entry.width == texture->width && entry.height == texture->height) {
      // Changed in place (a minimap): new pixels into the texture it already has.
      glBindTexture(GL_TEXTURE_2D, entry.id.Id());
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->width, texture->height, GL_RGBA,
                      GL_UNSIGNED_BYTE, texture->rgba.data());
    } else {
      entry.id = gl::UploadTexture(texture->width, texture->height, texture->rgba.data());
      entry.source = texture;
      entry.width = texture->width;
      entry.height = texture->height;
    }
    // Pixels changed without a new version number are not noticed, because an equal version
    // returns early above.
    entry.version = texture->version;
    return entry.id.Id();
  }

  void DropUnusedTextures() {
    std::erase_if(textures, [](const auto& kv) { return kv.second.source.expired(); });
  }

  void DrawButtonFace(const ScreenRect& r, float scale, Color color, const ButtonLook& look) {
    const Color face = FaceColor(color, look);
    ScreenRect body = r;
    if (look.pressed) {
      const float inset = kPressInset * scale;
      // At scale 1, a 100 x 40 button at the origin becomes 96 x 36 at (2, 3.5). Its bottom at
      // 39.5 stays inside the original rectangle.
      body = {r.x + inset, r.y + inset + kPressDrop * scale, r.width - 2 * inset,
              r.height - 2 * inset};
    }
    const float radius = Radius(body, scale);
    // Raised buttons cast a shadow; a pressed one sits flat on the surface.
    if (!look.greyed && !look.pressed)
      painter.RoundRect({body.x, body.y + kShadowDrop * scale, body.width, body.height}, radius,
                        {0, 0, 0, 0.38f * face.a}, {0, 0, 0, 0.38f * face.a}, 0,
                        kShadowBlur * scale);
    painter.RoundRect(body, radius, Scaled(face, 1.12f), Scaled(face, 0.9f));
    // A faint light rim on the upper edge reads as a raised surface.
    painter.RoundRect(body, radius, {1, 1, 1, 0.14f * face.a}, {1, 1, 1, 0.02f * face.a},
                      std::max(1.0f, 1.5f * scale));
  }

  void DrawPicture(const SpritePicture& picture, const ScreenRect& r, Color tint, float radius) {
    sprite::Stage(painter, r, tint, radius);
    const sprite::Box b = sprite::Fit(r, picture.aspect, kPictureMargin);
    // White leaves the picture's own colours alone, while the tint's alpha still fades it along
    // with the backdrop.
    painter.Picture({b.x, b.y, b.h * picture.aspect, b.h}, picture.id.Id(), {1, 1, 1, tint.a});
  }

  void DrawImage(const Image& image, const GameObject& o, const ScreenRect& r, float scale,
                 const ButtonLook& look, bool isFace, float fade) {
    const Color color = WithAlpha(image.color, fade);
    if (!image.sprite.empty()) {
      // Sprites and pictures used as a button's face show its state through this colour alone;
      // they get no shadow, rim or inset.
      const Color tint = isFace ? FaceColor(color, look) : color;
      if (auto it = pictures.find(image.sprite); it != pictures.end())
        return DrawPicture(it->second, r, tint, Radius(r, scale));
      if (sprites.Draw(painter, image.sprite, r, tint, Radius(r, scale))) return;
    }
    // Passes the unchanged colour, since DrawButtonFace applies FaceColor itself; passing the tint
    // would darken or grey it twice.
    if (isFace) return DrawButtonFace(r, scale, color, look);
    if (IsBackdrop(o, r)) return painter.RoundRect(r, 0, color);
    const float radius = Radius(r, scale);
    // Large opaque boxes are cards and dialogs: they float on a soft shadow.
    if (color.a >= 0.9f && std::min(r.width, r.height) >= kCardSide * scale)
      painter.RoundRect({r.x, r.y + kShadowDrop * 2 * scale, r.width, r.height}, radius,
                        {0, 0, 0, 0.4f}, {0, 0, 0, 0.4f}, 0, kShadowBlur * 3 * scale);
    painter.RoundRect(r, radius, color);
  }

  void DrawFill(const FillImage& fill, const GameObject& o, const ScreenRect& r, float scale,
                const ButtonLook& look, bool isFace, float fade) {
    if (fill.Fill() <= 0) return;
    painter.SetFill(r, fill.method, fill.Fill());
    // DrawImage returns from several places, so the fill is set and cleared around it here. Left
    // set, it would also cut whatever is drawn next.
    DrawImage(fill, o, r, scale, look, isFace, fade);
    painter.ClearFill();
  }

  void DrawRaw(const RawImage& raw, const ScreenRect& r, float fade) {
    const Color tint = WithAlpha(raw.color, fade);
    if (GLuint id = TextureFor(raw.texture)) return painter.Image(r, id, tint);
    painter.RoundRect(r, 0, tint);
  }

  void DrawLabel(const Text& text, const ScreenRect& r, float scale, float fade) {
    const Color color = WithAlpha(text.color, fade);
    if (text.GetText().empty() || color.a <= 0) return;
    float px = float(text.fontSize) * scale;
    if (text.bestFit)
      px = FitPixels(fonts.Pick(text.bold), text.GetText(), r, px, float(text.minFontSize) * scale);
    TextStyle style{px, text.bold, text.align, color};
    // Light text gets a drop shadow so it stays legible over the 3D view; big bold titles a
    // deeper, coloured one.
    const float drop = std::max(1.0f, std::round(px * 0.045f));
    const float light = Luminance(color);
    // The layers go back to front. For a light title at 60 px, drop is round(2.7) = 3: a soft
    // shadow at (1.5, 6.6), a darker copy of the colour at (0, 3.6), then the text. Dark text gets
    // no shadow.
    if (text.bold && px >= 40 * scale && light > 0.12f) {
      DrawText(painter, fonts, text.GetText(), r,
               {px, true, text.align, {0, 0, 0, 0.35f * color.a}, {drop * 0.5f, drop * 2.2f}});
      DrawText(painter, fonts, text.GetText(), r,
               {px, true, text.align, WithAlpha(Scaled(color, 0.42f), 1), {0, drop * 1.2f}});
    } else if (light > 0.45f) {
      DrawText(painter, fonts, text.GetText(), r,
               {px, text.bold, text.align, {0, 0, 0, 0.5f * color.a}, {0, drop}});
    }
    DrawText(painter, fonts, text.GetText(), r, style);
  }

  void DrawSlider(const Slider& slider, const ScreenRect& r, float fade) {
    const float span = slider.maxValue - slider.minValue;
    // A range of zero or less puts the handle at the start instead of dividing by zero. From 10 to
    // 30, a value of 25 gives 0.75.
    const float t =
        span > 0 ? std::clamp((slider.Value() - slider.minValue) / span, 0.0f, 1.0f) : 0;
    const float radius = r.height / 2;
    // The bar is drawn at full length and cut at t, so its left end stays round; the handle,
    // centred on the cut, hides the straight edge.
    painter.SetFill(r, FillMethod::Horizontal, t);
    painter.RoundRect(r, radius, WithAlpha(Scaled(kSliderFill, 1.08f), fade),
                      WithAlpha(kSliderFill, fade));
    painter.ClearFill();
    const Vec2 handle{r.x + t * r.width, r.y + r.height / 2};
    const float size = r.height * 0.8f;
    painter.Circle(handle + Vec2(0, size * 0.12f), size, {0, 0, 0, 0.35f * fade});
    painter.Circle(handle, size, WithAlpha(kSliderHandle, fade));
    painter.Circle(handle, size * 0.4f, WithAlpha(kSliderFill, fade));
  }

  void DrawWidget(const LaidOutWidget& w) {
    const GameObject& o = *w.object;
    const Button* owner = o.GetComponentInParent<Button>();
    const ButtonLook look = LookOf(owner);
    const Button* own = o.GetComponent<Button>();
    // The button's own object handles press and greying in its face colour and shape. Just the
    // objects below it are shifted and faded here, or the face would move twice.
    const bool isFaceOwner = own && own == owner;
    // A button's contents sink with it when it is pressed, and fade with it when greyed out.
    ScreenRect r = w.rect;
    if (look.pressed && !isFaceOwner) r.y += kPressDrop * w.scale;
    const float fade = look.greyed && !isFaceOwner ? 0.5f : 1;
    // The first image on the button's object is its face; further ones are drawn as ordinary
    // images. A fill takes this place even when it is empty.
    bool faceDrawn = false;
    for (const auto& c : o.Components()) {
      if (!c->Enabled() || c->Destroying()) continue;
      const Component* comp = c.get();
      // A FillImage is also an Image, so it must be tested first or it would be drawn whole.
      if (const auto* fill = dynamic_cast<const FillImage*>(comp)) {
        DrawFill(*fill, o, r, w.scale, look, isFaceOwner && !faceDrawn, fade);
        faceDrawn = true;
      } else if (const auto* image = dynamic_cast<const Image*>(comp)) {
        DrawImage(*image, o, r, w.scale, look, isFaceOwner && !faceDrawn, fade);
        faceDrawn = true;
      } else if (const auto* raw = dynamic_cast<const RawImage*>(comp)) {
        DrawRaw(*raw, r, fade);
      } else if (const auto* text = dynamic_cast<const Text*>(comp)) {
        DrawLabel(*text, r, w.scale, fade);
      } else if (const auto* slider = dynamic_cast<const Slider*>(comp)) {
        DrawSlider(*slider, r, fade);
      }
    }
  }
};

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
UiRenderer::~UiRenderer() = default;

bool UiRenderer::Init(const std::filesystem::path& fontFolder) {
  if (!impl_->painter.Init() || !impl_->fonts.atlas.Init()) {
    log::Error("uidraw: the UI renderer could not be built; the UI will not be drawn");
    return false;
  }
  // Both fonts are loaded before the results are combined, so a missing regular font does not keep
  // the bold one from loading.
  const bool regular = impl_->fonts.regular.Load(fontFolder / "DejaVuSans.ttf");
  const bool bold = impl_->fonts.bold.Load(fontFolder / "DejaVuSans-Bold.ttf");
  return regular && bold;
}

void UiRenderer::Draw(const Scene& scene, Vec2 screenSize, Vec2 pointer, bool pointerDown) {
  Impl& m = *impl_;
  if (!m.painter.Ready() || screenSize.x < 1 || screenSize.y < 1) return;
  const std::vector<LaidOutWidget> widgets = LayOut(scene, screenSize);
  // Must be set before the widgets are drawn: IsBackdrop compares with the screen, LookOf with the
  // hovered button.
  m.screen = screenSize;
  m.hovered = ButtonAt(widgets, pointer);
  m.pointerDown = pointerDown;
  m.painter.Begin(screenSize);
  for (const LaidOutWidget& w : widgets) m.DrawWidget(w);
  m.painter.End();
  m.hovered = nullptr;
  // Runs after End, when no queued quad should still need a texture whose picture is gone.
  m.DropUnusedTextures();
}

void UiRenderer::SetSpritePicture(const std::string& sprite, const Texture& picture) {
  // Negative sides count as 0 here, since converted to size_t they would become huge.
  const std::size_t bytes = std::size_t(std::max(picture.width, 0)) *
                            std::size_t(std::max(picture.height, 0)) * 4;
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() != bytes) {
    // An empty picture is the normal way to ask for the shapes back, so it is not logged; a wrong
    // size is. Both drop the earlier picture.
    if (!picture.rgba.empty())
      log::Error("uidraw: the picture for '" + sprite + "' does not match its size; shapes drawn");
    impl_->pictures.erase(sprite);
    return;
  }
  SpritePicture& entry = impl_->pictures[sprite];
  entry.id = UploadPicture(picture);
  entry.aspect = float(picture.width) / float(picture.height);
}

SpriteBook& UiRenderer::Sprites() { return impl_->sprites; }

void UiRenderer::SetHouseAdverts(HouseAdverts words) { impl_->houseAdverts = std::move(words); }

// Has its own Begin and End, so it must come after Draw to lie on top of the UI, and not in the
// middle of another frame.
void UiRenderer::DrawAdOverlay(const AdOverlay& overlay, Vec2 screenSize) {
  Impl& m = *impl_;
  if (!m.painter.Ready() || screenSize.x < 1 || screenSize.y < 1) return;
  m.painter.Begin(screenSize);
  DrawAdverts(m.painter, m.fonts, m.sprites, m.houseAdverts, overlay, screenSize);
  m.painter.End();
}

ScreenRect UiRenderer::StatsOverlayRect(const std::vector<std::string>& lines, Vec2 screenSize) {
  // Uses the same fonts as DrawStats; the two agree when given the same lines and screen size.
  return StatsBox(impl_->fonts, lines, screenSize);
}

void UiRenderer::DrawStatsOverlay(const std::vector<std::string>& lines, Vec2 screenSize) {
  Impl& m = *impl_;
  if (!m.painter.Ready() || screenSize.x < 1 || screenSize.y < 1) return;
  m.painter.Begin(screenSize);
  DrawStats(m.painter, m.fonts, lines, screenSize);
  m.painter.End();
}

}  // namespace engine::ui
