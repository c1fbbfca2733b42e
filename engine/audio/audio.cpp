/*
 * Tracks which sounds are playing and passes them on to a device backend when one is set. An
 * AudioSource turns its fields into SoundParams and calls the system it gets from the services;
 * the system notes the start in its history, keeps its own voice list and forwards to the backend.
 * Volume, listener and voice parameters are stored with or without a backend, so one attached
 * later can be brought up to date. Two vectors, voices_ and backendVoices_, share their indices
 * and must change together.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {

ENGINE_REGISTER(AudioSource, c) {
  c.Op("Play", &AudioSource::Play);
  c.Op("Stop", &AudioSource::Stop);
  c.Op("IsPlaying", &AudioSource::IsPlaying);
}

// ------------------------------------------------------------------ AudioSystem

void AudioSystem::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (backend_) backend_->SetGlobalVolume(volume_);
}

void AudioSystem::SetBackend(AudioBackend* backend) {
  // Setting the same backend again must not stop and restart its voices.
  if (backend_ == backend) return;
  // The ids in backendVoices_ mean something only to the backend that gave them out, so they are
  // zeroed while the old one is still set. With a null backend they stay 0 and the voices remain
  // listed.
  if (backend_)
    for (VoiceId& id : backendVoices_) backend_->StopVoice(std::exchange(id, 0));
  backend_ = backend;
  if (!backend_) return;
  backend_->SetGlobalVolume(volume_);
  backend_->SetListener(listener_.position, listener_.forward, listener_.up);
  // A voice that does not loop would start over from its beginning: better missed than late.
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].loop) backendVoices_[i] = backend_->StartVoice(voices_[i].clip, voices_[i].sound, true);
}

void AudioSystem::SetListener(Vec3 position, Vec3 forward, Vec3 up) {
  listener_ = {position, forward, up};
  if (backend_) backend_->SetListener(position, forward, up);
}

void AudioSystem::Remember(const std::string& clip, float volumeScale, float heard, double time) {
  // The sequence number comes from played_, which ClearHistory leaves alone, so numbers keep
  // rising across a clear. One entry is added per call, so dropping one is enough to hold the
  // limit.
  history_.push_back({clip, volumeScale, heard, time, ++played_});
  if (history_.size() > kHistory) history_.pop_front();
}

void AudioSystem::PlayOneShot(const AudioClip& clip, float emitterVolume, float volumeScale,
                              float pitch, Vec3 position, double time) {
  // The history gets the volume with the global factor, the backend the gain without it: emitter
  // 0.5, scale 0.5 and global 0.8 are recorded as 0.2 but sent as 0.25.
  Remember(clip.name, volumeScale, emitterVolume * volumeScale * volume_, time);
  if (!backend_) return;
  SoundParams sound;
  sound.gain = emitterVolume * volumeScale;
  sound.pitch = pitch;
  sound.position = position;
  // The caller keeps its clip; the backend may need it after this returns.
  backend_->PlayOneShot(std::make_shared<const AudioClip>(clip), sound);
}

void AudioSystem::PlayOneShot(const ClipRef& clip, const SoundParams& sound, float volumeScale,
                              double time) {
  if (!clip) return;
  Remember(clip->name, volumeScale, sound.gain * volumeScale * volume_, time);
  if (!backend_) return;
  SoundParams scaled = sound;
  scaled.gain *= volumeScale;
  backend_->PlayOneShot(clip, scaled);
}

VoiceId AudioSystem::StartVoice(const ClipRef& clip, const SoundParams& sound, bool loop,
                                double time) {
  if (!clip) return 0;
  Remember(clip->name, 1, sound.gain * volume_, time);
  // Owners hold the system's own id, not the backend's, so it stays valid when the backend is
  // replaced.
  const VoiceId id = nextVoice_++;
  voices_.push_back({id, clip, sound, loop});
  backendVoices_.push_back(backend_ ? backend_->StartVoice(clip, sound, loop) : 0);
  return id;
}

// The pointer goes into voices_, so the next StartVoice or StopVoice can invalidate it; use it at
// once.
const ActiveVoice* AudioSystem::FindVoice(VoiceId voice) const {
  for (const ActiveVoice& v : voices_)
    if (v.id == voice) return &v;
  return nullptr;
}

void AudioSystem::UpdateVoice(VoiceId voice, const SoundParams& sound) {
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    if (voices_[i].id != voice) continue;
    // Stored even when no backend voice exists, because SetBackend starts loops from these
    // parameters.
    voices_[i].sound = sound;
    if (backend_ && backendVoices_[i]) backend_->UpdateVoice(backendVoices_[i], sound);
    return;
  }
}

void AudioSystem::StopVoice(VoiceId voice) {
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    if (voices_[i].id != voice) continue;
    if (backend_ && backendVoices_[i]) backend_->StopVoice(backendVoices_[i]);
    voices_.erase(voices_.begin() + std::ptrdiff_t(i));
    // Erased at the same index as in voices_; otherwise every later voice would be paired with
    // another one's backend id.
    backendVoices_.erase(backendVoices_.begin() + std::ptrdiff_t(i));
    return;
  }
}

// ------------------------------------------------------------------ AudioSource

SoundParams AudioSource::Params() const {
  SoundParams sound;
  sound.gain = volume;
  sound.pitch = pitch;
  sound.position = GetTransform().Position();
  sound.spatial = spatial;
  sound.minDistance = minDistance;
  sound.maxDistance = maxDistance;
  return sound;
}

// Leaves voice_ untouched, so a later Stop does not cut the one-shot off.
void AudioSource::PlayOneShot(const ClipRef& oneShot, float volumeScale) {
  if (!oneShot) {
    log::Error("audio: PlayOneShot on " + Object().Name() + " without a clip");
    return;
  }
  AudioSystem* audio = GetServices().audio;
  if (!audio) return;
  audio->PlayOneShot(oneShot, Params(), volumeScale, GetTime().time);
}

void AudioSource::Play() {
  // Comes first because voice_ is about to be overwritten and a voice still running would lose its
  // owner. It also means that Play with a null clip silences the emitter.
  Stop();
  if (!clip) return;
  AudioSystem* audio = GetServices().audio;
  if (!audio) return;
  voice_ = audio->StartVoice(clip, Params(), loop, GetTime().time);
  // Setting loop while the voice plays takes effect at the next Play. For the end time, a clip of
  // 2 seconds at pitch 2 lasts 1 second.
  looping_ = loop;
  // Sound runs on the wall clock, like unscaled time; a pitch near zero would never end.
  endsAt_ = GetTime().unscaledTime + clip->Length() / std::max(pitch, 0.01f);
}

void AudioSource::Stop() {
  if (voice_ == 0) return;
  if (AudioSystem* audio = GetServices().audio) audio->StopVoice(voice_);
  voice_ = 0;
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::LateUpdate() {
  if (voice_ == 0) return;
  // The system keeps a finished voice listed until told to stop it, so this removes it and turns
  // IsPlaying false.
  if (!looping_ && GetTime().unscaledTime >= endsAt_) {
    Stop();
    return;
  }
  if (AudioSystem* audio = GetServices().audio) audio->UpdateVoice(voice_, Params());
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
