// canvas_handler: mission offers, acceptance, results, free ride and the minimap switch.
// Arrives with the missions; the operations exist so the screens can call them.
#include <string>

#include "engine/core/log.h"
#include "game/canvas_handler.h"

namespace game {

void canvas_handler::RandomMission() {}
void canvas_handler::Again() {}
void canvas_handler::CloseMAssignPanel() {}
void canvas_handler::GO() {}
void canvas_handler::Abort() {}
// The result screens arrive with the missions; until then the outcome is only reported.
void canvas_handler::Mission_Completed_Fn(int stars) {
  engine::log::Info("mission: completed with " + std::to_string(stars) + " stars");
}
void canvas_handler::Mission_Failed_Fn() { engine::log::Info("mission: failed"); }
void canvas_handler::Continue() {}
void canvas_handler::SetFreeRideMode() {}
void canvas_handler::ShowMiniMap() {}
void canvas_handler::HideMiniMap() {}

}  // namespace game
