// MeshRenderer: draws a mesh with a material at its object's transform. Renderers sharing one
// mesh and one material are drawn together in a single instanced call.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/scene/component.h"

namespace engine {

class Mesh;
struct Material;

class MeshRenderer final : public Component {
  ENGINE_COMPONENT(MeshRenderer)
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<const Mesh> m, std::shared_ptr<const Material> mat)
      : mesh(std::move(m)), material(std::move(mat)) {}

  std::shared_ptr<const Mesh> mesh;          // null: nothing is drawn
  std::shared_ptr<const Material> material;  // null: plain white, lit

  // Seen by at least one camera when cameras were last drawn (culled by the view and the
  // camera's distance for this object's layer).
  bool IsVisible() const { return visible_; }

 private:
  friend class SceneCuller;
  std::uint32_t seenBy_ = 0;      // one bit per camera slot of the culler
  std::uint64_t visitStamp_ = 0;  // the culler's pass that last reached this renderer
  bool visible_ = false;
};

}  // namespace engine
