// The player's vehicles, the on-foot character, the missile and the respawn points, as the scene
// controller finds them: its template fields and its list of respawn points. Placeholder shapes
// built from simple shapes (content/vehicle_models.h), in the city of content/city/.
#pragma once

namespace engine {
class GameObject;
}
namespace game {
class canvas_handler;
}

namespace content {

constexpr int kPlayerVehicles = 12;
// The layer of the player's vehicles and the on-foot character, named "Player": traffic cars
// tell a hit by the player from one by anything else by it.
constexpr int kPlayerLayer = 10;
// The layer of the vehicles' missiles, named "Missile": it does not collide with "Player".
constexpr int kMissileLayer = 13;
// Names both layers.
void NamePlayerLayer();
// Puts `object` and everything below it on `layer`.
void SetLayerBelow(engine::GameObject& object, int layer);
// The motorbikes among the vehicle numbers; every other one is a car (vehicle 0 is a car).
constexpr bool IsMotorbike(int vehicle) { return vehicle == 3 || vehicle == 7 || vehicle == 11; }

// Fills Player_to_creat (one template per vehicle number), PlayerTemplate, MissileTemplate and
// Respawn_Objects, and adds the motorbike gauges to BikeControls. Call inside the scene's load,
// after the HUD is built and with the "World" object present; the templates live as long as the
// scene.
void AddVehicleTemplates(game::canvas_handler& h);

}  // namespace content
