// al_backend.cpp: the OpenAL back-end: installs OpenAL's entry points for the audio system.
#include "runtime/audio/al_calls.h"

namespace morkel::al {
namespace {

// Fills a table with the addresses of the linked OpenAL functions and installs it during static
// initialisation. An entry added to Calls must be assigned here too, or it stays nullptr.
Calls MakeCalls() {
  Calls calls;
  calls.alBufferData = ::alBufferData;
  calls.alDeleteBuffers = ::alDeleteBuffers;
  calls.alDeleteSources = ::alDeleteSources;
  calls.alDistanceModel = ::alDistanceModel;
  calls.alGenBuffers = ::alGenBuffers;
  calls.alGenSources = ::alGenSources;
  calls.alGetError = ::alGetError;
  calls.alListenerfv = ::alListenerfv;
  calls.alSourcePlay = ::alSourcePlay;
  calls.alSourceStop = ::alSourceStop;
  calls.alSourcef = ::alSourcef;
  calls.alSourcefv = ::alSourcefv;
  calls.alSourcei = ::alSourcei;
  calls.alcCloseDevice = ::alcCloseDevice;
  calls.alcCreateContext = ::alcCreateContext;
  calls.alcDestroyContext = ::alcDestroyContext;
  calls.alcGetProcAddress = ::alcGetProcAddress;
  calls.alcGetString = ::alcGetString;
  calls.alcIsExtensionPresent = ::alcIsExtensionPresent;
  calls.alcMakeContextCurrent = ::alcMakeContextCurrent;
  calls.alcOpenDevice = ::alcOpenDevice;
  return calls;
}

// The constant exists to make the call run. The table in al_link.cpp is constant-initialised, so
// no later static initialiser can reset what is stored here.
const bool installed = Install(MakeCalls());

}  // namespace
}  // namespace morkel::al
