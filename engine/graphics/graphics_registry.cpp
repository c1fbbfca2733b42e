// Operations of the graphics components callable by name (animation events, the automation
// channel). Settings-only components register none.
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/graphics/render_settings.h"

namespace engine {

ENGINE_REGISTER(MeshRenderer, c) { c.Op("IsVisible", &MeshRenderer::IsVisible); }
ENGINE_REGISTER(Camera, c) {}
ENGINE_REGISTER(Light, c) {}
ENGINE_REGISTER(RenderSettings, c) {}
ENGINE_REGISTER(ParticleSystem, c) {
  using P = ParticleSystem;
  c.Op("Play", static_cast<void (P::*)()>(&P::Play));
  c.Op("Stop", static_cast<void (P::*)()>(&P::Stop));
  c.Op("Clear", &P::Clear);
  c.Op("Emit", &P::Emit);
  c.Op("IsPlaying", &P::IsPlaying);
}

}  // namespace engine
