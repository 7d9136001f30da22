// clip_generator.cpp: the game's generated sound effects, made from tones, noise and envelopes. The
// same kind and variation always give the same samples.
#include "runtime/audio/audio.h"

#include "runtime/core/log.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace morkel {
namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  double Next() {  // [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return (state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// A one-pole low-pass filter; `cutoff` in Hz.
class LowPass {
 public:
  explicit LowPass(double cutoff) : alpha_(1 - std::exp(-kTau * cutoff / kRate)) {}
  double operator()(double input) { return value_ += alpha_ * (input - value_); }
  void SetCutoff(double cutoff) { alpha_ = 1 - std::exp(-kTau * cutoff / kRate); }

 private:
  double alpha_;
  double value_ = 0;
};

struct Synth {
  double seconds;
  std::function<double(double t, Noise& noise)> sample;
  bool loop = false;  // a loop keeps its ends as they are (no fade)
};

std::vector<int16_t> Render(const Synth& synth, uint32_t seed, double gain) {
  Noise noise(seed + 1);
  size_t count = static_cast<size_t>(synth.seconds * kRate);
  std::vector<double> raw(count);
  double peak = 1e-9;
  for (size_t i = 0; i < count; ++i) {
    raw[i] = synth.sample(static_cast<double>(i) / kRate, noise);
    peak = std::max(peak, std::abs(raw[i]));
  }
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    // Normalised to `gain` of full scale, with a few-sample fade at both ends against clicks.
    double edge = synth.loop ? 1.0 : std::min({1.0, i / 32.0, (count - 1 - i) / 32.0});
    long wide = std::lround(raw[i] / peak * gain * edge * 32767.0);
    samples[i] = static_cast<int16_t>(std::clamp(wide, -32767L, 32767L));
  }
  return samples;
}

Synth Shot(double pitch) {
  auto crack = std::make_shared<LowPass>(5000);
  auto body = std::make_shared<LowPass>(900);
  return {0.45, [=](double t, Noise& noise) {
            double n = noise.Next();
            double snap = (*crack)(n) * std::exp(-t / 0.018);
            double blast = (*body)(n) * std::exp(-t / 0.09) * 1.6;
            // A thump sweeping from about 120 Hz down to 55 Hz.
            double phase = kTau * pitch * (55 * t + 65 * 0.03 * (1 - std::exp(-t / 0.03)));
            double thump = std::sin(phase) * std::exp(-t / 0.07);
            return snap + blast + thump * 0.9;
          }};
}

Synth Step(double pitch) {
  auto soft = std::make_shared<LowPass>(600 * pitch);
  return {0.16, [=](double t, Noise& noise) {
            double attack = std::min(1.0, t / 0.004);
            double scuff = (*soft)(noise.Next()) * std::exp(-t / 0.035) * attack;
            double knock = std::sin(kTau * 95 * pitch * t) * std::exp(-t / 0.025) * 0.6;
            return scuff * 2.5 + knock;
          }};
}

Synth Pickup(double pitch) {
  return {0.3, [=](double t, Noise&) {
            // Two rising blips a fifth apart.
            double first = t < 0.12 ? std::sin(kTau * 880 * pitch * t) * std::sin(kPi * t / 0.12) : 0;
            double u = t - 0.1;
            double second = u > 0 && u < 0.2 ? std::sin(kTau * 1320 * pitch * u) * std::exp(-u / 0.06) : 0;
            return first * 0.8 + second;
          }};
}

Synth Hit(double pitch) {
  auto dull = std::make_shared<LowPass>(1500);
  return {0.22, [=](double t, Noise& noise) {
            double tone = std::sin(kTau * (180 * pitch * t - 60 * t * t)) * std::exp(-t / 0.06);
            double smack = (*dull)(noise.Next()) * std::exp(-t / 0.03);
            return tone + smack * 1.8;
          }};
}

Synth Engine(double pitch) {
  // A one-second loop: every frequency makes whole cycles in it, so the loop point is seamless.
  double base = std::round(48 * pitch);
  return {1.0, [=](double t, Noise&) {
            double sum = 0;
            for (int harmonic = 1; harmonic <= 8; ++harmonic)
              sum += std::sin(kTau * base * harmonic * t + harmonic * 0.7) / (harmonic * 0.8 + 0.2);
            double chug = 0.75 + 0.25 * std::sin(kTau * 8 * t);
            return sum * chug;
          },
          true};
}

Synth Explosion(double pitch) {
  auto rumble = std::make_shared<LowPass>(400 * pitch);
  auto crack = std::make_shared<LowPass>(3000);
  return {1.8, [=](double t, Noise& noise) {
            double n = noise.Next();
            double attack = std::min(1.0, t / 0.01);
            double boom = (*rumble)(n) * std::exp(-t / 0.45) * attack * 3;
            double burst = (*crack)(n) * std::exp(-t / 0.06);
            double sub = std::sin(kTau * 38 * pitch * t) * std::exp(-t / 0.35) * 0.8;
            return boom + burst + sub;
          }};
}

Synth Click(double pitch) {
  return {0.05, [=](double t, Noise&) { return std::sin(kTau * 1900 * pitch * t) * std::exp(-t / 0.008); }};
}

// A magazine out and a magazine in: two metallic clacks with a slide between them.
Synth Reload(double pitch) {
  auto rattle = std::make_shared<LowPass>(2500);
  return {0.6, [=](double t, Noise& noise) {
            double sum = 0;
            for (double at : {0.02, 0.42}) {
              double u = t - at;
              if (u < 0) continue;
              sum += std::sin(kTau * 2300 * pitch * u) * std::exp(-u / 0.012) +
                     std::sin(kTau * 3400 * pitch * u) * std::exp(-u / 0.008) * 0.6;
            }
            double slide = 0;
            if (t > 0.12 && t < 0.36) slide = (*rattle)(noise.Next()) * 0.35 * std::sin(kPi * (t - 0.12) / 0.24);
            return sum + slide;
          }};
}

// Three soft crunches, as of a bite being chewed.
Synth Eat(double pitch) {
  auto mouth = std::make_shared<LowPass>(1800 * pitch);
  return {0.55, [=](double t, Noise& noise) {
            double n = (*mouth)(noise.Next());
            double envelope = 0;
            for (double at : {0.0, 0.18, 0.36}) {
              double u = t - at;
              if (u >= 0) envelope += std::min(1.0, u / 0.006) * std::exp(-u / 0.04);
            }
            return n * envelope;
          }};
}

// A whoosh: noise swept up and down through a filter.
Synth Swing(double pitch) {
  auto air = std::make_shared<LowPass>(400);
  return {0.3, [=](double t, Noise& noise) {
            double sweep = std::sin(kPi * t / 0.3);
            air->SetCutoff((300 + 1800 * sweep) * pitch);
            return (*air)(noise.Next()) * sweep;
          }};
}

const std::map<std::string, std::pair<std::function<Synth(double)>, double>>& Kinds() {
  // kind -> (synth, loudness as a fraction of full scale)
  static const std::map<std::string, std::pair<std::function<Synth(double)>, double>> kinds = {
      {"shot", {Shot, 0.9}},       {"step", {Step, 0.5}},       {"pickup", {Pickup, 0.6}}, {"hit", {Hit, 0.75}},
      {"engine", {Engine, 0.55}},  {"explosion", {Explosion, 0.95}}, {"click", {Click, 0.4}},
      {"reload", {Reload, 0.6}},   {"eat", {Eat, 0.55}},        {"swing", {Swing, 0.5}},
  };
  return kinds;
}

}  // namespace

std::shared_ptr<AudioClip> GenerateClip(const std::string& kind, uint32_t variation) {
  auto found = Kinds().find(kind);
  if (found == Kinds().end()) {
    LogError("audio: no generated clip called '" + kind + "'");
    return nullptr;
  }
  // Variations differ by up to +-6 % in pitch and in their noise.
  double pitch = variation == 0 ? 1.0 : 1.0 + 0.06 * std::sin(variation * 2.399);
  Synth synth = found->second.first(pitch);
  std::string name = variation == 0 ? kind : kind + "#" + std::to_string(variation);
  return std::make_shared<AudioClip>(name, kRate, 1, Render(synth, variation, found->second.second));
}

const std::vector<std::string>& GeneratedClipNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> result;
    for (const auto& [kind, maker] : Kinds()) result.push_back(kind);
    return result;
  }();
  return names;
}

}  // namespace morkel
