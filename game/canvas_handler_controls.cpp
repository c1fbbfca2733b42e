// canvas_handler: the touch controls of the motorbike, look sensitivity, weapons and the health
// bar. Arrives with the vehicles and missions; the operations exist so the screens can call them.
#include "game/canvas_handler.h"

namespace game {

void canvas_handler::Accelration(float) {}
void canvas_handler::Brake(float) {}
void canvas_handler::Nitro(bool) {}
void canvas_handler::Steering(float) {}
void canvas_handler::HandBrake(bool) {}
void canvas_handler::reset_all_inputs_Of_Bike() {}
void canvas_handler::SensitivityStatus() {}
void canvas_handler::ShootBullet() {}
void canvas_handler::ShotMissile() {}
void canvas_handler::HealthDamageFnc(float, bool) {}
void canvas_handler::ResetHealthBar(bool) {}

}  // namespace game
