#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"

namespace engine::ui {

ENGINE_REGISTER(Canvas, c) {}
ENGINE_REGISTER(UiRect, c) {}
ENGINE_REGISTER(Panel, c) {}
ENGINE_REGISTER(TouchOnly, c) {}
ENGINE_REGISTER(Graphic, c) {}
ENGINE_REGISTER(Text, c) {}
ENGINE_REGISTER(Image, c) {}
ENGINE_REGISTER(FillImage, c) {}
ENGINE_REGISTER(RawImage, c) {}
ENGINE_REGISTER(Slider, c) {}
ENGINE_REGISTER(Button, c) {
  c.Op("Tap", &Button::Tap);
  c.Op("PointerDown", &Button::PointerDown);
  c.Op("PointerUp", &Button::PointerUp);
}

OpBinding OpBinding::To(Component& target, std::string_view op, std::vector<Value> args) {
  OpBinding b;
  b.target = Ref<Component>(&target);
  b.op = target.Class().FindOp(op);
  b.args = std::move(args);
  if (!b.op) {
    log::Error("ui: " + target.Class().Name() + " has no operation '" + std::string(op) + "'");
    assert(false && "binding to an operation the class does not register");
  }
  return b;
}

bool OpBinding::Invoke() const {
  Component* c = target.Get();
  if (!c || !op) return false;
  std::string error;
  if (!op->invoke(*c, args, nullptr, &error)) {
    log::Error("ui: " + c->Class().Name() + "." + op->name + " " + error);
    return false;
  }
  return true;
}

void FillImage::SetFill(float amount) {
  if (std::isnan(amount)) amount = 0;
  fill_ = std::clamp(amount, 0.0f, 1.0f);
}

void Slider::SetValue(float value) {
  if (std::isnan(value)) value = minValue;
  value = std::clamp(value, minValue, maxValue);
  if (wholeNumbers) value = std::round(value);
  if (value == value_) return;
  value_ = value;
  for (const OpBinding& b : onValueChanged) b.Invoke();
}

void Button::BindClick(Component& target, std::string_view op, std::vector<Value> args) {
  onClick.push_back(OpBinding::To(target, op, std::move(args)));
}

bool Button::Usable() const { return interactable && IsActiveAndEnabled(); }

bool Button::PointerDown() {
  if (!Usable()) return false;
  pressed_ = true;
  // Bindings may hide this button; copy-free iteration is fine since they do not edit the list.
  for (const OpBinding& b : onPress) b.Invoke();
  return true;
}

bool Button::PointerUp() {
  if (!pressed_) return false;
  pressed_ = false;
  for (const OpBinding& b : onRelease) b.Invoke();
  if (!Usable()) return true;
  for (const OpBinding& b : onClick) b.Invoke();
  return true;
}

bool Button::Tap() { return PointerDown() && PointerUp(); }

Button* ButtonFor(GameObject& target) { return target.GetComponentInParent<Button>(); }

}  // namespace engine::ui
