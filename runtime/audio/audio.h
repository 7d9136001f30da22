// audio.h: sound: clips (loaded from WAV or generated), sources on objects, the listener, and the
// runtime's audio system, which plays through OpenAL when a device is open and is silent otherwise.
//
// Playback is timed in game time whether or not anything is heard: a sound plays for its clip's
// length divided by its pitch, so IsPlaying() answers the same with and without a device, and on
// every machine. Positions are world positions; 3-D sounds fade with distance from the listener.
//
// Content:
//   {"type": "AudioSource", "clip": "shot" (a generated clip) or "sounds/door.wav", "volume": 1,
//    "pitch": 1, "loop": false, "playOnAwake": false, "spatialBlend": 0 (2-D) .. 1 (3-D),
//    "minDistance": 1, "maxDistance": 500, "mute": false}
//   {"type": "AudioListener"}
#pragma once

#include "runtime/core/component.h"
#include "runtime/core/runtime.h"
#include "runtime/math/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morkel {

class AudioClip {
 public:
  // Interleaved 16-bit samples; false sizes are programmer errors (asserted).
  AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // Reads a PCM (8, 16, 24 bit) or float (32 bit) WAV file, mono or stereo; a relative path is looked
  // up in the current runtime's content folder first. nullptr (logged) when unreadable.
  static std::shared_ptr<AudioClip> LoadWav(const std::string& path);
  // Parses WAV bytes; nullptr (logged with `name`) when they are not a WAV file we read.
  static std::shared_ptr<AudioClip> FromWavBytes(const std::string& name, const std::vector<uint8_t>& bytes);
  // A generated clip name (see GenerateClip) or a WAV path; the same name gives the same clip while held.
  static std::shared_ptr<AudioClip> Find(const std::string& nameOrPath);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  size_t Frames() const { return samples_.size() / channels_; }
  double Length() const { return static_cast<double>(Frames()) / sampleRate_; }  // seconds
  const std::vector<int16_t>& Samples() const { return samples_; }

 private:
  friend class AudioSystem;
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<int16_t> samples_;
  mutable uint32_t buffer_ = 0;         // OpenAL buffer, made on first play with a device
  mutable uint64_t bufferDevice_ = 0;   // the device generation it belongs to
};

// The game's short effects, generated: "shot", "step", "pickup", "hit", "engine" (a seamless loop),
// "explosion", "click". `variation` changes the noise and pitch a little (0 is the plain one);
// deterministic. nullptr (logged) for an unknown kind.
std::shared_ptr<AudioClip> GenerateClip(const std::string& kind, uint32_t variation = 0);
const std::vector<std::string>& GeneratedClipNames();

class AudioListener;
class AudioSource;

class AudioSystem : public Facility {
 public:
  explicit AudioSystem(Runtime& runtime);
  ~AudioSystem() override;
  static AudioSystem& Get();  // the current runtime's

  // Opens an OpenAL device (the default one for nullptr). False (logged) when none opens: silent.
  // One device at a time in a process.
  bool OpenDevice(const char* deviceName = nullptr);
  // Opens a loopback device that renders only when asked (tests); false (logged) when unsupported.
  bool OpenLoopback(int sampleRate = 22050);
  // Renders `frames` stereo frames from the loopback device into `out`; false without one.
  bool RenderLoopback(int frames, std::vector<int16_t>& out);
  void CloseDevice();
  bool HasDevice() const { return device_ != nullptr; }

  float MasterVolume() const { return masterVolume_; }
  void SetMasterVolume(float volume) { masterVolume_ = Clamp01(volume); }

  // Plays `clip` once at a world point (a 3-D sound with no source object).
  void PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume = 1);
  // Sounds playing now (every voice, heard or not).
  int PlayingCount();

  // ---- used by AudioSource ----
  using VoiceId = uint64_t;
  struct VoiceParams {
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool spatial = false;
    float minDistance = 1;
    float maxDistance = 500;
    Vec3 position{0, 0, 0};
  };
  VoiceId StartVoice(const std::shared_ptr<AudioClip>& clip, const VoiceParams& params, uint64_t owner);
  void StopVoice(VoiceId id);
  void StopOwner(uint64_t owner);
  bool VoicePlaying(VoiceId id);
  bool OwnerPlaying(uint64_t owner);
  void UpdateVoice(VoiceId id, const VoiceParams& params);
  double VoiceTime(VoiceId id);  // seconds into the clip

  // Once a frame (EndOfFrame): ends finished voices, moves 3-D voices and the listener.
  void Update();

 private:
  struct Voice {
    VoiceId id;
    uint64_t owner;
    std::shared_ptr<AudioClip> clip;
    VoiceParams params;
    double playhead = 0;   // seconds into the clip
    double lastTime = 0;   // game time the playhead was last advanced to
    uint32_t source = 0;   // OpenAL source, 0 when silent
  };
  Voice* FindVoice(VoiceId id);
  void Advance(Voice& voice);  // brings the playhead to the current game time
  bool Finished(const Voice& voice) const;
  void Release(Voice& voice);
  void ApplyParams(const Voice& voice);
  uint32_t BufferOf(const std::shared_ptr<AudioClip>& clip);
  double Now() const;

  friend class AudioListener;

  Runtime& runtime_;
  Runtime::HookId hook_ = 0;
  std::vector<AudioListener*> listeners_;  // enabled, in the order they were enabled
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  bool loopback_ = false;
  uint64_t deviceGeneration_ = 0;
  std::vector<std::weak_ptr<const AudioClip>> uploaded_;
  std::vector<Voice> voices_;
  VoiceId nextVoice_ = 1;
  float masterVolume_ = 1;
};

// Hears the world from its object: position and orientation. The first enabled listener is used.
class AudioListener : public Component {
  MORKEL_COMPONENT(AudioListener, Component)

 public:
  static AudioListener* Active();
  void OnEnable() override;
  void OnDisable() override;
};

class AudioSource : public Component {
  MORKEL_COMPONENT(AudioSource, Component)

 public:
  // The clip named by the "clip" field, or one set in code; nullptr when none or unreadable.
  std::shared_ptr<AudioClip> Clip() const;
  void SetClip(std::shared_ptr<AudioClip> clip);
  void SetClipName(const std::string& nameOrPath);

  float Volume() const { return volume_; }
  void SetVolume(float volume);
  float Pitch() const { return pitch_; }
  void SetPitch(float pitch);  // clamped to [0.05, 4]
  bool Loop() const { return loop_; }
  void SetLoop(bool loop);
  bool PlayOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
  float SpatialBlend() const { return spatialBlend_; }  // below 0.5 plays 2-D, from 0.5 3-D
  void SetSpatialBlend(float blend) { spatialBlend_ = Clamp01(blend); }
  bool Mute() const { return mute_; }
  void SetMute(bool mute);

  // Plays the clip from the start (stopping the previous play of it); one-shots go on.
  void Play();
  // Stops the clip and every one-shot of this source.
  void Stop();
  // Plays `clip` (the source's own when null) once over whatever plays; overlapping plays are allowed.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip = nullptr, float volumeScale = 1);
  // True while the clip or a one-shot of this source plays (a looping clip until stopped).
  bool IsPlaying() const;
  double PlaybackTime() const;  // seconds into the clip; 0 when not playing

  void VisitFields(FieldVisitor& visitor) override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;  // keeps 3-D voices on the object

  // Plays a clip once at a point, on the current runtime.
  static void PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume = 1);

 private:
  AudioSystem::VoiceParams Params(float volumeScale = 1) const;
  AudioSystem* System(bool create) const;  // the runtime's audio system (made when `create`)
  void Refresh();

  std::string clipName_;
  float volume_ = 1;
  float pitch_ = 1;
  bool loop_ = false;
  bool playOnAwake_ = false;
  float spatialBlend_ = 0;
  float minDistance_ = 1;
  float maxDistance_ = 500;
  bool mute_ = false;
  std::shared_ptr<AudioClip> clip_;
  Transient<AudioSystem::VoiceId> voice_;
  Transient<std::vector<std::pair<AudioSystem::VoiceId, float>>> oneShots_;  // voice, volume scale
  mutable Transient<bool> reported_;
};

}  // namespace morkel
