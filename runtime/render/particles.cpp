// particles.cpp: particle emission and simulation.
#include "runtime/render/particles.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/core/time.h"

#include <algorithm>
#include <cmath>

namespace morkel {

// Emits particles and moves them on the CPU, one step per Update. Play starts the clock; Simulate
// moves the live particles, drops the expired ones, then works out from the clock which bursts and
// how many steady particles are due and hands them to Emit, which places them in world space from
// the object's transform. New particles join after the move, so they first move in the next step.
// Drawn size and colour are not stored but derived from a particle's age when asked.
MORKEL_REGISTER_COMPONENT(ParticleSystem, Receive("Play", &ParticleSystem::Play),
                          Receive("Clear", &ParticleSystem::Clear));

namespace {

const char* ShapeName(EmitterShape shape) {
  switch (shape) {
    case EmitterShape::Point: return "point";
    case EmitterShape::Sphere: return "sphere";
    case EmitterShape::Cone: return "cone";
  }
  return "cone";
}

}  // namespace

void ParticleBurst::VisitFields(FieldVisitor& visitor) {
  visitor.Field("time", time);
  visitor.Field("count", count);
}

float ParticleSystem::Random01() {
  // Each system draws from its own sequence, seeded by its object, so effects never shift the
  // game's random numbers.
  uint32_t& state = *randomState_;
  // Zero means not yet seeded. The xorshift below would stay at zero for ever, so the lowest bit
  // is forced on to keep the seed non-zero.
  if (state == 0) state = static_cast<uint32_t>(InstanceId() * 2654435761u) | 1u;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  // The upper 24 bits fit a float exactly, so the result runs from 0 to 16777215/16777216 and
  // never reaches 1.
  return (state >> 8) / 16777216.0f;
}

void ParticleSystem::Play() {
  // Calling Play on a playing system leaves its clock alone; only a stopped one starts again from
  // zero. Live particles are kept either way.
  if (!playing_) {
    time_ = 0;
    emitCarry_ = 0;
  }
  playing_ = true;
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_->clear();
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // The cap holds for bursts and direct Emit calls too. Particles over it are dropped, not emitted
  // later.
  if (static_cast<int>(particles_->size()) >= std::max(settings_.maxParticles, 0)) return;
  const Transform& transform = GetTransform();
  // Gives a factor around 1: a fraction of 0.3 yields 0.7 up to just under 1.3.
  auto jitter = [&](float fraction) { return 1 + fraction * (Random01() * 2 - 1); };
  Particle particle;
  Vec3 direction(0, 0, 1);
  Vec3 offset(0, 0, 0);
  switch (settings_.shape) {
    case EmitterShape::Point:
    case EmitterShape::Sphere: {
      // A uniform direction on the sphere.
      float z = Random01() * 2 - 1, angle = Random01() * 2 * kPi, r = std::sqrt(std::max(0.0f, 1 - z * z));
      direction = Vec3(r * std::cos(angle), r * std::sin(angle), z);
      // The cube root spreads particles evenly through the volume: half the radius encloses an
      // eighth of it, and cbrt(0.125) is 0.5.
      if (settings_.shape == EmitterShape::Sphere) offset = direction * settings_.shapeRadius * std::cbrt(Random01());
      break;
    }
    case EmitterShape::Cone: {
      // The tangent grows without bound towards 90 degrees, hence the limit of 89. One disc point
      // sets both offset and direction, so particles from the rim lean out the most: at 25 degrees
      // the spread is about 0.466 and a rim particle leaves 25 degrees off the axis.
      float spread = std::tan(Clamp(settings_.shapeAngle, 0.0f, 89.0f) * kDeg2Rad);
      float angle = Random01() * 2 * kPi, radius = std::sqrt(Random01());
      Vec2 disc(std::cos(angle) * radius, std::sin(angle) * radius);
      direction = Normalized(Vec3(disc.x * spread, disc.y * spread, 1));
      offset = Vec3(disc.x, disc.y, 0) * settings_.shapeRadius;
      break;
    }
  }
  Quat rotation = transform.Rotation();
  particle.position = transform.Position() + rotation * offset;
  particle.velocity = rotation * direction * settings_.speed * jitter(settings_.speedRandom);
  // The floor keeps the lifetime above zero, because SizeOf and ColorOf divide by it.
  particle.lifetime = std::max(0.01f, settings_.lifetime * jitter(settings_.lifetimeRandom));
  particle.size = std::max(0.0f, settings_.size * jitter(settings_.sizeRandom));
  particle.spin = Random01() * 2 * kPi;
  particles_->push_back(particle);
}

void ParticleSystem::Simulate(float deltaTime) {
  if (deltaTime <= 0) return;
  auto& particles = *particles_;
  Vec3 gravity(0, -9.81f * settings_.gravity, 0);
  // Drag 0.5 over a 0.1 s step keeps 0.95 of the velocity. The floor at zero stops a long step or
  // strong drag from reversing the motion.
  float keep = std::max(0.0f, 1 - settings_.drag * deltaTime);
  for (Particle& particle : particles) {
    particle.age += deltaTime;
    particle.velocity = (particle.velocity + gravity * deltaTime) * keep;
    particle.position += particle.velocity * deltaTime;
  }
  // Expired particles go before anything is emitted, which frees their places under maxParticles.
  // This also runs for a stopped system, so its last particles can finish.
  std::erase_if(particles, [](const Particle& particle) { return particle.age >= particle.lifetime; });
  if (!playing_) return;

  float before = time_ - settings_.startDelay;
  time_ += deltaTime;
  float now = time_ - settings_.startDelay;
  if (now < 0) return;
  float duration = std::max(settings_.duration, 0.01f);
  // Bursts whose time lies in [from, now) of this step, cycle by cycle.
  float from = std::max(before, 0.0f);
  // A step can touch two or more cycles. With a duration of 5 and a step from 4.9 to 5.1, cycles 0
  // and 1 are checked, so a burst at time 0 fires at 5.0. The range excludes its end, so a burst
  // exactly at `now` waits for the next step instead of firing twice.
  int firstCycle = static_cast<int>(std::floor(from / duration));
  int lastCycle = static_cast<int>(std::floor(now / duration));
  if (!settings_.looping) lastCycle = std::min(lastCycle, 0);
  for (int cycle = firstCycle; cycle <= lastCycle; ++cycle)
    for (const ParticleBurst& burst : settings_.bursts) {
      float at = cycle * duration + burst.time;
      if (at >= from && at < now) Emit(burst.count);
    }
  // A system that does not loop emits only up to its duration: a step from 4.9 to 5.1 with
  // duration 5 counts 0.1 s.
  float emitting = settings_.looping ? now - from : std::max(0.0f, std::min(now, duration) - from);
  emitCarry_ += std::max(settings_.emissionRate, 0.0f) * emitting;
  // At 10 particles per second, a step of 1/60 s owes about 0.17 of a particle. Truncation alone
  // would never emit any; the carried remainder yields one about every sixth step.
  int count = static_cast<int>(emitCarry_);
  emitCarry_ -= count;
  Emit(count);
  if (!settings_.looping && now >= duration) playing_ = false;
}

float ParticleSystem::SizeOf(const Particle& particle) const {
  float t = Clamp01(particle.age / particle.lifetime);
  // endSize is a multiple, so a particle of size 0.3 with endSize 2 is 0.45 halfway through its
  // life.
  return particle.size * Lerp(1.0f, settings_.endSize, t);
}

Color ParticleSystem::ColorOf(const Particle& particle) const {
  return Lerp(settings_.startColor, settings_.endColor, Clamp01(particle.age / particle.lifetime));
}

Bounds ParticleSystem::LocalBounds() const {
  // Particles live in world space; culling uses their own positions, so the local bounds only cover
  // the emitter.
  return Bounds{Vec3(-settings_.shapeRadius), Vec3(settings_.shapeRadius)};
}

void ParticleSystem::OnEnable() {
  Base::OnEnable();
  // Stopped or finished systems start afresh on being enabled, while one still marked as playing
  // keeps its clock.
  if (settings_.playOnAwake && !playing_) Play();
}

void ParticleSystem::Update() { Simulate(static_cast<float>(Time::DeltaTime())); }

void ParticleSystem::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  Settings& s = settings_;
  visitor.Field("duration", s.duration);
  visitor.Field("looping", s.looping);
  visitor.Field("playOnAwake", s.playOnAwake);
  visitor.Field("startDelay", s.startDelay);
  visitor.Field("lifetime", s.lifetime);
  visitor.Field("lifetimeRandom", s.lifetimeRandom);
  visitor.Field("speed", s.speed);
  visitor.Field("speedRandom", s.speedRandom);
  visitor.Field("size", s.size);
  visitor.Field("sizeRandom", s.sizeRandom);
  visitor.Field("endSize", s.endSize);
  visitor.Field("startColor", s.startColor);
  visitor.Field("endColor", s.endColor);
  visitor.Field("gravity", s.gravity);
  visitor.Field("drag", s.drag);
  visitor.Field("emissionRate", s.emissionRate);
  visitor.Field("bursts", s.bursts);
  visitor.Field("maxParticles", s.maxParticles);
  // The shape is visited as text. A name that matches no shape is logged and leaves the current
  // shape in place.
  std::string shape = ShapeName(s.shape);
  visitor.Field("shape", shape);
  bool known = false;
  for (EmitterShape each : {EmitterShape::Point, EmitterShape::Sphere, EmitterShape::Cone})
    if (shape == ShapeName(each)) {
      s.shape = each;
      known = true;
    }
  if (!known) LogError("ParticleSystem: unknown shape '" + shape + "'");
  visitor.Field("shapeRadius", s.shapeRadius);
  visitor.Field("shapeAngle", s.shapeAngle);
  visitor.Field("additive", s.additive);
}

}  // namespace morkel
