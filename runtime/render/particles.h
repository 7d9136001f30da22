// particles.h: simple particle effects drawn as camera-facing soft discs: continuous emission and
// bursts from a point, sphere or cone, with lifetime, speed, size and colour over each particle's
// life, gravity and drag. Simulated in Update with game time, so it runs headless as well.
//
// A system plays for `duration` seconds (again and again when looping) and emits while it plays;
// stopping ends emission and lets the live particles finish. Bursts fire when the playback time
// passes their time. Particles move in world space: moving the emitter leaves a trail.
#pragma once

#include "runtime/render/mesh_renderer.h"

#include <vector>

namespace morkel {

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  int count = 10;
  void VisitFields(FieldVisitor& visitor);
};

enum class EmitterShape { Point, Sphere, Cone };

struct Particle {
  Vec3 position;
  Vec3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 1;  // start size; the drawn size follows sizeOverLife
  float spin = 0;
};

class ParticleSystem : public Renderer {
  MORKEL_COMPONENT(ParticleSystem, Renderer)

 public:
  struct Settings {
    float duration = 5;
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0;
    float lifetime = 1.5f;
    float lifetimeRandom = 0.3f;   // +- fraction
    float speed = 2;
    float speedRandom = 0.3f;      // +- fraction
    float size = 0.3f;
    float sizeRandom = 0.2f;       // +- fraction
    float endSize = 1;             // size at the end of life, as a multiple of the start size
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    float gravity = 0;             // multiples of 9.81 m/s^2 downwards (negative rises)
    float drag = 0;                // fraction of speed lost per second
    float emissionRate = 10;       // particles per second while playing
    std::vector<ParticleBurst> bursts;
    int maxParticles = 300;
    EmitterShape shape = EmitterShape::Cone;
    float shapeRadius = 0.1f;      // sphere radius / cone base radius
    float shapeAngle = 25;         // cone half-angle, degrees, around the object's forward
    bool additive = false;         // glowing (fire, sparks) instead of blended (smoke, dust)
  };

  Settings& GetSettings() { return settings_; }
  const Settings& GetSettings() const { return settings_; }

  void Play();
  // Stops emitting; with `clear`, also removes the live particles.
  void Stop(bool clear = false);
  void Clear() { particles_->clear(); }
  // Emits `count` particles now (whether playing or not).
  void Emit(int count);
  bool IsPlaying() const { return playing_; }
  // Playing, or particles still alive.
  bool IsAlive() const { return playing_ || !particles_->empty(); }
  size_t ParticleCount() const { return particles_->size(); }
  const std::vector<Particle>& Particles() const { return *particles_; }
  float PlaybackTime() const { return time_; }
  // Drawn size and colour of a particle now.
  float SizeOf(const Particle& particle) const;
  Color ColorOf(const Particle& particle) const;
  // Advances the simulation by `deltaTime` seconds (Update does this with the frame's time).
  void Simulate(float deltaTime);

  Bounds LocalBounds() const override;
  void VisitFields(FieldVisitor& visitor) override;
  void OnEnable() override;
  void Update() override;

 private:
  void EmitOne();
  float Random01();

  Settings settings_;
  bool playing_ = false;
  float time_ = 0;          // playback time, including the start delay
  float emitCarry_ = 0;     // fraction of a particle owed to the next frame
  Transient<std::vector<Particle>> particles_;
  Transient<uint32_t> randomState_;
};

}  // namespace morkel
