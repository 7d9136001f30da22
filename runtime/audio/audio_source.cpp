// audio_source.cpp: the audio source and listener components.
#include "runtime/audio/audio.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"

#include <algorithm>

namespace morkel {

// Turns the fields of a source into voices of the runtime's AudioSystem and keeps the live ones up
// to date. A source remembers one main voice and a list of one-shots with their volume scales; all
// are started under its InstanceId(), which lets Stop and IsPlaying address them together. Setters
// such as SetVolume store the value and call Refresh, which sends new parameters to those voices.
// Listeners only enter and leave the system's list.
MORKEL_REGISTER_COMPONENT(AudioListener);
MORKEL_REGISTER_COMPONENT(AudioSource, Receive("Play", &AudioSource::Play), Receive("Stop", &AudioSource::Stop));

AudioListener* AudioListener::Active() {
  Runtime* runtime = Runtime::CurrentOrNull();
  AudioSystem* system = runtime ? runtime->FindService<AudioSystem>() : nullptr;
  // The longest-enabled listener is in front. If A and then B are enabled, A is used; disabling A
  // hands over to B, and enabling A again puts it behind B.
  return system && !system->listeners_.empty() ? system->listeners_.front() : nullptr;
}

void AudioListener::OnEnable() {
  if (Runtime* runtime = GetGameObject().GetRuntime()) {
    auto& listeners = runtime->Service<AudioSystem>().listeners_;
    if (std::find(listeners.begin(), listeners.end(), this) == listeners.end()) listeners.push_back(this);
  }
}

void AudioListener::OnDisable() {
  if (Runtime* runtime = GetGameObject().GetRuntime())
    if (AudioSystem* system = runtime->FindService<AudioSystem>()) std::erase(system->listeners_, this);
}

// Queries and updates pass false, so that asking about sound doesn't create an audio system.
AudioSystem* AudioSource::System(bool create) const {
  Runtime* runtime = GetGameObject().GetRuntime();
  if (!runtime) return nullptr;
  return create ? &runtime->Service<AudioSystem>() : runtime->FindService<AudioSystem>();
}

std::shared_ptr<AudioClip> AudioSource::Clip() const {
  // A clip set in code wins over the name. One found by name is not stored in clip_, so each call
  // looks it up again.
  if (clip_ || clipName_.empty()) return clip_;
  auto clip = AudioClip::Find(clipName_);
  if (!clip && !*reported_) {
    *reported_ = true;
    LogError("AudioSource on '" + Name() + "': no clip '" + clipName_ + "'");
  }
  return clip;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  clip_ = std::move(clip);
  // Keeps the "clip" field in step with the clip set in code.
  clipName_ = clip_ ? clip_->Name() : "";
}

void AudioSource::SetClipName(const std::string& nameOrPath) {
  clip_ = nullptr;
  clipName_ = nameOrPath;
  *reported_ = false;
}

void AudioSource::SetVolume(float volume) {
  volume_ = Clamp01(volume);
  Refresh();
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = Clamp(pitch, 0.05f, 4.0f);
  Refresh();
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  Refresh();
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  Refresh();
}

AudioSystem::VoiceParams AudioSource::Params(float volumeScale) const {
  AudioSystem::VoiceParams params;
  // Mute is volume 0, not a stop: the voice runs on and is heard mid-sound when unmuted.
  params.volume = mute_ ? 0 : volume_ * volumeScale;
  params.pitch = pitch_;
  params.spatial = spatialBlend_ >= 0.5f;
  params.minDistance = minDistance_;
  params.maxDistance = maxDistance_;
  params.position = GetTransform().Position();
  // loop is left false here, which keeps one-shots from looping; Play and Refresh set it for the
  // main voice alone.
  return params;
}

void AudioSource::Refresh() {
  AudioSystem* system = System(false);
  if (!system) return;
  if (*voice_) {
    AudioSystem::VoiceParams params = Params();
    params.loop = loop_;
    system->UpdateVoice(*voice_, params);
  }
  // The stored scale is applied afresh: a one-shot started at 0.5 plays at 0.4 once the source's
  // volume is set to 0.8.
  for (auto& [voice, scale] : *oneShots_) system->UpdateVoice(voice, Params(scale));
}

void AudioSource::Play() {
  AudioSystem* system = System(true);
  if (!system || !IsActiveAndEnabled()) return;
  if (*voice_) system->StopVoice(*voice_);
  AudioSystem::VoiceParams params = Params();
  params.loop = loop_;
  *voice_ = system->StartVoice(Clip(), params, InstanceId());
}

void AudioSource::Stop() {
  // Stopping by owner ends the one-shots as well, so the remembered ids are dropped with them.
  if (AudioSystem* system = System(false)) system->StopOwner(InstanceId());
  *voice_ = 0;
  oneShots_->clear();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  AudioSystem* system = System(true);
  if (!system || !IsActiveAndEnabled()) return;
  auto chosen = clip ? clip : Clip();
  AudioSystem::VoiceId voice = system->StartVoice(chosen, Params(volumeScale), InstanceId());
  // Id 0 means that no voice was started, so there is nothing to remember.
  if (!voice) return;
  // Finished one-shots are cleared out only here and in Stop; until then the list may hold ids of
  // voices that have ended.
  std::erase_if(*oneShots_, [&](const auto& entry) { return !system->VoicePlaying(entry.first); });
  oneShots_->emplace_back(voice, volumeScale);
}

bool AudioSource::IsPlaying() const {
  AudioSystem* system = System(false);
  return system && system->OwnerPlaying(InstanceId());
}

double AudioSource::PlaybackTime() const {
  AudioSystem* system = System(false);
  // Follows the main voice only, so this can be 0 while IsPlaying() is true for a one-shot.
  return system && *voice_ ? system->VoiceTime(*voice_) : 0;
}

void AudioSource::PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume) {
  AudioSystem::Get().PlayClipAtPoint(clip, position, volume);
}

void AudioSource::OnEnable() {
  // Tied to enabling, so a source that is disabled and enabled again starts its clip from the
  // beginning.
  if (playOnAwake_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::LateUpdate() {
  // Sends the object's new position each frame; 2-D voices don't need it.
  if (spatialBlend_ >= 0.5f && (*voice_ || !oneShots_->empty())) Refresh();
}

void AudioSource::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  // The visitor works on a copy to show whether it changed the name. Only a new name goes through
  // SetClipName, which drops the held clip and allows the missing-clip message again; an unchanged
  // one leaves a clip set in code in place.
  std::string name = clipName_;
  visitor.Field("clip", name);
  if (name != clipName_) SetClipName(name);
  visitor.Field("volume", volume_);
  visitor.Field("pitch", pitch_);
  visitor.Field("loop", loop_);
  visitor.Field("playOnAwake", playOnAwake_);
  visitor.Field("spatialBlend", spatialBlend_);
  visitor.Field("minDistance", minDistance_);
  visitor.Field("maxDistance", maxDistance_);
  visitor.Field("mute", mute_);
}

}  // namespace morkel
