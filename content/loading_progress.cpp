/*
 * Accumulates frame times into a bar fill, restarting whenever the component is enabled.
 */
#include "content/loading_progress.h"

#include "engine/scene/time.h"

namespace content {

ENGINE_REGISTER(LoadingProgress, c) {}

void LoadingProgress::OnEnable() {
  elapsed_ = 0;
  if (bar) bar->SetFill(0);
}

void LoadingProgress::Update() {
  elapsed_ += GetTime().deltaTime;
  // At 1.45 s the fill is 0.5.
  if (bar) bar->SetFill(elapsed_ / kSeconds);
}

}  // namespace content
