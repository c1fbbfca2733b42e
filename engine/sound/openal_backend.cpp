#include "engine/sound/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"

namespace engine {

namespace {

// Rates OpenAL Soft resamples cleanly; beyond them a slider gone wild is still a sound.
constexpr float kMinPitch = 1.0f / 64;
constexpr float kMaxPitch = 16;
// One-shots may be asked for above 1 (a loud hit); the device's own ceiling is 1.
constexpr float kMaxSourceGain = 4;
constexpr int kMaxSources = 0xFFFF;  // the slot index lives in the low 16 bits of a VoiceId

// Engine: X right, Y up, Z forward (left-handed). OpenAL: X right, Y up, -Z forward
// (right-handed). Mirroring Z maps one onto the other for points and directions alike.
Vec3 ToAl(Vec3 v) { return {v.x, v.y, -v.z}; }

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Slot {
  ALuint source = 0;
  std::uint32_t generation = 0;  // counts the sounds this source has been given
  bool busy = false;             // holds a clip: playing, or played out and not yet swept
  bool voice = false;            // a voice's own: never taken over by a one-shot
  std::uint64_t startedAt = 0;   // start order, to find the oldest one-shot
  ClipRef clip;                  // keeps the clip, and so its buffer, while the source has it
};

struct CachedBuffer {
  std::weak_ptr<const AudioClip> clip;
  ALuint buffer = 0;
};

}  // namespace

struct OpenAlBackend::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;  // loopback devices only
  std::string name;
  std::vector<Slot> slots;
  std::unordered_map<const AudioClip*, CachedBuffer> buffers;
  std::uint64_t started = 0;
  bool saidFull = false;

  ~Impl() {
    if (context) {
      MakeCurrent();
      for (Slot& slot : slots) {
        alSourceStop(slot.source);
        alSourcei(slot.source, AL_BUFFER, 0);
        alDeleteSources(1, &slot.source);
      }
      for (auto& [clip, cached] : buffers) alDeleteBuffers(1, &cached.buffer);
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }

  // Several backends may live in one process (tests); each call runs on its own context.
  void MakeCurrent() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }

  bool Init(int sourceCount) {
    if (!alcMakeContextCurrent(context)) return false;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    sourceCount = std::clamp(sourceCount, 1, kMaxSources);
    for (int i = 0; i < sourceCount; ++i) {
      ALuint source = 0;
      alGetError();
      alGenSources(1, &source);
      if (alGetError() != AL_NO_ERROR) break;  // the device's limit
      alSourcef(source, AL_MAX_GAIN, kMaxSourceGain);
      Slot slot;
      slot.source = source;
      slots.push_back(std::move(slot));
    }
    const ALCchar* specifier = alcGetString(device, ALC_DEVICE_SPECIFIER);
    name = specifier ? specifier : "";
    return !slots.empty();
  }

  void Release(Slot& slot) {
    alSourceStop(slot.source);
    alSourcei(slot.source, AL_BUFFER, 0);
    slot.clip.reset();
    slot.busy = false;
    slot.voice = false;
  }

  bool Playing(const Slot& slot) const {
    ALint state = AL_STOPPED;
    alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
  }

  // Frees the sources that have played out, then the buffers of clips nobody holds any more
  // (a source still holding a buffer would make deleting it fail).
  void Sweep() {
    for (Slot& slot : slots)
      if (slot.busy && !Playing(slot)) Release(slot);
    for (auto it = buffers.begin(); it != buffers.end();) {
      if (it->second.clip.expired()) {
        alDeleteBuffers(1, &it->second.buffer);
        it = buffers.erase(it);
      } else {
        ++it;
      }
    }
  }

  Slot* Acquire() {
    Sweep();
    Slot* pick = nullptr;
    for (Slot& slot : slots)
      if (!slot.busy) {
        pick = &slot;
        break;
      }
    if (!pick)
      for (Slot& slot : slots)
        if (!slot.voice && (!pick || slot.startedAt < pick->startedAt)) pick = &slot;
    if (!pick) {
      if (!saidFull) log::Error("sound: all " + std::to_string(slots.size()) + " sources hold voices");
      saidFull = true;
      return nullptr;
    }
    if (pick->busy) Release(*pick);
    ++pick->generation;
    return pick;
  }

  ALuint BufferFor(const ClipRef& clip) {
    auto found = buffers.find(clip.get());
    if (found != buffers.end()) {
      if (!found->second.clip.expired()) return found->second.buffer;
      // A new clip where a freed one lived: the old buffer is unused (see Sweep).
      alDeleteBuffers(1, &found->second.buffer);
      buffers.erase(found);
    }
    if (clip->samples.empty()) return 0;
    if (clip->sampleRate <= 0) {
      log::Error("sound: clip " + clip->name + " has no sample rate");
      return 0;
    }
    std::vector<std::int16_t> pcm(clip->samples.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) {
      const float s = clip->samples[i];
      pcm[i] = std::int16_t(std::lround((std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f) * 32767.0f));
    }
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(std::int16_t)),
                 clip->sampleRate);
    if (ALenum error = alGetError(); error != AL_NO_ERROR) {
      log::Error("sound: cannot upload clip " + clip->name + " (OpenAL error " + std::to_string(error) + ")");
      alDeleteBuffers(1, &buffer);
      return 0;
    }
    buffers[clip.get()] = {clip, buffer};
    return buffer;
  }

  void Apply(const Slot& slot, const SoundParams& sound) const {
    const ALuint s = slot.source;
    alSourcef(s, AL_GAIN, std::isfinite(sound.gain) ? std::clamp(sound.gain, 0.0f, kMaxSourceGain) : 0.0f);
    alSourcef(s, AL_PITCH, std::isfinite(sound.pitch) ? std::clamp(sound.pitch, kMinPitch, kMaxPitch) : 1.0f);
    if (sound.spatial && Finite(sound.position)) {
      const Vec3 p = ToAl(sound.position);
      const float near = std::isfinite(sound.minDistance) ? std::max(sound.minDistance, 0.01f) : 1.0f;
      const float far = std::isfinite(sound.maxDistance) ? std::max(sound.maxDistance, near) : 500.0f;
      alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
      alSource3f(s, AL_POSITION, p.x, p.y, p.z);
      alSourcef(s, AL_REFERENCE_DISTANCE, near);
      alSourcef(s, AL_MAX_DISTANCE, far);
      alSourcef(s, AL_ROLLOFF_FACTOR, 1);
    } else {
      // At the listener, wherever it goes: no panning and no fall-off.
      alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(s, AL_POSITION, 0, 0, 0);
      alSourcef(s, AL_ROLLOFF_FACTOR, 0);
    }
  }

  Slot* Start(const ClipRef& clip, const SoundParams& sound, bool loop, bool voice) {
    if (!clip) return nullptr;
    MakeCurrent();
    // Acquire first: its sweep may free the buffer a stale cache entry still names.
    Slot* slot = Acquire();
    if (!slot) return nullptr;
    const ALuint buffer = BufferFor(clip);
    if (buffer == 0) return nullptr;
    alSourcei(slot->source, AL_BUFFER, ALint(buffer));
    alSourcei(slot->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    Apply(*slot, sound);
    alSourcePlay(slot->source);
    slot->clip = clip;
    slot->busy = true;
    slot->voice = voice;
    slot->startedAt = ++started;
    return slot;
  }

  VoiceId IdOf(const Slot& slot) const {
    return VoiceId(slot.generation) << 16 | VoiceId(&slot - slots.data());
  }

  // The slot still playing the voice, or null once it has ended or been stopped.
  Slot* Find(VoiceId voice) {
    const std::size_t index = voice & 0xFFFF;
    if (voice == 0 || index >= slots.size()) return nullptr;
    Slot& slot = slots[index];
    if (!slot.busy || !slot.voice || slot.generation != std::uint32_t(voice >> 16)) return nullptr;
    return &slot;
  }
};

OpenAlBackend::OpenAlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenAlBackend::~OpenAlBackend() = default;

std::unique_ptr<OpenAlBackend> OpenAlBackend::Create(int sources) {
  if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && std::strcmp(driver, "dummy") == 0) {
    log::Info("sound: SDL_AUDIODRIVER=dummy, so no sound device; the game plays silently");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->device = alcOpenDevice(nullptr);
  if (impl->device) impl->context = alcCreateContext(impl->device, nullptr);
  if (!impl->context || !impl->Init(sources)) {
    log::Info("sound: no sound device could be opened; the game plays silently");
    return nullptr;
  }
  log::Info("sound: playing on " + impl->name);
  return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::CreateLoopback(int sampleRate, int sources) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    log::Info("sound: this OpenAL has no loopback devices");
    return nullptr;
  }
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !render) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->render = render;
  impl->device = open(nullptr);
  // Plain stereo panning: what a test measures must not depend on a head model.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT, ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
  if (impl->device) impl->context = alcCreateContext(impl->device, attributes);
  if (!impl->context || !impl->Init(sources)) {
    log::Info("sound: cannot make an OpenAL loopback device");
    return nullptr;
  }
  return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

void OpenAlBackend::PlayOneShot(const ClipRef& clip, const SoundParams& sound) {
  impl_->Start(clip, sound, false, false);
}

VoiceId OpenAlBackend::StartVoice(const ClipRef& clip, const SoundParams& sound, bool loop) {
  Slot* slot = impl_->Start(clip, sound, loop, true);
  return slot ? impl_->IdOf(*slot) : 0;
}

void OpenAlBackend::UpdateVoice(VoiceId voice, const SoundParams& sound) {
  impl_->MakeCurrent();
  if (Slot* slot = impl_->Find(voice)) impl_->Apply(*slot, sound);
}

void OpenAlBackend::StopVoice(VoiceId voice) {
  impl_->MakeCurrent();
  if (Slot* slot = impl_->Find(voice)) impl_->Release(*slot);
}

void OpenAlBackend::SetGlobalVolume(float volume) {
  impl_->MakeCurrent();
  alListenerf(AL_GAIN, std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f);
}

void OpenAlBackend::SetListener(Vec3 position, Vec3 forward, Vec3 up) {
  impl_->MakeCurrent();
  if (Finite(position)) {
    const Vec3 p = ToAl(position);
    alListener3f(AL_POSITION, p.x, p.y, p.z);
  }
  const Vec3 f = ToAl(SafeNormalize(forward));
  const Vec3 u = ToAl(SafeNormalize(up));
  if (f == Vec3Zero() || u == Vec3Zero() || !Finite(f) || !Finite(u)) return;  // keep the last good one
  const ALfloat orientation[] = {f.x, f.y, f.z, u.x, u.y, u.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

void OpenAlBackend::Render(float* stereo, int frames) {
  assert(impl_->render && "Render is for loopback devices (CreateLoopback)");
  if (!impl_->render || frames <= 0) return;
  impl_->MakeCurrent();
  impl_->render(impl_->device, stereo, frames);
}

bool OpenAlBackend::VoicePlaying(VoiceId voice) const {
  impl_->MakeCurrent();
  const Slot* slot = impl_->Find(voice);
  return slot && impl_->Playing(*slot);
}

int OpenAlBackend::BusySources() const {
  impl_->MakeCurrent();
  return int(std::count_if(impl_->slots.begin(), impl_->slots.end(),
                           [&](const Slot& s) { return s.busy && impl_->Playing(s); }));
}

std::size_t OpenAlBackend::CachedClips() const {
  impl_->MakeCurrent();
  impl_->Sweep();
  return impl_->buffers.size();
}

const std::string& OpenAlBackend::DeviceName() const { return impl_->name; }

}  // namespace engine
