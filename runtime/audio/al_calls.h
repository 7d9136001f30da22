// al_calls.h: private to audio: the OpenAL entry points the audio system plays through, installed by
// the OpenAL back-end when it is linked in. Without it no device opens and every voice stays silent (a
// dedicated host keeps its voices' timing all the same).
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

namespace morkel::al {

struct Calls {
  decltype(&::alBufferData) alBufferData = nullptr;
  decltype(&::alDeleteBuffers) alDeleteBuffers = nullptr;
  decltype(&::alDeleteSources) alDeleteSources = nullptr;
  decltype(&::alDistanceModel) alDistanceModel = nullptr;
  decltype(&::alGenBuffers) alGenBuffers = nullptr;
  decltype(&::alGenSources) alGenSources = nullptr;
  decltype(&::alGetError) alGetError = nullptr;
  decltype(&::alListenerfv) alListenerfv = nullptr;
  decltype(&::alSourcePlay) alSourcePlay = nullptr;
  decltype(&::alSourceStop) alSourceStop = nullptr;
  decltype(&::alSourcef) alSourcef = nullptr;
  decltype(&::alSourcefv) alSourcefv = nullptr;
  decltype(&::alSourcei) alSourcei = nullptr;
  decltype(&::alcCloseDevice) alcCloseDevice = nullptr;
  decltype(&::alcCreateContext) alcCreateContext = nullptr;
  decltype(&::alcDestroyContext) alcDestroyContext = nullptr;
  decltype(&::alcGetProcAddress) alcGetProcAddress = nullptr;
  decltype(&::alcGetString) alcGetString = nullptr;
  decltype(&::alcIsExtensionPresent) alcIsExtensionPresent = nullptr;
  decltype(&::alcMakeContextCurrent) alcMakeContextCurrent = nullptr;
  decltype(&::alcOpenDevice) alcOpenDevice = nullptr;
};

// Installs the back-end's entry points (from its static initialiser); returns true.
bool Install(const Calls& calls);
// The installed entry points; nullptr without a back-end.
const Calls* Installed();
// The installed entry points; asserts without a back-end (only code behind an open device calls it).
const Calls& Get();

}  // namespace morkel::al
