// audio_system.cpp: voices timed in game time, played through OpenAL when a device is open.
#include "runtime/audio/audio.h"

#include "runtime/audio/audio_device.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"

#include "runtime/audio/al_calls.h"
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

namespace morkel {
namespace {

// At most one AudioSystem in the process holds the device: both open methods refuse while this is
// set, and CloseDevice clears it. The systems that do not hold it keep timing their voices without
// sound.
AudioSystem* deviceOwner = nullptr;  // the system holding this process's audio device
// Counts up on every successful open and is never reused, so a buffer id kept by a clip can be
// matched to the device it was made on. After a close and reopen the generation goes from 1 to 2,
// and a clip still marked 1 is uploaded again.
uint64_t lastDeviceGeneration = 0;
constexpr size_t kMaxHeardVoices = 64;

// OpenAL's frame is right-handed; ours is left-handed: the z axis flips.
void ToAl(Vec3 v, ALfloat out[3]) {
  // Serves positions and directions alike: (1, 2, 3) becomes (1, 2, -3), and a forward of (0, 0,
  // 1) becomes (0, 0, -1).
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

}  // namespace

// Zero means that no device is open; real generations start at 1 because the counter is raised
// before it is stored.
uint64_t OpenAudioDeviceGeneration() { return deviceOwner ? lastDeviceGeneration : 0; }

AudioSystem::AudioSystem(Runtime& runtime) : runtime_(runtime) {
  // The hook captures `this`, so the destructor has to remove it before anything else is torn
  // down.
  hook_ = runtime_.AddPhaseHook(FramePhase::EndOfFrame, [this] { Update(); });
}

AudioSystem::~AudioSystem() {
  runtime_.RemovePhaseHook(hook_);
  CloseDevice();
}

AudioSystem& AudioSystem::Get() { return Runtime::Current().Service<AudioSystem>(); }

bool AudioSystem::OpenDevice(const char* deviceName) {
  // An open device is kept whatever its kind, and `deviceName` is then ignored.
  if (device_) return true;
  if (deviceOwner) {
    LogError("audio: another runtime holds this process's audio device; this one stays silent");
    return false;
  }
  if (!al::Installed()) {
    LogWarning("audio: no audio device opens; sounds are silent");
    return false;
  }
  ALCdevice* device = al::Get().alcOpenDevice(deviceName);
  if (!device) {
    LogWarning("audio: no audio device opens; sounds are silent");
    return false;
  }
  ALCcontext* context = al::Get().alcCreateContext(device, nullptr);
  // Members are set only after the context is current, so a failure here leaves the system closed
  // and a later call can try again. The context has to be destroyed before its device is closed.
  if (!context || !al::Get().alcMakeContextCurrent(context)) {
    if (context) al::Get().alcDestroyContext(context);
    al::Get().alcCloseDevice(device);
    LogWarning("audio: the audio device gives no context; sounds are silent");
    return false;
  }
  device_ = device;
  context_ = context;
  loopback_ = false;
  deviceOwner = this;
  deviceGeneration_ = ++lastDeviceGeneration;
  // Gain falls as reference / distance at OpenAL's default rolloff of 1: with a reference of 1, a
  // source 4 units away plays at 0.25. Past the maximum distance the gain stops falling rather
  // than reaching zero.
  al::Get().alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  const ALCchar* name = al::Get().alcGetString(device, ALC_DEVICE_SPECIFIER);
  LogInfo(std::string("audio: playing on '") + (name ? name : "?") + "'");
  return true;
}

bool AudioSystem::OpenLoopback(int sampleRate) {
  // True only if the open device is already a loopback one; its sample rate stays as it was.
  if (device_) return loopback_;
  if (deviceOwner) {
    LogError("audio: another runtime holds this process's audio device");
    return false;
  }
  if (!al::Installed()) {
    LogError("audio: loopback rendering is not supported");
    return false;
  }
  if (!al::Get().alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    LogError("audio: loopback rendering is not supported");
    return false;
  }
  // Extension functions are looked up by name at run time, and the lookup may give null.
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(al::Get().alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  ALCdevice* device = open ? open(nullptr) : nullptr;
  if (!device) {
    LogError("audio: cannot open a loopback device");
    return false;
  }
  // Key and value pairs ended by 0. RenderLoopback depends on this stereo, 16-bit layout when it
  // sizes its output.
  ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                         ALC_FREQUENCY, sampleRate, 0};
  ALCcontext* context = al::Get().alcCreateContext(device, attributes);
  if (!context || !al::Get().alcMakeContextCurrent(context)) {
    if (context) al::Get().alcDestroyContext(context);
    al::Get().alcCloseDevice(device);
    LogError("audio: the loopback device gives no context");
    return false;
  }
  device_ = device;
  context_ = context;
  loopback_ = true;
  deviceOwner = this;
  deviceGeneration_ = ++lastDeviceGeneration;
  al::Get().alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  return true;
}

bool AudioSystem::RenderLoopback(int frames, std::vector<int16_t>& out) {
  if (!device_ || !loopback_ || frames <= 0) return false;
  auto device = static_cast<ALCdevice*>(device_);
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(al::Get().alcGetProcAddress(device, "alcRenderSamplesSOFT"));
  if (!render) return false;
  // Two samples per frame, left and right: 480 frames need 960 values. The buffer must have its
  // full size before the call, since the renderer writes straight into it.
  out.assign(static_cast<size_t>(frames) * 2, 0);
  render(device, out.data(), frames);
  return true;
}

void AudioSystem::CloseDevice() {
  if (!device_) return;
  // Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached to
  // a source. The voices stay in the list and go on being timed in silence.
  for (Voice& voice : voices_) Release(voice);
  for (const auto& weak : uploaded_)
    if (auto clip = weak.lock(); clip && clip->bufferDevice_ == deviceGeneration_) {
      ALuint buffer = clip->buffer_;
      al::Get().alDeleteBuffers(1, &buffer);
      clip->buffer_ = 0;
      clip->bufferDevice_ = 0;
    }
  uploaded_.clear();
  // A context must not be current when it is destroyed.
  al::Get().alcMakeContextCurrent(nullptr);
  al::Get().alcDestroyContext(static_cast<ALCcontext*>(context_));
  al::Get().alcCloseDevice(static_cast<ALCdevice*>(device_));
  device_ = context_ = nullptr;
  if (deviceOwner == this) deviceOwner = nullptr;
  deviceGeneration_ = 0;
}

double AudioSystem::Now() const { return runtime_.GetClock().time; }

// Uploads a clip on its first use on this device and returns the kept buffer after that; 0 means
// the upload failed. A device must be open.
uint32_t AudioSystem::BufferOf(const std::shared_ptr<AudioClip>& shared) {
  const AudioClip& clip = *shared;
  if (clip.bufferDevice_ == deviceGeneration_ && clip.buffer_) return clip.buffer_;
  ALuint buffer = 0;
  al::Get().alGenBuffers(1, &buffer);
  // OpenAL does not place stereo buffers in space by default, so a spatial voice needs a mono clip
  // to be heard from its position.
  ALenum format = clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  al::Get().alBufferData(buffer, format, clip.Samples().data(), static_cast<ALsizei>(clip.Samples().size() * sizeof(int16_t)),
               clip.SampleRate());
  if (al::Get().alGetError() != AL_NO_ERROR) {
    al::Get().alDeleteBuffers(1, &buffer);
    return 0;
  }
  clip.buffer_ = buffer;
  clip.bufferDevice_ = deviceGeneration_;
  // Held weakly: a clip freed earlier deletes its own buffer; the rest go when the device closes.
  std::erase_if(uploaded_, [](const auto& weak) { return weak.expired(); });
  uploaded_.push_back(shared);
  return buffer;
}

// The pointer is into voices_, so use it before voices are added or erased.
AudioSystem::Voice* AudioSystem::FindVoice(VoiceId id) {
  for (Voice& voice : voices_)
    if (voice.id == id) return &voice;
  return nullptr;
}

void AudioSystem::Advance(Voice& voice) {
  double now = Now();
  // If the clock steps back, the playhead holds still instead of rewinding.
  voice.playhead += std::max(0.0, now - voice.lastTime) * voice.params.pitch;
  voice.lastTime = now;
  double length = voice.clip->Length();
  if (voice.params.loop && length > 0) voice.playhead = std::fmod(voice.playhead, length);
}

bool AudioSystem::Finished(const Voice& voice) const {
  return !voice.params.loop && voice.playhead >= voice.clip->Length();
}

void AudioSystem::Release(Voice& voice) {
  // Source ids mean something only while their device is open, so CloseDevice calls this before it
  // clears device_.
  if (voice.source && device_) {
    ALuint source = voice.source;
    al::Get().alSourceStop(source);
    al::Get().alDeleteSources(1, &source);
  }
  voice.source = 0;
}

void AudioSystem::ApplyParams(const Voice& voice) {
  if (!voice.source) return;
  ALuint source = voice.source;
  const VoiceParams& p = voice.params;
  al::Get().alSourcef(source, AL_GAIN, std::max(0.0f, p.volume) * masterVolume_);
  al::Get().alSourcef(source, AL_PITCH, p.pitch);
  al::Get().alSourcei(source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  // A non-spatial voice sits at the origin relative to the listener, so listener movement does not
  // change it.
  al::Get().alSourcei(source, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
  ALfloat position[3] = {0, 0, 0};
  if (p.spatial) ToAl(p.position, position);
  al::Get().alSourcefv(source, AL_POSITION, position);
  al::Get().alSourcef(source, AL_REFERENCE_DISTANCE, std::max(p.minDistance, 0.01f));
  // Keeps the maximum from falling below the minimum: minimum 5 with maximum 2 gives 5.
  al::Get().alSourcef(source, AL_MAX_DISTANCE, std::max(p.maxDistance, p.minDistance));
}

AudioSystem::VoiceId AudioSystem::StartVoice(const std::shared_ptr<AudioClip>& clip, const VoiceParams& params,
                                             uint64_t owner) {
  if (!clip || clip->Frames() == 0) return 0;
  Voice voice{nextVoice_++, owner, clip, params, 0, Now(), 0};
  // The lower bound keeps the playhead moving, so a one-second clip that does not loop ends after
  // 20 s at the latest.
  voice.params.pitch = Clamp(params.pitch, 0.05f, 4.0f);
  voices_.push_back(voice);
  Voice& added = voices_.back();
  // The new voice has no source yet and is not counted: with 63 heard it becomes the 64th, with 64
  // it gets no source. Such a voice stays silent for its whole life but still has an id and a
  // playhead.
  size_t heard = std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.source != 0; });
  if (device_ && heard < kMaxHeardVoices) {
    ALuint source = 0;
    // Clears any older error, so that the check below reports only on this voice's source and
    // buffer.
    al::Get().alGetError();
    al::Get().alGenSources(1, &source);
    ALuint buffer = BufferOf(clip);
    if (al::Get().alGetError() == AL_NO_ERROR && buffer) {
      added.source = source;
      al::Get().alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
      ApplyParams(added);
      al::Get().alSourcePlay(source);
    } else if (source) {
      al::Get().alDeleteSources(1, &source);
    }
  }
  return added.id;
}

void AudioSystem::StopVoice(VoiceId id) {
  if (Voice* voice = FindVoice(id)) {
    // The source is released first, since erasing the record would lose its id.
    Release(*voice);
    std::erase_if(voices_, [&](const Voice& v) { return v.id == id; });
  }
}

// Owner 0 covers the voices started by PlayClipAtPoint.
void AudioSystem::StopOwner(uint64_t owner) {
  for (Voice& voice : voices_)
    if (voice.owner == owner) Release(voice);
  std::erase_if(voices_, [&](const Voice& v) { return v.owner == owner; });
}

bool AudioSystem::VoicePlaying(VoiceId id) {
  Voice* voice = FindVoice(id);
  if (!voice) return false;
  Advance(*voice);
  return !Finished(*voice);
}

bool AudioSystem::OwnerPlaying(uint64_t owner) {
  for (Voice& voice : voices_)
    if (voice.owner == owner) {
      Advance(voice);
      if (!Finished(voice)) return true;
    }
  return false;
}

void AudioSystem::UpdateVoice(VoiceId id, const VoiceParams& params) {
  Voice* voice = FindVoice(id);
  if (!voice) return;
  // The whole parameter set is replaced, so callers must pass every value they want kept.
  Advance(*voice);  // the time so far ran at the old pitch
  voice->params = params;
  voice->params.pitch = Clamp(params.pitch, 0.05f, 4.0f);
  ApplyParams(*voice);
}

double AudioSystem::VoiceTime(VoiceId id) {
  Voice* voice = FindVoice(id);
  if (!voice) return 0;
  Advance(*voice);
  // Zero stands for an unknown or finished voice as well as for one just started.
  return Finished(*voice) ? 0 : voice->playhead;
}

void AudioSystem::PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume) {
  VoiceParams params;
  params.volume = volume;
  params.spatial = true;
  params.position = position;
  StartVoice(clip, params, 0);
}

int AudioSystem::PlayingCount() {
  int count = 0;
  for (Voice& voice : voices_) {
    Advance(voice);
    count += Finished(voice) ? 0 : 1;
  }
  return count;
}

void AudioSystem::Update() {
  for (Voice& voice : voices_) {
    Advance(voice);
    if (Finished(voice)) Release(voice);
  }
  // Runs before the device check, so voices also end on a system without sound.
  std::erase_if(voices_, [&](const Voice& v) { return Finished(v); });
  if (!device_) return;
  AudioListener* listener = listeners_.empty() ? nullptr : listeners_.front();
  ALfloat position[3] = {0, 0, 0};
  // Forward, then up, in OpenAL's frame; used at the origin when there is no listener.
  ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
  if (listener) {
    const Transform& transform = listener->GetTransform();
    ToAl(transform.Position(), position);
    ToAl(transform.Forward(), orientation);
    ToAl(transform.Up(), orientation + 3);
  }
  al::Get().alListenerfv(AL_POSITION, position);
  al::Get().alListenerfv(AL_ORIENTATION, orientation);
}

}  // namespace morkel
