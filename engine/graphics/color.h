// Colours of the 3D model: RGBA floats in 0..1 (vertex colours, materials, lights, fog,
// particles). The UI keeps its own ui::Color; the two never meet.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

using Color = Vec4;

constexpr Color Rgb(float r, float g, float b, float a = 1.0f) { return Color(r, g, b, a); }

// 0xRRGGBB, as colours are usually written down.
constexpr Color Hex(std::uint32_t rgb, float a = 1.0f) {
  return Color(float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f,
               float(rgb & 0xff) / 255.0f, a);
}

constexpr Color White() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }

}  // namespace engine
