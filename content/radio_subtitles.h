// RadioSubtitles: the words of the mission radio calls as a line on screen while a call plays,
// for players who cannot hear it. It reads the one-shots the audio system has started (the
// controller plays the calls through its own emitter), so the calls need no hook of their own.
// The pause screen's SUBTITLES button turns the line off and on; stored as "Subtitles" (int,
// default 1: on).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/widgets.h"

namespace game {
class canvas_handler;
}

namespace content {

class UiBuilder;

class RadioSubtitles : public engine::Component {
  ENGINE_COMPONENT(RadioSubtitles)
 public:
  struct Line {
    std::string clip;   // the clip's name, as the audio system reports it
    std::string words;  // what is said
    float seconds = 0;  // how long the line stays up
  };
  std::vector<Line> lines;
  engine::ObjectRef line;                       // shown while a call plays
  engine::Ref<engine::ui::Text> text;           // on it: the words
  engine::Ref<engine::ui::Text> toggleCaption;  // "SUBTITLES: ON" / "SUBTITLES: OFF"

  void ToggleSubtitles();
  bool SubtitlesOn() const;

  // Every component exists; the settings store is readable.
  void Start() override;
  // Every frame, paused too: a call started since the last frame puts its line up.
  void Update() override;

 private:
  void ShowToggle();
  std::uint64_t seen_ = 0;  // the audio system's count of one-shots at the last look
  double hideAt_ = 0;       // game time
};

// The subtitle line above the mission offer and its button on the pause screen; the words of
// the controller's four radio clips (tools/make_sounds.sh speaks the same ones).
RadioSubtitles& BuildRadioSubtitles(UiBuilder& ui, engine::GameObject& canvasRoot,
                                    engine::GameObject& pauseScreen, const game::canvas_handler& h);

}  // namespace content
