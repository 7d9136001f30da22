// audio_clip.cpp: audio clips and the WAV reader.
#include "runtime/audio/audio.h"

#include "runtime/audio/audio_device.h"
#include "runtime/core/log.h"

#include "runtime/audio/al_calls.h"
#include <AL/al.h>

#include <cassert>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace morkel {
namespace {

// Makes 16-bit clips from names, paths or WAV bytes. Find returns a clip that is still held, or
// else generates one or calls LoadWav, which resolves the path, reads the whole file and passes
// the bytes to FromWavBytes. That walks the chunks first and converts samples only once format and
// data are both known, so their order in the file doesn't matter. Failures on the way are logged
// and come back as nullptr.
uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Full scale is symmetric: 1 gives 32767, -1 gives -32767 and 0.5 gives 16384.
int16_t ToSample(double value) {
  // Through a wide integer: a float -> int16 overflow is undefined.
  long wide = std::lround(Clamp(static_cast<float>(value), -1.0f, 1.0f) * 32767.0);
  return static_cast<int16_t>(wide);
}

// Falls back to the path as given, relative to the working directory, when the content folder has
// no such file.
std::string ResolvePath(const std::string& path) {
  std::filesystem::path given(path);
  if (given.is_relative())
    if (Runtime* runtime = Runtime::CurrentOrNull()) {
      std::filesystem::path inContent = std::filesystem::path(runtime->ContentDir()) / given;
      // With an error code, a failed lookup counts as "not there" instead of throwing.
      std::error_code error;
      if (std::filesystem::exists(inContent, error)) return inContent.lexically_normal().string();
    }
  return given.lexically_normal().string();
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {
  assert(sampleRate > 0 && (channels == 1 || channels == 2) && samples_.size() % channels == 0);
}

AudioClip::~AudioClip() {
  // Buffer numbers mean something only on the device that made them. After a close or reopen the
  // same number could name another clip's buffer, so it is left alone.
  if (buffer_ && bufferDevice_ == OpenAudioDeviceGeneration()) {
    ALuint buffer = buffer_;
    al::Get().alDeleteBuffers(1, &buffer);
  }
}

std::shared_ptr<AudioClip> AudioClip::FromWavBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  auto fail = [&](const std::string& reason) {
    LogError("audio: '" + name + "' is not a WAV file we read: " + reason);
    return nullptr;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("no RIFF/WAVE header");
  int format = 0, channels = 0, rate = 0, bits = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint8_t* chunk = bytes.data() + at;
    size_t size = ReadU32(chunk + 4);
    size_t available = bytes.size() - at - 8;
    if (size > available) size = available;  // a truncated last chunk: use what is there
    // 16 bytes of body reach exactly to the end of the bit depth at chunk + 22; the sub-format at
    // chunk + 32 needs 26.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      format = ReadU16(chunk + 8);
      channels = ReadU16(chunk + 10);
      rate = static_cast<int>(ReadU32(chunk + 12));
      bits = ReadU16(chunk + 22);
      if (format == 0xFFFE && size >= 26) format = ReadU16(chunk + 32);  // extensible: the sub-format
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = size;
    }
    // Chunks are padded to an even size: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  if (!format) return fail("no format chunk");
  if (!data) return fail("no data chunk");
  // Must come before the frame count below, which divides by channels.
  if (channels != 1 && channels != 2) return fail(std::to_string(channels) + " channels");
  if (rate <= 0 || rate > 384000) return fail("sample rate " + std::to_string(rate));
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24);
  bool floating = format == 3 && bits == 32;
  if (!pcm && !floating) return fail("format " + std::to_string(format) + " with " + std::to_string(bits) + " bits");
  size_t step = bits / 8;
  // Drops a partial sample, then a partial frame, as the constructor asserts whole frames: 11
  // bytes of 16-bit stereo give 5 samples, then 2 frames, so 4 samples.
  size_t count = dataSize / step / channels * channels;
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = data + i * step;
    switch (bits) {
      // 8-bit WAV is unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
      case 8: samples[i] = static_cast<int16_t>((p[0] - 128) * 256); break;
      case 16: samples[i] = static_cast<int16_t>(ReadU16(p)); break;
      // Little-endian, so skipping the first byte keeps the upper 16 of the 24 bits.
      case 24: samples[i] = static_cast<int16_t>(ReadU16(p + 1)); break;
      case 32: {
        float value;
        // Copied because p need not be aligned for a float.
        std::memcpy(&value, p, 4);
        samples[i] = ToSample(std::isfinite(value) ? value : 0.0f);
        break;
      }
    }
  }
  return std::make_shared<AudioClip>(name, rate, channels, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path) {
  std::string resolved = ResolvePath(path);
  std::ifstream file(resolved, std::ios::binary);
  if (!file) {
    LogError("audio: cannot read '" + path + "'");
    return nullptr;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return FromWavBytes(path, bytes);
}

std::shared_ptr<AudioClip> AudioClip::Find(const std::string& nameOrPath) {
  // Weak pointers let a clip die with its last user. The key is the exact string, so two spellings
  // of one path load two clips.
  static std::map<std::string, std::weak_ptr<AudioClip>> loaded;
  if (auto it = loaded.find(nameOrPath); it != loaded.end())
    if (auto clip = it->second.lock()) return clip;
  bool generated = false;
  // A generated name wins over a file of the same name.
  for (const std::string& name : GeneratedClipNames()) generated |= name == nameOrPath;
  auto clip = generated ? GenerateClip(nameOrPath) : LoadWav(nameOrPath);
  // A failure is not remembered, so the next Find tries again.
  if (clip) loaded[nameOrPath] = clip;
  return clip;
}

}  // namespace morkel
