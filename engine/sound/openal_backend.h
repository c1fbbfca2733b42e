// The sound device: engine::AudioBackend on OpenAL Soft. One-shots and voices share a small
// pool of sources (a one-shot may take over the oldest one-shot when all are busy; a voice is
// never taken over). Clips are uploaded once and kept while anything holds the clip. The global
// volume is the listener's gain. Positions are converted from the engine's left-handed frame
// to OpenAL's right-handed one here, and nowhere else.
//
// Use from one thread (the frame loop's).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/audio/audio.h"

namespace engine {

class OpenAlBackend final : public AudioBackend {
 public:
  static constexpr int kDefaultSources = 32;

  // The default output device. Null, with one info line, when there is none (or
  // SDL_AUDIODRIVER=dummy asks for silence): the game then carries on without sound.
  static std::unique_ptr<OpenAlBackend> Create(int sources = kDefaultSources);
  // A device that mixes into memory on demand (Render), at sampleRate in stereo: for tests
  // and for recording what the game sounds like. Null when OpenAL cannot make one.
  static std::unique_ptr<OpenAlBackend> CreateLoopback(int sampleRate = 44100,
                                                       int sources = kDefaultSources);
  ~OpenAlBackend() override;
  OpenAlBackend(const OpenAlBackend&) = delete;
  OpenAlBackend& operator=(const OpenAlBackend&) = delete;

  void PlayOneShot(const ClipRef& clip, const SoundParams& sound) override;
  VoiceId StartVoice(const ClipRef& clip, const SoundParams& sound, bool loop) override;
  void UpdateVoice(VoiceId voice, const SoundParams& sound) override;
  void StopVoice(VoiceId voice) override;
  void SetGlobalVolume(float volume) override;
  void SetListener(Vec3 position, Vec3 forward, Vec3 up) override;

  // Loopback devices only: mixes the next `frames` frames into stereo (left, right, ...).
  void Render(float* stereo, int frames);

  // --- For tests and the statistics overlay. ---
  bool VoicePlaying(VoiceId voice) const;
  int BusySources() const;           // sources playing right now
  std::size_t CachedClips() const;   // clip buffers on the device
  const std::string& DeviceName() const;

 private:
  struct Impl;
  explicit OpenAlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
