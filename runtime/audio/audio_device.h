// audio_device.h: private to audio: which device generation is open in this process (0 for none),
// so that clips free their OpenAL buffers only through the device that made them.
#pragma once

#include <cstdint>

namespace morkel {

uint64_t OpenAudioDeviceGeneration();

}  // namespace morkel
