// One automation request line, as a client sends it, on a small scene of a few buttons. Steps
// and quit are left out: the first only costs time, the second ends the session for the rest.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/automation/session.h"
#include "app/runner/runtime.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"

namespace {

void AssembleButtons(engine::Scene& scene) {
  engine::GameObject& canvas = scene.CreateObject("Canvas");
  for (const char* name : {"Play", "Quit", "Sign\\/Post"}) {
    engine::GameObject& button = scene.CreateObject(name, &canvas);
    button.AddComponent<engine::ui::Image>();
    button.AddComponent<engine::ui::Button>();
  }
}

struct Game {
  Game() {
    engine::log::SetStderrEnabled(false);
    app::RuntimeOptions options;
    options.dataDir = std::filesystem::temp_directory_path() / "citydrive-fuzz-automation";
    options.assemble = AssembleButtons;
    runtime = std::make_unique<app::Runtime>(std::move(options));
    session = std::make_unique<app::AutomationSession>(*runtime);
  }
  std::unique_ptr<app::Runtime> runtime;
  std::unique_ptr<app::AutomationSession> session;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Game game;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  // Looked for as text (an escape could spell them too), so the harness reads nothing itself.
  for (std::string_view word : {"step", "quit", "\\u"})
    if (line.find(word) != std::string_view::npos) return 0;
  const std::string answer = game.session->HandleLine(line);
  if (answer.empty() || answer.find('\n') != std::string::npos) __builtin_trap();
  return 0;
}
