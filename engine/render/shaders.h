// GLSL 330 sources of the 3D renderer. Lighting and fog are computed in world space; only
// uViewProj knows about GL's clip space.
#pragma once

namespace engine::shaders {

extern const char* const kMeshVertex;
extern const char* const kParticleVertex;
// Assembled once from pieces shared between them (the fog).
const char* MeshFragment();
const char* ParticleFragment();

}  // namespace engine::shaders
