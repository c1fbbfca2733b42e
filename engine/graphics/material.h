// Material: how a mesh's surface is shaded. Final colour = vertex colour x color x texture,
// lit by the scene's directional light and ambient unless unlit, then fogged by distance.
// Renderers share materials through shared_ptr; copies of one mesh with one material are drawn
// together in a single call.
#pragma once

#include <memory>
#include <string>

#include "engine/core/texture.h"
#include "engine/graphics/color.h"

namespace engine {

enum class BlendMode {
  Opaque,    // alpha ignored
  Alpha,     // blended over what is behind, drawn after opaque geometry, far to near
  Additive,  // adds light (glows, flames)
};

struct Material {
  std::string name;
  Color color = White();
  std::shared_ptr<const Texture> texture;  // null: none; uvs (0, 0) is its bottom left
  bool repeatTexture = true;               // wrap uvs beyond 0..1 (road markings, windows)
  bool unlit = false;                      // ignores the light and ambient; fog still applies
  bool doubleSided = false;                // draws back faces too (thin planes)
  BlendMode blend = BlendMode::Opaque;
};

// A shared material of one colour, for quick low-poly parts.
std::shared_ptr<const Material> MakeMaterial(Color color, std::string name = {});

}  // namespace engine
