// The scene's contracts that the code takes on trust: children addressed by index, list
// lengths, templates' layouts and operations named in button bindings. Each check answers one
// line per broken contract, naming it ("HealthBar child 3 has no FillImage"), and changes
// nothing, so a moved child or a renamed operation is found at assembly or in a test rather
// than in a ride.
#pragma once

#include <string>
#include <vector>

namespace engine {
class Scene;
}
namespace game {
class canvas_handler;
}

namespace content {

// The cheap contracts, fit for every start: the controller's HUD and screen children, the
// star rows, the mission lists' lengths and every button binding of the scene.
std::vector<std::string> CheckSceneContracts(const engine::Scene& scene);

// Builds every mission template into a scratch scene that never wakes and checks the layout
// its kind needs. Costs a mission's worth of building each: for tests, not for a start.
std::vector<std::string> CheckMissionTemplates(const game::canvas_handler& handler);

// Logs each broken cheap contract as an error ("contracts: ..."); run by the assembly.
void ReportSceneContracts(const engine::Scene& scene);

}  // namespace content
