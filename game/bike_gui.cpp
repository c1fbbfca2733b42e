/*
 * Each update polls the motorbike controller on the same object and pushes its readings into
 * whichever HUD widgets are set; nothing flows back to the controller.
 */
#include "game/bike_gui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "packages/bike_controller.h"

namespace game {

ENGINE_REGISTER(BikeGUI, c) {}

namespace {
constexpr engine::ui::Color kGreen{0, 1, 0, 1};
constexpr engine::ui::Color kRed{1, 0, 0, 1};
constexpr engine::ui::Color kWhite{1, 1, 1, 1};
}  // namespace

float BikeGUI::NeedleAngle(float rpm) {
  // NaN compares false with both stops, so the clamp would let it through to the needle's
  // rotation.
  if (!std::isfinite(rpm)) rpm = 0;
  // The upper stop is reached at 5300 rpm: 5300 / 20 - 175 = 90.
  return std::clamp(rpm / 20 - 175, kNeedleMin, kNeedleMax);
}

void BikeGUI::Update() {
  const auto* bike = Object().GetComponent<packages::BikeController>();
  if (!bike) return;
  gearst = bike->Gear();
  const float speed = bike->Speed();
  if (speedText) speedText->SetText(engine::ToDecimalString(static_cast<long>(std::trunc(speed))));

  if (GearText) {
    // At a speed of 1 or less the label reads N whatever the gear; above that, gear 0 or lower
    // reads R.
    if (gearst >= 1 && speed > 1) {
      GearText->color = kGreen;
      GearText->SetText(engine::ToDecimalString(gearst));
    } else if (speed > 1) {
      GearText->color = kRed;
      GearText->SetText("R");
    } else {
      GearText->color = kWhite;
      GearText->SetText("N");
    }
  }

  thisAngle = NeedleAngle(bike->EngineRpm());
  if (tachometerNeedle)
    tachometerNeedle->GetTransform().SetRotation(engine::QuatFromEuler({0, 0, -thisAngle}));
  // A shift power of 50 gives half width; the scale is not clamped here.
  if (barShiftGUI)
    barShiftGUI->GetTransform().SetLocalScale({bike->ShiftPower() / 100, 1, 1});
}

}  // namespace game
