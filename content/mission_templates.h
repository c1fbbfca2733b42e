// The ten missions of the city: the controller's mission_environment ("Mission 0" ...
// "Mission 9") and their offer texts in Mission_description_string, placed in the city of the
// plan, and the AI cars' routes in WaypointCircuit.
#pragma once

namespace engine {
class GameObject;
}
namespace game {
class canvas_handler;
}

namespace content {
namespace city {
struct CityPlan;
}

// Fills the controller's mission lists and routes. Call while the scene loads, after the city
// is built under `world`; the templates live on the world's template shelf.
void AddMissionTemplates(game::canvas_handler& h, engine::GameObject& world,
                         const city::CityPlan& plan);

}  // namespace content
