// clip_test.cpp: generated clips and the WAV reader.
#include "runtime/audio/audio.h"
#include "runtime/core/core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace morkel {
namespace {

// A WAV file's bytes: a format chunk and a data chunk, with an extra chunk between them.
std::vector<uint8_t> Wav(int format, int channels, int rate, int bits, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  // Copies exactly four characters and no terminator, which is why the format chunk's name carries
  // a trailing space.
  auto text = [&](const char* four) { out.insert(out.end(), four, four + 4); };
  auto u32 = [&](uint32_t v) {
    // Lowest byte first, as RIFF stores numbers: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  text("RIFF");
  // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk, 10 for the padded
  // LIST chunk, 8 for the data header, then the data. Two data bytes give 48.
  u32(static_cast<uint32_t>(4 + 24 + 10 + 8 + data.size()));
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(static_cast<uint16_t>(format));
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  // Bytes per second, then bytes per frame: 16-bit mono at 8000 Hz gives 16000 and 2.
  u32(static_cast<uint32_t>(rate * channels * bits / 8));
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(static_cast<uint16_t>(bits));
  text("LIST");
  // The stated size leaves out the pad byte, so a reader that does not round up to an even offset
  // misses the data chunk.
  u32(1);
  out.push_back(0);
  out.push_back(0);  // the pad byte of an odd-sized chunk
  text("data");
  u32(static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

class ClipTest : public ::testing::Test {
 protected:
  Runtime runtime_{{.name = "clips", .captureLog = true, .echoLog = false}};
  RuntimeScope scope_{runtime_};
};

TEST_F(ClipTest, EveryGeneratedKindIsAShortLoudMonoClip) {
  // The whole list is compared in order, so a new kind fails here until it is added in its place.
  ASSERT_EQ(GeneratedClipNames(), (std::vector<std::string>{"click", "eat", "engine", "explosion", "hit", "pickup",
                                                             "reload", "shot", "step", "swing"}));
  for (const std::string& kind : GeneratedClipNames()) {
    auto clip = GenerateClip(kind);
    ASSERT_NE(clip, nullptr) << kind;
    EXPECT_EQ(clip->Name(), kind);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->SampleRate(), 22050);
    EXPECT_GT(clip->Length(), 0.02) << kind;
    EXPECT_LT(clip->Length(), 2.0) << kind;
    int peak = 0;
    // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
    for (int16_t sample : clip->Samples()) peak = std::max(peak, std::abs(static_cast<int>(sample)));
    EXPECT_GT(peak, 32767 / 3) << kind << " is heard";
    // The samples of a second, separate generation are compared by value, so the generator may not
    // depend on the clock or on earlier draws.
    EXPECT_EQ(GenerateClip(kind)->Samples(), clip->Samples()) << kind << " is the same every time";
  }
  // The number picks a variant with other samples, and the name carries it as a suffix; the plain
  // call keeps the bare kind as its name.
  EXPECT_NE(GenerateClip("shot", 3)->Samples(), GenerateClip("shot")->Samples());
  EXPECT_EQ(GenerateClip("shot", 3)->Name(), "shot#3");
  EXPECT_EQ(GenerateClip("banjo"), nullptr);
  EXPECT_TRUE(runtime_.GetLog().Contains("no generated clip called 'banjo'"));
}

TEST_F(ClipTest, TheEngineHumLoopsWithoutAJump) {
  auto clip = GenerateClip("engine");
  const auto& s = clip->Samples();
  ASSERT_GT(s.size(), 100u);
  // Across the loop point the wave moves no more than it does between neighbours elsewhere.
  int largestStep = 0;
  for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
  // In a loop the last sample is followed by the first, so this pair has to pass as neighbours.
  EXPECT_LE(std::abs(s.front() - s.back()), largestStep);
}

TEST_F(ClipTest, WavSampleFormatsBecomeSixteenBit) {
  struct Case {
    const char* what;
    int format, channels, bits;
    std::vector<uint8_t> data;
    std::vector<int16_t> samples;
  };
  float half = 0.5f, minusOne = -1.0f;
  std::vector<uint8_t> floats(8);
  std::memcpy(floats.data(), &half, 4);
  std::memcpy(floats.data() + 4, &minusOne, 4);
  // 8-bit samples are unsigned around 128, so 255 becomes 127 * 256 and 0 becomes -32768. 24-bit
  // ones lose their lowest byte: AA 34 12 gives 0x1234. Floats scale by 32767 and round, so 0.5
  // (16383.5) gives 16384. In the last case six bytes hold three samples, but stereo needs pairs,
  // so the third goes.
  std::vector<Case> cases = {
      {"16-bit mono", 1, 1, 16, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80}, {1, -1, -32768}},
      {"8-bit stereo", 1, 2, 8, {128, 255, 0, 129}, {0, 127 * 256, -128 * 256, 256}},
      {"24-bit mono", 1, 1, 24, {0xAA, 0x34, 0x12, 0x00, 0x00, 0x80}, {0x1234, -32768}},
      {"32-bit float", 3, 1, 32, floats, {16384, -32767}},
      {"a half frame at the end is dropped", 1, 2, 16, {1, 0, 2, 0, 3, 0}, {1, 2}},
  };
  for (const Case& c : cases) {
    auto clip = AudioClip::FromWavBytes(c.what, Wav(c.format, c.channels, 8000, c.bits, c.data));
    ASSERT_NE(clip, nullptr) << c.what;
    EXPECT_EQ(clip->Channels(), c.channels) << c.what;
    EXPECT_EQ(clip->SampleRate(), 8000) << c.what;
    EXPECT_EQ(clip->Samples(), c.samples) << c.what;
  }
}

TEST_F(ClipTest, FilesThatAreNotWavsWeReadAreRefused) {
  std::vector<uint8_t> good = Wav(1, 1, 8000, 16, {0, 0});
  // Cut after the 12-byte RIFF header and the 24-byte format chunk, so the file ends before LIST
  // and data.
  std::vector<uint8_t> noData(good.begin(), good.begin() + 12 + 24);
  std::vector<uint8_t> noFormat = good;
  // Offset 12 holds the format chunk's name. Renamed, it is a chunk to be skipped like LIST, and
  // the data chunk is still there to be found.
  std::memcpy(noFormat.data() + 12, "junk", 4);
  struct Case {
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases = {
      {{'R', 'I', 'F', 'F'}, "no RIFF/WAVE header"},
      {noData, "no data chunk"},
      {noFormat, "no format chunk"},
      {Wav(1, 3, 8000, 16, {0, 0, 0, 0, 0, 0}), "3 channels"},
      {Wav(2, 1, 8000, 4, {0, 0}), "format 2 with 4 bits"},
      {Wav(1, 1, 0, 16, {0, 0}), "sample rate 0"},
  };
  for (const Case& c : cases) {
    // Without this, a message logged for an earlier case could satisfy the check of a later one.
    runtime_.GetLog().ClearCapture();
    EXPECT_EQ(AudioClip::FromWavBytes("bad.wav", c.bytes), nullptr) << c.reason;
    EXPECT_TRUE(runtime_.GetLog().Contains(std::string("'bad.wav' is not a WAV file we read: ") + c.reason)) << c.reason;
  }
}

TEST_F(ClipTest, FindGivesGeneratedClipsAndWavFilesSharedWhileHeld) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("morkel_clips_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "beep.wav").string();
  {
    auto bytes = Wav(1, 1, 11025, 16, {0x10, 0x00, 0x20, 0x00});
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Find reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  auto beep = AudioClip::Find(path);
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->Samples(), (std::vector<int16_t>{16, 32}));
  // Pointer equality: while `beep` holds the clip, a second Find returns the same object and does
  // not load another.
  EXPECT_EQ(AudioClip::Find(path), beep);
  auto shot = AudioClip::Find("shot");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->Samples(), GenerateClip("shot")->Samples());
  EXPECT_EQ(AudioClip::Find("shot"), shot);
  EXPECT_EQ(AudioClip::Find((dir / "none.wav").string()), nullptr);
  EXPECT_TRUE(runtime_.GetLog().Contains("cannot read"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace morkel
