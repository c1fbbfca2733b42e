// canvas_handler: fuel ticks, the fuel-empty screen and its refill, the extra tank, speed and
// mileage. Arrives with the vehicles; the operations exist so the screens can call them.
#include "game/canvas_handler.h"

namespace game {

void canvas_handler::MileageCounter() {}
void canvas_handler::StartTimer() {}
void canvas_handler::Timer_Start() {}
void canvas_handler::LaterOff() {}
void canvas_handler::FuelFillStep() {}
void canvas_handler::fillfuelComplete() {}
void canvas_handler::OnClickFuelFill() {}
void canvas_handler::WatchVideoAdForFreeFuel() {}
void canvas_handler::RewardedFuel() {}

}  // namespace game
