// What the window does when it loses the focus during play: the game pauses through its own
// pause operation, reached by name so the engine needs no game headers.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class Component;
class Scene;

struct FocusPause {
  std::string whileShowing;    // path of the screen that means "playing"
  std::string componentClass;  // the component that owns the pause
  std::string op;              // its pause operation (no arguments)
};

// The first component of that class in hierarchy order (inactive objects included), or null.
Component* FindComponentByClass(const Scene& scene, std::string_view className);

// Calls the pause operation when the screen is showing; true when it was called.
bool PauseOnFocusLoss(Scene& scene, const FocusPause& how);

}  // namespace engine
