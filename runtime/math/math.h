// math.h: the vectors, rotations and scalar helpers the game computes with, on GLM.
//
// Axes: +X right, +Y up, +Z forward. Rotations are unit quaternions; q * v rotates v.
// A positive angle about +Y turns forward towards right; about +X turns forward down.
// Euler angles are in degrees and applied Z first, then X, then Y (q = qy * qx * qz);
// angles read back lie in [0, 360).
// Every blend named Lerp or Slerp clamps its factor to [0, 1]; the Unclamped forms do not.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <limits>

namespace morkel {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // constructed as Quat(w, x, y, z)
using Mat4 = glm::mat4;  // column-major, as GLM

// An RGBA colour with float channels in [0, 1].
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1) : r(red), g(green), b(blue), a(alpha) {}
  bool operator==(const Color&) const = default;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  // "#RRGGBB" or "#RRGGBBAA"; anything else gives white.
  static Color FromHex(const char* hex);
};

// An axis-aligned box.
struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Extents() const { return (max - min) * 0.5f; }
};

namespace Vector3 {
inline constexpr Vec3 zero{0, 0, 0};
inline constexpr Vec3 one{1, 1, 1};
inline constexpr Vec3 up{0, 1, 0};
inline constexpr Vec3 down{0, -1, 0};
inline constexpr Vec3 forward{0, 0, 1};
inline constexpr Vec3 back{0, 0, -1};
inline constexpr Vec3 right{1, 0, 0};
inline constexpr Vec3 left{-1, 0, 0};
}  // namespace Vector3

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
inline constexpr float kMaxFloat = std::numeric_limits<float>::max();
inline constexpr float kEpsilon = 1.401298e-45f;

// ---- scalars ----
float Clamp(float value, float low, float high);
int Clamp(int value, int low, int high);
float Clamp01(float value);
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float value);  // clamped to [0, 1]; 0 when a == b
float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);
float DeltaAngle(float current, float target);  // shortest signed difference in (-180, 180]
float LerpAngle(float a, float b, float t);
float Repeat(float t, float length);
float PingPong(float t, float length);
float SmoothStep(float from, float to, float t);
// One step of a critically damped spring towards target: updates velocity and never passes the
// target; the target is taken as no farther than maxSpeed * smoothTime away, which caps the speed.
// A deltaTime <= 0 changes nothing.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = kInfinity);
bool Approximately(float a, float b);
float Sign(float value);  // 1 for value >= 0, else -1
// The integer forms saturate at the int range and give 0 for NaN.
int RoundToInt(float value);  // halves to even
int FloorToInt(float value);
int CeilToInt(float value);

// ---- vectors ----
float Magnitude(Vec3 v);
float SqrMagnitude(Vec3 v);
float Distance(Vec3 a, Vec3 b);
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
Vec3 Normalized(Vec3 v);  // a vector shorter than 1e-5 gives zero
Vec3 Scale(Vec3 a, Vec3 b);  // multiplied axis by axis
Vec3 ClampMagnitude(Vec3 v, float maxLength);
Vec3 Project(Vec3 v, Vec3 onNormal);  // zero when onNormal is zero
Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal);
float Angle(Vec3 from, Vec3 to);  // degrees in [0, 180]
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
Vec3 Lerp(Vec3 a, Vec3 b, float t);
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta);
// Spherical blend of two directions, interpolating both angle and length; t clamped to [0, 1].
Vec3 Slerp(Vec3 a, Vec3 b, float t);
Vec3 SlerpUnclamped(Vec3 a, Vec3 b, float t);
Vec3 Reflect(Vec3 direction, Vec3 normal);
Vec3 Min(Vec3 a, Vec3 b);
Vec3 Max(Vec3 a, Vec3 b);
float Magnitude(Vec2 v);
Vec2 Normalized(Vec2 v);
Vec2 Lerp(Vec2 a, Vec2 b, float t);
Vec2 ClampMagnitude(Vec2 v, float maxLength);
Color Lerp(Color a, Color b, float t);

// ---- rotations ----
Quat Identity();
Quat Euler(float x, float y, float z);
Quat Euler(Vec3 degrees);
// The exact inverse of Euler, each angle in [0, 360). At x = 90 or 270, where y and z turn about
// the same axis, z reads 0 and y carries the whole turn.
Vec3 EulerAngles(Quat q);
Quat AngleAxis(float degrees, Vec3 axis);
// Rotation whose forward axis points along `forward` and whose up axis lies in the plane of
// `forward` and `up`. A zero forward gives identity. When forward is parallel to up the result
// still points its forward axis along `forward`; its up then lies along world back when forward
// points up and along world forward when it points down (a pure pitch of -90 or +90 degrees);
// for any other forward parallel to `up`, world up takes its place.
Quat LookRotation(Vec3 forward, Vec3 up = Vector3::up);
Quat FromToRotation(Vec3 from, Vec3 to);
Quat Slerp(Quat a, Quat b, float t);
Quat SlerpUnclamped(Quat a, Quat b, float t);
Quat Lerp(Quat a, Quat b, float t);  // normalised linear blend, shortest way round
Quat Inverse(Quat q);
Quat RotateTowards(Quat from, Quat to, float maxDegreesDelta);
float Angle(Quat a, Quat b);  // degrees
Vec3 Rotate(Quat q, Vec3 v);
Quat Normalized(Quat q);

// ---- matrices ----
Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale);
Vec3 MultiplyPoint(const Mat4& m, Vec3 point);  // with the perspective divide
Vec3 MultiplyPoint3x4(const Mat4& m, Vec3 point);
Vec3 MultiplyVector(const Mat4& m, Vec3 direction);
Mat4 Inverse(const Mat4& m);

}  // namespace morkel
