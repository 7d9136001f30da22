// car_control.h: a car's engine, gears, steering, brakes and engine sound on its four wheel colliders.
// The server runs the physics and publishes the front wheels' steering angle and the engine sound's
// pitch; clients keep the body kinematic (it follows the vehicle's synchronized pose) and show the
// published values (and, for the driver's HUD, work out the speed and the gear from the body's motion).
//
// The server's frame: the speed (km/h) and the body's drag (speed / 100); EngineRPM := the front
// wheels' mean rpm x the gear's ratio (0 with the engine off); the gear choice; the sound's pitch
// |EngineRPM / MaxEngineRPM| + 1, at most 2; steering SteerAngle x input.x on both front wheels; motor
// torque input.y x EngineTorque / ratio on the driven wheels, 0 on all four above maxSpeed, with the
// engine off, or when the gear names no usable ratio; rear brakes 1000 while braking or with the
// engine off; the skid sound while the rear-right wheel slips sideways more than 10 degrees; then the
// input is used up. Clients switch the skid sound from their own wheels' slip.
//
// Wire: dirty bits 0-1: steerAngleTemp (float), audiopitch (float).
#pragma once

#include "runtime/net/net.h"

#include <cstdint>
#include <vector>

namespace morkel {

class AudioSource;
class WheelCollider;

enum class MortorType : int32_t { Rear = 0, Front = 1, FourWheel = 2 };

class CarControl : public NetworkBehaviour {
  MORKEL_COMPONENT(CarControl, NetworkBehaviour)
  MORKEL_NETWORKED(CarControl)
 public:
  void VisitFields(FieldVisitor& v) override;

  void Controller(Vec2 input, bool brake) {
    inputAxis = input;
    inputBrake = brake;
  }
  void StartEngine(bool start) { IsEngineStarted = start; }
  // Up when EngineRPM reaches MaxEngineRPM: the first gear from the lowest whose ratio x the front-left
  // rpm falls below it; then down when EngineRPM is at or below MinEngineRPM: the first gear from the
  // highest whose ratio x that rpm lies above MinEngineRPM. No gear qualifies: it stays.
  void ShiftGears();
  // The server's step of the frame (above), and the client's.
  void ServerStep();
  void engineUpdate();
  void getengineUpdate();
  // The skid sound on while the rear-right wheel's ground contact slips sideways more than kSkidSlip
  // degrees, off otherwise (and without contact).
  void UpdateSkidSound();
  // The ratio of the current gear, or 0 when the list is empty or the gear lies outside it.
  float CurrentRatio() const;

  void SetSteerAngleTemp(float angle) { SetSyncVar(&CarControl::steerAngleTemp, angle); }
  void SetAudioPitch(float pitch) { SetSyncVar(&CarControl::audiopitch, pitch); }

  void Start() override;  // the centre of mass from COM; the engine sound's source
  void Update() override;

  MortorType Type = MortorType::Rear;
  Ref<WheelCollider> Wheel_FL;
  Ref<WheelCollider> Wheel_FR;
  Ref<WheelCollider> Wheel_RL;
  Ref<WheelCollider> Wheel_RR;
  std::vector<float> GearRatio;
  int32_t CurrentGear = 0;
  float EngineTorque = 600;
  float MaxEngineRPM = 3000;
  float MinEngineRPM = 1000;
  float SteerAngle = 10;
  Ref<GameObject> COM;
  float Speed = 0;
  float maxSpeed = 150;
  Ref<AudioSource> skidAudio;
  Ref<AudioSource> engineAudio;  // the engine's sound; the car's own audio source unless set
  float EngineRPM = 0;
  float motorInput = 0;
  bool IsEngineStarted = false;
  Vec2 inputAxis{0, 0};
  bool inputBrake = false;
  float steerAngleTemp = 0;
  float audiopitch = 0;
  float latestMotorInput = 0;
  float pitch = 1;  // the engine sound's pitch of this frame

  static constexpr float kBrakeTorque = 1000;
  static constexpr float kSkidSlip = 10;

 private:
  Transient<Vec3> lastPosition_;
  Transient<bool> hasLastPosition_;
};

}  // namespace morkel
