/*
 * Builds UI objects in one scene from a Layout and a few style values. Each widget starts in Node,
 * which creates the child and copies the layout into its UiRect; the other methods then add their
 * components to that object. Button and HoldButton share ButtonBody for the look and differ in the
 * operations they bind. Most methods return the component, so a caller can still set what the
 * parameters leave out.
 */
#include "content/ui_builder.h"

#include <algorithm>

#include "engine/scene/scene.h"

namespace content {

// The anchors lie on opposite corners of the parent, so the rectangle follows the parent's size
// and the zero size adds nothing to it; it is not a width to compute with.
Layout Stretch() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }

// Both anchors share one point and the pivot is the middle, so position leads to the centre:
// anchor {1, 1}, position {-60, -40} and size {100, 60} leave 10 pixels free at the right and at
// the top.
Layout At(Vec2 anchor, Vec2 position, Vec2 size) {
  return {anchor, anchor, {0.5f, 0.5f}, position, size};
}

Layout Centered(Vec2 position, Vec2 size) { return At({0.5f, 0.5f}, position, size); }

GameObject& UiBuilder::Node(GameObject& parent, std::string name, const Layout& layout) {
  GameObject& o = scene_.CreateObject(std::move(name), &parent);
  auto& rect = o.AddComponent<engine::ui::UiRect>();
  rect.anchorMin = layout.anchorMin;
  rect.anchorMax = layout.anchorMax;
  rect.pivot = layout.pivot;
  rect.anchoredPosition = layout.position;
  rect.size = layout.size;
  return o;
}

GameObject& UiBuilder::Panel(GameObject& parent, std::string name, engine::ui::PanelKind kind,
                             Color backdrop, bool visible) {
  GameObject& o = Node(parent, std::move(name), Stretch());
  o.AddComponent<engine::ui::Panel>().kind = kind;
  auto& image = o.AddComponent<engine::ui::Image>();
  image.color = backdrop;
  // A see-through overlay (the HUD, the mission offer) leaves the buttons under it usable.
  image.raycastTarget = backdrop.a > 0;
  o.SetActive(visible);
  return o;
}

engine::ui::Image& UiBuilder::Box(GameObject& parent, std::string name, const Layout& layout,
                                  Color color, std::string sprite) {
  auto& image = Node(parent, std::move(name), layout).AddComponent<engine::ui::Image>();
  image.color = color;
  image.sprite = std::move(sprite);
  // Takes no raycasts, so a decoration drawn over a button does not swallow its presses.
  image.raycastTarget = false;
  return image;
}

engine::ui::Text& UiBuilder::Label(GameObject& parent, std::string name, std::string text,
                                   int fontSize, const Layout& layout, Color color,
                                   engine::ui::TextAlign align) {
  auto& label = Node(parent, std::move(name), layout).AddComponent<engine::ui::Text>();
  label.SetText(std::move(text));
  label.fontSize = fontSize;
  label.color = color;
  label.align = align;
  // ButtonBody stretches a label over its whole button, so the text has to let presses through.
  label.raycastTarget = false;
  return label;
}

engine::ui::FillImage& UiBuilder::Fill(GameObject& parent, std::string name, const Layout& layout,
                                       Color color, float amount, engine::ui::FillMethod method) {
  auto& fill = Node(parent, std::move(name), layout).AddComponent<engine::ui::FillImage>();
  fill.color = color;
  fill.method = method;
  fill.SetFill(amount);
  fill.raycastTarget = false;
  return fill;
}

engine::ui::Button& UiBuilder::ButtonBody(GameObject& parent, std::string name,
                                          const Layout& layout, std::string caption, Color color) {
  GameObject& o = Node(parent, std::move(name), layout);
  o.AddComponent<engine::ui::Image>().color = color;
  auto& button = o.AddComponent<engine::ui::Button>();
  if (!caption.empty()) {
    // As large as the height allows, unless the longest word would not fit across the button
    // (captions are mostly capitals, about 0.7 em wide each).
    std::size_t longestWord = 0, run = 0;
    // Only a space ends a word: NEW GAME counts to 3, starts again and reaches 4, so 4 is kept.
    for (char c : caption) {
      run = c == ' ' ? 0 : run + 1;
      longestWord = std::max(longestWord, run);
    }
    // The 20 leaves a margin across the button, and the inner max avoids a division by zero when
    // the caption is all spaces. For CONTINUE on 120 x 60 the width allows 100 / 5.6, about 17.9,
    // and the height 25.2, so the size becomes 17. A width of 20 or less leaves no positive size.
    const float fitWidth =
        (layout.size.x - 20) / (0.7f * float(std::max<std::size_t>(longestWord, 1)));
    const int size = int(std::min({layout.size.y * 0.42f, 30.0f, fitWidth}));
    Label(o, "Label", std::move(caption), size, Stretch()).bold = true;
  }
  return button;
}

engine::ui::Button& UiBuilder::Button(GameObject& parent, std::string name, const Layout& layout,
                                      std::string caption, Color color, engine::Component& target,
                                      std::string_view op, std::vector<engine::Value> args) {
  auto& button = ButtonBody(parent, std::move(name), layout, std::move(caption), color);
  button.BindClick(target, op, std::move(args));
  return button;
}

engine::ui::Button& UiBuilder::HoldButton(GameObject& parent, std::string name,
                                          const Layout& layout, std::string caption, Color color,
                                          engine::Component& target, std::string_view pressOp,
                                          std::vector<engine::Value> pressArgs,
                                          std::string_view releaseOp,
                                          std::vector<engine::Value> releaseArgs) {
  auto& button = ButtonBody(parent, std::move(name), layout, std::move(caption), color);
  button.onPress.push_back(engine::ui::OpBinding::To(target, pressOp, std::move(pressArgs)));
  button.onRelease.push_back(engine::ui::OpBinding::To(target, releaseOp, std::move(releaseArgs)));
  return button;
}

engine::ui::Slider& UiBuilder::Slider(GameObject& parent, std::string name, const Layout& layout,
                                      float minValue, float maxValue, float value) {
  GameObject& o = Node(parent, std::move(name), layout);
  o.AddComponent<engine::ui::Image>().color = palette::kNeutral;
  auto& slider = o.AddComponent<engine::ui::Slider>();
  // The range goes in first, so that SetValue works with these limits and not the defaults.
  slider.minValue = minValue;
  slider.maxValue = maxValue;
  slider.SetValue(value);
  return slider;
}

}  // namespace content
