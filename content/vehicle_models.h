// Low-poly looks of the player's vehicles and the on-foot character, built from boxes and
// cylinders: a body, a cabin and wheels for the cars, a frame, a tank and two wheels for the
// motorbikes. The colours match the garage pictures.
#pragma once

namespace engine {
class GameObject;
}

namespace content {

void AddVehicleModel(engine::GameObject& root, int vehicle, bool motorbike);
void AddCharacterModel(engine::GameObject& root);

}  // namespace content
