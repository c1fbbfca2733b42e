/*
 * Derives the mark's visibility from the fills the gauges currently show.
 */
#include "content/hud_cues.h"

namespace content {

ENGINE_REGISTER(LowFuelCue, c) {}

void LowFuelCue::Update() {
  if (!fuel || !mark) return;
  // A missing extra gauge counts as empty.
  const bool low = fuel->Fill() < kLow && (!extraFuel || extraFuel->Fill() <= 0);
  if (mark->ActiveSelf() != low) mark->SetActive(low);
}

}  // namespace content
