/*
 * Taps the linked button when its key goes down while the button is usable.
 */
#include "content/shortcut_key.h"

#include "engine/ui/widgets.h"

namespace content {

ENGINE_REGISTER(ShortcutKey, c) {}

void ShortcutKey::Update() {
  const engine::Input* input = GetServices().input;
  if (input && button && button->Usable() && input->GetKeyDown(key)) button->Tap();
}

}  // namespace content
