// The UI widget model: components on UI objects that the renderer draws in screen space and
// the game reads and writes. Layout lives in UiRect (anchors and pivot, in reference pixels of
// the canvas); a Panel marks a screen or an overlay.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
struct Texture;
}

namespace engine::ui {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

// A call to an operation of a component, resolved once when the binding is made.
struct OpBinding {
  Ref<Component> target;
  const OpInfo* op = nullptr;
  std::vector<Value> args;

  // Asserts (and logs) when the target's class has no such operation.
  static OpBinding To(Component& target, std::string_view op, std::vector<Value> args = {});
  bool Invoke() const;
};

// Root of a UI tree; reference resolution the layout scales from.
class Canvas : public Component {
  ENGINE_COMPONENT(Canvas)
  Vec2 referenceSize{1280, 720};
  int sortOrder = 0;
  // False: TouchOnly widgets are left out (a desktop until it has seen a touch).
  bool touchControls = true;
};

// Marks a widget, with what it holds, that only a touch screen needs (on-screen pedals, the
// walk stick): laid out, drawn and hit only while its canvas shows touch controls. The object
// stays active, so the game's own showing and hiding of it goes on as before.
class TouchOnly : public Component {
  ENGINE_COMPONENT(TouchOnly)
};

// Screen-space rectangle: anchors and pivot as fractions of the parent rectangle, offsets and
// size in reference pixels.
class UiRect : public Component {
  ENGINE_COMPONENT(UiRect)
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 size{100, 100};  // added to the anchor span (a stretched rect with size 0 fills it)
};

enum class PanelKind { Screen, Overlay };

// Marks a screen or an overlay: what "showing screens and overlays" lists.
class Panel : public Component {
  ENGINE_COMPONENT(Panel)
  PanelKind kind = PanelKind::Screen;
};

class Graphic : public Component {
  ENGINE_COMPONENT(Graphic)
  Color color;
  bool raycastTarget = true;
};

enum class TextAlign { Left, Center, Right };

class Text : public Graphic {
  ENGINE_COMPONENT(Text)
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  int fontSize = 24;
  TextAlign align = TextAlign::Center;
  bool bold = false;
  // Shrinks the text, from fontSize down to at most minFontSize, until its wrapped lines fit
  // the rectangle: fontSize is then the largest size, not the size.
  bool bestFit = false;
  int minFontSize = 10;

 private:
  std::string text_;
};

// A picture drawn from a named sprite of the UI atlas (a flat colour when it has none).
class Image : public Graphic {
  ENGINE_COMPONENT(Image)
  std::string sprite;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// An image drawn partly: the fill amount is kept in 0..1 whatever is set.
class FillImage : public Image {
  ENGINE_COMPONENT(FillImage)
  float Fill() const { return fill_; }
  void SetFill(float amount);
  FillMethod method = FillMethod::Horizontal;

 private:
  float fill_ = 1;
};

class RawImage : public Graphic {
  ENGINE_COMPONENT(RawImage)
  std::shared_ptr<const Texture> texture;
};

class Slider : public Component {
  ENGINE_COMPONENT(Slider)
  float Value() const { return value_; }
  // Clamped into [minValue, maxValue]; calls onValueChanged when the value changes.
  void SetValue(float value);
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  std::vector<OpBinding> onValueChanged;

 private:
  float value_ = 0;
};

// A button calls its click bindings on a press and release over it; hold buttons use the
// press and release bindings (touch pedals, fire buttons).
class Button : public Component {
  ENGINE_COMPONENT(Button)
  bool interactable = true;
  std::vector<OpBinding> onClick;
  std::vector<OpBinding> onPress;
  std::vector<OpBinding> onRelease;

  void BindClick(Component& target, std::string_view op, std::vector<Value> args = {});
  bool Pressed() const { return pressed_; }

  // Pointer input, as the event system delivers it. Return false when the button cannot take it.
  bool PointerDown();
  bool PointerUp();
  // Press and release: the click.
  bool Tap();
  // The button is interactable and its object showing.
  bool Usable() const;

 private:
  bool pressed_ = false;
};

// Finds the button an input on `target` reaches (the object or its nearest parent with one).
Button* ButtonFor(GameObject& target);

}  // namespace engine::ui
