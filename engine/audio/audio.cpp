#include "engine/audio/audio.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {

ENGINE_REGISTER(AudioSource, c) {
  c.Op("Play", &AudioSource::Play);
  c.Op("Stop", &AudioSource::Stop);
}

void AudioSystem::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (backend_) backend_->SetGlobalVolume(volume_);
}

void AudioSystem::PlayOneShot(const AudioClip& clip, float emitterVolume, float volumeScale,
                              float pitch, Vec3 position, double time) {
  const float heard = emitterVolume * volumeScale * volume_;
  history_.push_back({clip.name, volumeScale, heard, time, ++played_});
  if (history_.size() > kHistory) history_.pop_front();
  if (backend_) backend_->PlayOneShot(clip, heard, pitch, position);
}

void AudioSource::PlayOneShot(const ClipRef& oneShot, float volumeScale) {
  if (!oneShot) {
    log::Error("audio: PlayOneShot on " + Object().Name() + " without a clip");
    return;
  }
  AudioSystem* audio = GetServices().audio;
  if (!audio) return;
  audio->PlayOneShot(*oneShot, volume, volumeScale, pitch, GetTransform().Position(),
                     GetTime().time);
}

void AudioSource::Play() {
  if (!clip) return;
  playing_ = true;
  if (AudioSystem* audio = GetServices().audio)
    audio->PlayOneShot(*clip, volume, 1, pitch, GetTransform().Position(), GetTime().time);
}

void AudioSource::Stop() { playing_ = false; }

}  // namespace engine
