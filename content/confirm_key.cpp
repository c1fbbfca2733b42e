/*
 * Each frame, a new press of Return taps the referenced button, provided the button is usable just
 * then.
 */
#include "content/confirm_key.h"

#include "engine/input/input.h"
#include "engine/ui/widgets.h"

namespace content {

ENGINE_REGISTER(ConfirmKey, c) {}

void ConfirmKey::Update() {
  const engine::Input* input = GetServices().input;
  if (input && button && button->Usable() && input->GetKeyDown(engine::Key::Return)) button->Tap();
}

}  // namespace content
