/*
 * Builds a shared material from a colour and name, leaving other settings at their defaults.
 */
#include "engine/graphics/material.h"

#include <utility>

namespace engine {

std::shared_ptr<const Material> MakeMaterial(Color color, std::string name) {
  auto material = std::make_shared<Material>();
  material->name = std::move(name);
  material->color = color;
  return material;
}

}  // namespace engine
