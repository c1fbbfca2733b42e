// canvas_handler: mission offers, acceptance, results, free ride and the minimap switch.
// Arrives with the missions; the operations exist so the screens can call them.
#include "game/canvas_handler.h"

namespace game {

void canvas_handler::RandomMission() {}
void canvas_handler::Again() {}
void canvas_handler::CloseMAssignPanel() {}
void canvas_handler::GO() {}
void canvas_handler::Abort() {}
void canvas_handler::Mission_Completed_Fn(int) {}
void canvas_handler::Mission_Failed_Fn() {}
void canvas_handler::Continue() {}
void canvas_handler::SetFreeRideMode() {}
void canvas_handler::ShowMiniMap() {}
void canvas_handler::HideMiniMap() {}

}  // namespace game
