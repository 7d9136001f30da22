// car_control.cpp: engine, gears, steering, brakes and sounds of a car on its wheel colliders.
#include "game/vehicles/car_control.h"

#include "game/vehicles/vehicle.h"
#include "runtime/audio/audio.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>

namespace morkel {

// Simulates the car in one of two ways, chosen each frame in Update. The server, or a game without
// a network client, runs ServerStep: it turns the input into torque, steering and brakes and
// publishes the steering angle and engine pitch. A client runs getengineUpdate instead, which
// applies those two published values and estimates speed and gear locally. Both paths leave their
// result in pitch, from which Update then drives the engine sound.
MORKEL_REGISTER_COMPONENT(CarControl);
MORKEL_NET_TABLE(CarControl,
                 NetSync("steerAngleTemp", &CarControl::steerAngleTemp).Pose(),
                 NetSync("audiopitch", &CarControl::audiopitch).Pose());

namespace {
constexpr float kMetresPerSecondToKmh = 3.6f;
constexpr float kDragPerSpeed = 0.01f;  // the body's linear drag per m/s of speed
constexpr float kMaxPitch = 2;
}  // namespace

void CarControl::VisitFields(FieldVisitor& v) {
  v.Field("Type", Type);
  v.Field("Wheel_FL", Wheel_FL);
  v.Field("Wheel_FR", Wheel_FR);
  v.Field("Wheel_RL", Wheel_RL);
  v.Field("Wheel_RR", Wheel_RR);
  v.Field("GearRatio", GearRatio);
  v.Field("CurrentGear", CurrentGear);
  v.Field("EngineTorque", EngineTorque);
  v.Field("MaxEngineRPM", MaxEngineRPM);
  v.Field("MinEngineRPM", MinEngineRPM);
  v.Field("SteerAngle", SteerAngle);
  v.Field("COM", COM);
  v.Field("maxSpeed", maxSpeed);
  v.Field("skidAudio", skidAudio);
  v.Field("engineAudio", engineAudio);
}

// Returns 0 for a gear outside the list and for a ratio that is not finite and positive;
// ServerStep takes 0 as no drive.
float CarControl::CurrentRatio() const {
  if (CurrentGear < 0 || static_cast<size_t>(CurrentGear) >= GearRatio.size()) return 0;
  float ratio = GearRatio[static_cast<size_t>(CurrentGear)];
  return std::isfinite(ratio) && ratio > 0 ? ratio : 0;
}

// Shifting up takes the lowest gear that brings the revs under the maximum, shifting down the
// highest that keeps them over the minimum; if none fits, the gear stays. With ratios 4, 2, 1 and
// limits 1000 and 3000, 900 wheel rpm in gear 0 makes 3600, so gear 1 (1800) is chosen. At 400
// wheel rpm gear 1 makes 800, so gear 0 (1600) is chosen.
void CarControl::ShiftGears() {
  if (GearRatio.empty()) return;
  float wheelRpm = Wheel_FL ? Wheel_FL->Rpm() : 0;
  auto count = static_cast<int32_t>(GearRatio.size());
  if (EngineRPM >= MaxEngineRPM) {
    for (int32_t gear = 0; gear < count; ++gear) {
      if (wheelRpm * GearRatio[static_cast<size_t>(gear)] < MaxEngineRPM) {
        CurrentGear = gear;
        break;
      }
    }
  }
  if (EngineRPM <= MinEngineRPM) {
    for (int32_t gear = count - 1; gear >= 0; --gear) {
      if (wheelRpm * GearRatio[static_cast<size_t>(gear)] > MinEngineRPM) {
        CurrentGear = gear;
        break;
      }
    }
  }
}

void CarControl::ServerStep() {
  WheelCollider* frontLeft = Wheel_FL.Get();
  WheelCollider* frontRight = Wheel_FR.Get();
  WheelCollider* rearLeft = Wheel_RL.Get();
  WheelCollider* rearRight = Wheel_RR.Get();
  if (Rigidbody* body = GetComponent<Rigidbody>()) {
    // Undoes the kinematic state that getengineUpdate sets, so that forces move the body here.
    body->SetIsKinematic(false);
    float speed = Magnitude(body->Velocity());
    Speed = speed * kMetresPerSecondToKmh;
    // At 20 m/s Speed reads 72 km/h and the drag is 0.2.
    body->SetDrag(speed * kDragPerSpeed);
  }
  float frontRpm = frontLeft && frontRight ? (frontLeft->Rpm() + frontRight->Rpm()) / 2 : 0;
  EngineRPM = IsEngineStarted ? frontRpm * CurrentRatio() : 0;
  ShiftGears();
  motorInput = inputAxis.y;
  // Half of the maximum revs gives 1.5, and the cap of 2 is reached at full revs. The absolute
  // value lets the pitch rise in reverse as well.
  pitch = std::min(std::abs(MaxEngineRPM != 0 ? EngineRPM / MaxEngineRPM : 0) + 1, kMaxPitch);

  SetSteerAngleTemp(SteerAngle * inputAxis.x);
  if (frontLeft) frontLeft->SetSteerAngle(steerAngleTemp);
  if (frontRight) frontRight->SetSteerAngle(steerAngleTemp);

  // Bad content (no gear ratios, a gear outside them) gives no torque rather than a division by zero.
  float ratio = CurrentRatio();
  // The ratio was read again after ShiftGears, so the torque belongs to the gear just chosen,
  // while EngineRPM still reflects the previous one.
  if (Speed > maxSpeed || !IsEngineStarted || ratio <= 0) {
    for (WheelCollider* wheel : {frontLeft, frontRight, rearLeft, rearRight})
      if (wheel) wheel->SetMotorTorque(0);
  } else {
    float torque = inputAxis.y * EngineTorque / ratio;
    bool front = Type == MortorType::Front || Type == MortorType::FourWheel;
    bool rear = Type == MortorType::Rear || Type == MortorType::FourWheel;
    for (WheelCollider* wheel : {frontLeft, frontRight})
      if (wheel && front) wheel->SetMotorTorque(torque);
    for (WheelCollider* wheel : {rearLeft, rearRight})
      if (wheel && rear) wheel->SetMotorTorque(torque);
  }

  // The rear wheels are also braked while the engine is off, which holds a car that nobody is
  // driving.
  float rearBrake = inputBrake || !IsEngineStarted ? kBrakeTorque : 0;
  for (WheelCollider* wheel : {rearLeft, rearRight})
    if (wheel) wheel->SetBrakeTorque(rearBrake);
  if (!inputBrake)
    for (WheelCollider* wheel : {frontLeft, frontRight})
      if (wheel) wheel->SetBrakeTorque(0);

  UpdateSkidSound();

  // Input counts for one step. Car::Update writes it only while some is given, so without this
  // reset the last throttle would go on acting after release.
  inputAxis = Vec2(0, 0);
  inputBrake = false;
  engineUpdate();
}

void CarControl::UpdateSkidSound() {
  AudioSource* skid = skidAudio.Get();
  if (!skid) return;
  WheelCollider* rearRight = Wheel_RR.Get();
  WheelHit hit;
  // A wheel off the ground counts as no slip, which silences the skid.
  float slip = rearRight && rearRight->GetGroundHit(hit) ? std::abs(hit.sidewaysSlip) : 0;
  bool slipping = slip > kSkidSlip;
  if (skid->Enabled() != slipping) skid->SetEnabled(slipping);
}

void CarControl::engineUpdate() {
  pitch = std::min(pitch, kMaxPitch);
  SetAudioPitch(pitch);
  // Publishes the angle the wheel actually holds, read back from the collider.
  if (WheelCollider* frontLeft = Wheel_FL.Get()) SetSteerAngleTemp(frontLeft->SteerAngle());
}

void CarControl::getengineUpdate() {
  pitch = audiopitch;
  for (WheelCollider* wheel : {Wheel_FL.Get(), Wheel_FR.Get()})
    if (wheel) wheel->SetSteerAngle(steerAngleTemp);
  // The body's motion is decided by the server, so local forces must not move it.
  if (Rigidbody* body = GetComponent<Rigidbody>()) body->SetIsKinematic(true);
  // The kinematic body's wheels still read their slip from its motion, so a client hears the tyres too.
  UpdateSkidSound();
  // For the driver's HUD only: the speed from the body's motion, the gear as the server would choose it.
  Vec3 position = GetTransform().Position();
  auto dt = static_cast<float>(Time::DeltaTime());
  // The first frame has no earlier position and only records one. Moving 0.5 m in 0.025 s gives 20
  // m/s, or 72 km/h.
  if (*hasLastPosition_ && dt > 0) Speed = Magnitude(position - *lastPosition_) / dt * kMetresPerSecondToKmh;
  *lastPosition_ = position;
  *hasLastPosition_ = true;
  Vehicle* vehicle = GetComponent<Vehicle>();
  WheelCollider* frontLeft = Wheel_FL.Get();
  WheelCollider* frontRight = Wheel_FR.Get();
  float frontRpm = frontLeft && frontRight ? (frontLeft->Rpm() + frontRight->Rpm()) / 2 : 0;
  // Uses hasDriver because Car::Update sets IsEngineStarted only on the server's path.
  EngineRPM = vehicle && vehicle->hasDriver ? frontRpm * CurrentRatio() : 0;
  ShiftGears();
}

void CarControl::Start() {
  Rigidbody* body = GetComponent<Rigidbody>();
  if (GameObject* marker = COM.Get(); marker && body) {
    Vec3 local = marker->GetTransform().LocalPosition();
    Vec3 scale = GetTransform().LocalScale();
    // The marker's offset is in the car's unscaled space: 0.5 under a scale of 2 becomes 1. This
    // holds for a marker placed directly under the car.
    body->SetCenterOfMass(Vec3(local.x * scale.x, local.y * scale.y, local.z * scale.z));
  }
  if (!engineAudio) engineAudio = GetComponent<AudioSource>();
}

void CarControl::Update() {
  if (IsServer() || !IsClient()) ServerStep();
  else getengineUpdate();
  latestMotorInput = motorInput;

  // The engine hums, at the published pitch, while somebody sits in the car.
  if (AudioSource* engine = engineAudio.Get()) {
    Vehicle* vehicle = GetComponent<Vehicle>();
    bool running = vehicle && vehicle->hasDriver;
    engine->SetPitch(std::max(pitch, 1.0f));
    // The IsPlaying checks limit Play and Stop to changes of state, so the sound is not restarted
    // every frame.
    if (running && !engine->IsPlaying()) engine->Play();
    if (!running && engine->IsPlaying()) engine->Stop();
  }
}

}  // namespace morkel
