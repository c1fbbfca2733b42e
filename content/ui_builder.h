// Small helpers that build UI objects with their layout, so the screens read as a list of
// widgets. Positions and sizes are in reference pixels of a 1280 x 720 canvas.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/value.h"
#include "engine/ui/widgets.h"

namespace engine {
class Scene;
}

namespace content {

using engine::GameObject;
using engine::Vec2;
using engine::ui::Color;

struct Layout {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{0, 0};
  Vec2 size{100, 100};
};

// Fills the parent.
Layout Stretch();
// A rectangle of this size whose centre sits `position` away from `anchor` of the parent (the
// top-right corner is anchor {1, 1}; y grows upwards).
Layout At(Vec2 anchor, Vec2 position, Vec2 size);
// Centred on the parent.
Layout Centered(Vec2 position, Vec2 size);

namespace palette {
inline constexpr Color kBackdrop{0.07f, 0.09f, 0.13f, 0.92f};
inline constexpr Color kCard{0.13f, 0.16f, 0.22f, 1};
inline constexpr Color kAccent{0.98f, 0.74f, 0.18f, 1};
inline constexpr Color kGo{0.22f, 0.72f, 0.38f, 1};
inline constexpr Color kStop{0.86f, 0.27f, 0.24f, 1};
inline constexpr Color kNeutral{0.27f, 0.33f, 0.44f, 1};
inline constexpr Color kText{0.96f, 0.97f, 0.98f, 1};
inline constexpr Color kDim{0.62f, 0.67f, 0.75f, 1};
inline constexpr Color kShade{0, 0, 0, 0.6f};
inline constexpr Color kBlack{0, 0, 0, 1};
}  // namespace palette

class UiBuilder {
 public:
  explicit UiBuilder(engine::Scene& scene) : scene_(scene) {}

  GameObject& Node(GameObject& parent, std::string name, const Layout& layout);
  // A screen or overlay with a full-size backdrop; hidden unless `visible`.
  GameObject& Panel(GameObject& parent, std::string name, engine::ui::PanelKind kind,
                    Color backdrop, bool visible = false);
  engine::ui::Image& Box(GameObject& parent, std::string name, const Layout& layout, Color color,
                         std::string sprite = "");
  engine::ui::Text& Label(GameObject& parent, std::string name, std::string text, int fontSize,
                          const Layout& layout, Color color = palette::kText,
                          engine::ui::TextAlign align = engine::ui::TextAlign::Center);
  engine::ui::FillImage& Fill(GameObject& parent, std::string name, const Layout& layout,
                              Color color, float amount = 1,
                              engine::ui::FillMethod method = engine::ui::FillMethod::Horizontal);
  // A button named after the operation it calls, with a caption child "Label".
  engine::ui::Button& Button(GameObject& parent, std::string name, const Layout& layout,
                             std::string caption, Color color, engine::Component& target,
                             std::string_view op, std::vector<engine::Value> args = {});
  // A hold button: press and release bindings instead of a click.
  engine::ui::Button& HoldButton(GameObject& parent, std::string name, const Layout& layout,
                                 std::string caption, Color color, engine::Component& target,
                                 std::string_view pressOp, std::vector<engine::Value> pressArgs,
                                 std::string_view releaseOp,
                                 std::vector<engine::Value> releaseArgs);
  engine::ui::Slider& Slider(GameObject& parent, std::string name, const Layout& layout,
                             float minValue, float maxValue, float value);

 private:
  engine::ui::Button& ButtonBody(GameObject& parent, std::string name, const Layout& layout,
                                 std::string caption, Color color);
  engine::Scene& scene_;
};

}  // namespace content
