/*
 * Holds the GLSL sources for meshes and for particle billboards. The vertex shaders place points
 * in the world and hand that position on, so that the fragment shaders can work out fog from the
 * distance to the camera. Both fragment sources are joined at first use from a version line, the
 * shared fog code and their own body.
 */
#include "engine/render/shaders.h"

#include <string>

namespace engine::shaders {

// The per-instance matrix takes locations 4 to 7, one a column. The cofactor matrix carries the
// determinant's sign, which `handed` cancels: under scale (-1, 1, 1) an up normal turns down and
// is flipped back up. Normals leave here unnormalised.
const char* const kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  // The cofactor matrix is the inverse transpose up to a scale factor, so it turns normals
  // right under non-uniform scale and stays defined when a scale is zero.
  mat3 m = mat3(aModel);
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  float handed = dot(m[0], cross(m[1], m[2])) < 0.0 ? -1.0 : 1.0;
  vNormal = handed * (cofactor * aNormal);
  vWorld = world.xyz;
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * world;
}
)";

// A corner coordinate of 0.5 gives offset 1, where the puff has faded out, so with unit uRight and
// uUp its diameter is aCentreSize.w.
const char* const kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vOffset;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vec3 world = aCentreSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCentreSize.w;
  vOffset = aCorner * 2.0;
  vColor = aColor;
  vWorld = world;
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

namespace {

// Shared by both fragment shaders, after their #version line.
constexpr const char* kFog = R"(
uniform bool uAdditive;
uniform vec3 uCameraPos;
uniform bool uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
vec3 Fogged(vec3 rgb, vec3 world) {
  if (!uFog) return rgb;
  float clear = clamp((uFogRange.y - distance(world, uCameraPos)) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  // Added light fades out in fog rather than turning fog coloured.
  return uAdditive ? rgb * clear : mix(uFogColor, rgb, clear);
}
)";

// Needs kFog ahead of it for Fogged. gl_FrontFacing follows the winding DrawGroup sets, so
// mirrored copies and the backs of double-sided surfaces are lit correctly only while the two
// agree. uLightDir points away from the light, hence its negation; a zero normal is taken as up.
constexpr const char* kMeshFragmentBody = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform bool uUnlit;
uniform bool uOpaque;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
  // Texture rows run top to bottom while uv (0, 0) is the bottom left of the picture.
  vec4 base = vColor * uColor * texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
  vec3 rgb = base.rgb;
  if (!uUnlit) {
    float len = length(vNormal);
    vec3 n = len > 1e-6 ? vNormal / len : vec3(0.0, 1.0, 0.0);
    if (!gl_FrontFacing) n = -n;
    rgb *= uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0);
  }
  // An opaque surface covers what is behind it whatever alpha its colours carry.
  fragColor = vec4(Fogged(rgb, vWorld), uOpaque ? 1.0 : base.a);
}
)";

// The fade is a smooth step from rim to centre: halfway out, edge is 0.5 and alpha is multiplied
// by 0.25 * 2 = 0.5.
constexpr const char* kParticleFragmentBody = R"(
in vec2 vOffset;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
void main() {
  // A soft round puff drawn in the shader: no sprite texture to ship.
  float edge = clamp(1.0 - length(vOffset), 0.0, 1.0);
  vec4 c = vColor;
  c.a *= edge * edge * (3.0 - 2.0 * edge);
  if (c.a <= 0.004) discard;
  fragColor = vec4(Fogged(c.rgb, vWorld), c.a);
}
)";

}  // namespace

// The static string owns the text, so the returned pointer stays valid. The version line goes in
// first because GLSL allows no code before it.
const char* MeshFragment() {
  static const std::string source = std::string("#version 330 core\n") + kFog + kMeshFragmentBody;
  return source.c_str();
}

const char* ParticleFragment() {
  static const std::string source = std::string("#version 330 core\n") + kFog + kParticleFragmentBody;
  return source.c_str();
}

}  // namespace engine::shaders
