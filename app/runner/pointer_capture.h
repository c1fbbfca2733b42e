// When the window holds the mouse pointer (relative mode): while the mouse turns the view, that
// is while an on-screen look area shows, and nothing with buttons is on screen beside the panel
// that holds it. Menus, the pause screen, results, offers and dialogs leave the pointer free to
// click; the car, which the mouse does not steer, leaves it free for the HUD's buttons.
#pragma once

namespace engine {
class Scene;
}

namespace app {

bool WantsPointerCapture(const engine::Scene& scene);

}  // namespace app
