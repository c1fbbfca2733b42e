// TemplateShelf: keeps templates alive for as long as the object it sits on (the scene's
// "World"), so the controller's template fields and the copies made from them never outlive
// their builders.
//
//   auto& shelf = world.AddComponent<TemplateShelf>();
//   h.MissileTemplate = shelf.Add(MakeMissileTemplate());
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/scene.h"

namespace content {

class TemplateShelf : public engine::Component {
  ENGINE_COMPONENT(TemplateShelf)
 public:
  std::vector<std::unique_ptr<engine::Template>> templates;

  const engine::Template* Add(engine::Template t) {
    templates.push_back(std::make_unique<engine::Template>(std::move(t)));
    return templates.back().get();
  }
};

// The shelf on `owner`, added on first use: several builders share one.
TemplateShelf& ShelfOn(engine::GameObject& owner);

}  // namespace content
