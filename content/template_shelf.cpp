/*
 * Looks for the component before adding one, so repeated calls on an owner return the same shelf.
 */
#include "content/template_shelf.h"

#include "engine/scene/game_object.h"

namespace content {

ENGINE_REGISTER(TemplateShelf, c) {}

TemplateShelf& ShelfOn(engine::GameObject& owner) {
  if (auto* shelf = owner.GetComponent<TemplateShelf>()) return *shelf;
  return owner.AddComponent<TemplateShelf>();
}

}  // namespace content
