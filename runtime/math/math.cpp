// math.cpp: the scalar, vector, rotation and matrix helpers declared in math.h.
#include "runtime/math/math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace morkel {

namespace {

constexpr float kNormalizeEpsilon = 1e-5f;

// Saturating conversion of an already integral double; NaN gives 0.
int SaturateToInt(double integral) {
  if (std::isnan(integral)) return 0;
  constexpr double kLow = static_cast<double>(std::numeric_limits<int>::min());
  constexpr double kHigh = static_cast<double>(std::numeric_limits<int>::max());
  if (integral <= kLow) return std::numeric_limits<int>::min();
  if (integral >= kHigh) return std::numeric_limits<int>::max();
  return static_cast<int>(static_cast<int64_t>(integral));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A unit vector perpendicular to `unit`, used when a rotation axis is undetermined.
Vec3 AnyPerpendicular(Vec3 unit) {
  Vec3 axis = glm::cross(unit, Vector3::up);
  if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(unit, Vector3::right);
  return glm::normalize(axis);
}

// Degrees in (-360, 360) to a float in [0, 360), with -0 and values rounding up to 360 read as 0.
float WrapDegrees(double degrees) {
  if (degrees < 0) degrees += 360.0;
  float wrapped = static_cast<float>(degrees);
  if (wrapped >= 360.0f || wrapped <= 0.0f) wrapped = 0.0f;
  return wrapped;
}

}  // namespace

Color Color::FromHex(const char* hex) {
  if (hex == nullptr || hex[0] != '#') return White();
  size_t length = std::strlen(hex + 1);
  if (length != 6 && length != 8) return White();
  float channels[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < length / 2; ++i) {
    int high = HexDigit(hex[1 + 2 * i]);
    int low = HexDigit(hex[2 + 2 * i]);
    if (high < 0 || low < 0) return White();
    channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}

// ---- scalars ----

float Clamp(float value, float low, float high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

int Clamp(int value, int low, int high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float Repeat(float t, float length) {
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
  float wrapped = Repeat(t, length * 2.0f);
  return length - std::fabs(wrapped - length);
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

// A critically damped spring towards `target`, integrated with the usual rational approximation
// of exp(-omega * dt). The step never passes the target, and the change per call is limited to
// maxSpeed * smoothTime. A non-positive deltaTime leaves everything unchanged.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTarget = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
    output = originalTarget;
    velocity = 0.0f;
  }
  return output;
}

bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8.0f);
}

float Sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

// Rounds in double, where every float and its halves are exact, so the result does not depend
// on the floating-point environment's rounding mode.
int RoundToInt(float value) {
  double v = value;
  double low = std::floor(v);
  double fraction = v - low;
  double rounded = low;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(low, 2.0) != 0.0)) rounded = low + 1.0;
  return SaturateToInt(rounded);
}

int FloorToInt(float value) { return SaturateToInt(std::floor(static_cast<double>(value))); }

int CeilToInt(float value) { return SaturateToInt(std::ceil(static_cast<double>(value))); }

// ---- vectors ----

float Magnitude(Vec3 v) { return std::sqrt(glm::dot(v, v)); }

float SqrMagnitude(Vec3 v) { return glm::dot(v, v); }

float Distance(Vec3 a, Vec3 b) { return Magnitude(a - b); }

float Dot(Vec3 a, Vec3 b) { return glm::dot(a, b); }

Vec3 Cross(Vec3 a, Vec3 b) { return glm::cross(a, b); }

Vec3 Normalized(Vec3 v) {
  float length = Magnitude(v);
  if (length > kNormalizeEpsilon) return v / length;
  return Vector3::zero;
}

Vec3 Scale(Vec3 a, Vec3 b) { return a * b; }

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
  float sqrLength = SqrMagnitude(v);
  if (sqrLength > maxLength * maxLength) return v / std::sqrt(sqrLength) * maxLength;
  return v;
}

Vec3 Project(Vec3 v, Vec3 onNormal) {
  float sqrLength = SqrMagnitude(onNormal);
  if (sqrLength < 1e-15f) return Vector3::zero;
  return onNormal * (glm::dot(v, onNormal) / sqrLength);
}

Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal) { return v - Project(v, planeNormal); }

float Angle(Vec3 from, Vec3 to) {
  float denominator = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
  if (denominator < 1e-15f) return 0.0f;
  float cosine = Clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(cosine) * kRad2Deg;
}

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  return Angle(from, to) * Sign(glm::dot(axis, glm::cross(from, to)));
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta) {
  Vec3 toTarget = target - current;
  float sqrDistance = SqrMagnitude(toTarget);
  if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta))
    return target;
  return current + toTarget / std::sqrt(sqrDistance) * maxDistanceDelta;
}

Vec3 Slerp(Vec3 a, Vec3 b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

// Turns a's direction towards b's in their common plane by t of the angle between them while the
// length goes linearly from |a| to |b|. Opposite directions turn about an arbitrary perpendicular
// axis; a zero input falls back to the linear blend.
Vec3 SlerpUnclamped(Vec3 a, Vec3 b, float t) {
  float lengthA = Magnitude(a);
  float lengthB = Magnitude(b);
  if (lengthA < kNormalizeEpsilon || lengthB < kNormalizeEpsilon) return LerpUnclamped(a, b, t);
  Vec3 dirA = a / lengthA;
  Vec3 dirB = b / lengthB;
  float length = lengthA + (lengthB - lengthA) * t;
  float cosine = Clamp(glm::dot(dirA, dirB), -1.0f, 1.0f);
  if (cosine > 0.9999995f) return Normalized(LerpUnclamped(dirA, dirB, t)) * length;
  Vec3 axis = glm::cross(dirA, dirB);
  float axisLength = Magnitude(axis);
  float angle = std::acos(cosine);
  axis = axisLength > 1e-6f ? axis / axisLength : AnyPerpendicular(dirA);
  return glm::angleAxis(angle * t, axis) * dirA * length;
}

Vec3 Reflect(Vec3 direction, Vec3 normal) { return direction - 2.0f * glm::dot(normal, direction) * normal; }

Vec3 Min(Vec3 a, Vec3 b) { return glm::min(a, b); }

Vec3 Max(Vec3 a, Vec3 b) { return glm::max(a, b); }

float Magnitude(Vec2 v) { return std::sqrt(glm::dot(v, v)); }

Vec2 Normalized(Vec2 v) {
  float length = Magnitude(v);
  if (length > kNormalizeEpsilon) return v / length;
  return Vec2(0.0f);
}

Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * Clamp01(t); }

Vec2 ClampMagnitude(Vec2 v, float maxLength) {
  float sqrLength = glm::dot(v, v);
  if (sqrLength > maxLength * maxLength) return v / std::sqrt(sqrLength) * maxLength;
  return v;
}

Color Lerp(Color a, Color b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// ---- rotations ----

Quat Identity() { return Quat(1, 0, 0, 0); }

Quat Euler(float x, float y, float z) {
  Quat qx = glm::angleAxis(x * kDeg2Rad, Vector3::right);
  Quat qy = glm::angleAxis(y * kDeg2Rad, Vector3::up);
  Quat qz = glm::angleAxis(z * kDeg2Rad, Vector3::forward);
  return qy * qx * qz;
}

Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

// With R = Ry(y) Rx(x) Rz(z): R12 = -sin x, (R10, R11) = cos x (sin z, cos z), and R Rz(z)^T =
// Ry(y) Rx(x) has (R00, R20) = (cos y, -sin y). Taking y from that product keeps it exact even
// when cos x is tiny; when cos x vanishes (x = +-90) z is set to 0 and y carries the whole turn.
// Works in double on the renormalised quaternion so that right angles read back exactly.
Vec3 EulerAngles(Quat q) {
  double w = q.w, x = q.x, y = q.y, z = q.z;
  double norm = std::sqrt(w * w + x * x + y * y + z * z);
  if (norm == 0.0) return Vector3::zero;
  w /= norm, x /= norm, y /= norm, z /= norm;
  double r00 = 1 - 2 * (y * y + z * z), r01 = 2 * (x * y - w * z);
  double r10 = 2 * (x * y + w * z), r11 = 1 - 2 * (x * x + z * z), r12 = 2 * (y * z - w * x);
  double r20 = 2 * (x * z - w * y), r21 = 2 * (y * z + w * x);
  constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
  double cosX = std::hypot(r10, r11);
  double angleX, angleZ;
  if (cosX < 1e-6) {
    angleX = r12 < 0 ? 90.0 : -90.0;
    angleZ = 0.0;
  } else {
    angleX = std::atan2(-r12, cosX) * kToDegrees;
    angleZ = std::atan2(r10, r11) * kToDegrees;
  }
  double cosZ = std::cos(angleZ / kToDegrees), sinZ = std::sin(angleZ / kToDegrees);
  double m00 = r00 * cosZ - r01 * sinZ;
  double m20 = r20 * cosZ - r21 * sinZ;
  double angleY = std::atan2(-m20, m00) * kToDegrees;
  return {WrapDegrees(angleX), WrapDegrees(angleY), WrapDegrees(angleZ)};
}

Quat AngleAxis(float degrees, Vec3 axis) {
  Vec3 unit = Normalized(axis);
  if (unit == Vector3::zero) return Identity();
  return glm::angleAxis(degrees * kDeg2Rad, unit);
}

// When forward is parallel to up (or up is zero), up falls back to world back for a forward with
// a positive y and to world forward otherwise; that is the rotation a pure pitch of -90 or +90
// degrees gives, so the right axis stays world right. Any other degenerate forward uses world up.
Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = Normalized(forward);
  if (f == Vector3::zero) return Identity();
  Vec3 right = glm::cross(up, f);
  if (SqrMagnitude(right) < 1e-12f * std::max(1.0f, SqrMagnitude(up))) {
    Vec3 fallback = std::fabs(f.y) > 0.5f ? (f.y > 0 ? Vector3::back : Vector3::forward) : Vector3::up;
    right = glm::cross(fallback, f);
  }
  right = glm::normalize(right);
  Vec3 trueUp = glm::cross(f, right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, trueUp, f)));
}

// Built in double from the half-way direction h (turning a onto h twice turns it onto b), so that
// nearly opposite directions, whose sum is mostly cancellation, still come out right. Exactly
// opposite ones turn 180 degrees about an arbitrary perpendicular axis; a zero input gives identity.
Quat FromToRotation(Vec3 from, Vec3 to) {
  if (Normalized(from) == Vector3::zero || Normalized(to) == Vector3::zero) return Identity();
  glm::dvec3 a = glm::normalize(glm::dvec3(from));
  glm::dvec3 b = glm::normalize(glm::dvec3(to));
  glm::dvec3 sum = a + b;
  double sumLength = glm::length(sum);
  if (sumLength < 1e-12) {
    Vec3 axis = AnyPerpendicular(Vec3(a));
    return Quat(0, axis.x, axis.y, axis.z);
  }
  glm::dvec3 half = sum / sumLength;
  glm::dvec3 axis = glm::cross(a, half);
  return Normalized(Quat(static_cast<float>(glm::dot(a, half)), static_cast<float>(axis.x),
                         static_cast<float>(axis.y), static_cast<float>(axis.z)));
}

Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

// The shorter of the two arcs; nearly equal rotations blend linearly to avoid dividing by a tiny
// sine.
Quat SlerpUnclamped(Quat a, Quat b, float t) {
  float cosine = glm::dot(a, b);
  if (cosine < 0.0f) {
    b = -b;
    cosine = -cosine;
  }
  if (cosine > 0.9995f) return Normalized(a * (1.0f - t) + b * t);
  float angle = std::acos(cosine);
  float sine = std::sin(angle);
  return Normalized(a * (std::sin((1.0f - t) * angle) / sine) + b * (std::sin(t * angle) / sine));
}

Quat Lerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  if (glm::dot(a, b) < 0.0f) b = -b;
  return Normalized(a * (1.0f - t) + b * t);
}

Quat Inverse(Quat q) { return glm::inverse(q); }

Quat RotateTowards(Quat from, Quat to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

// From the relative rotation's half-angle via atan2, which stays exact for small angles where
// acos of the dot product would not.
float Angle(Quat a, Quat b) {
  Quat relative = glm::conjugate(a) * b;
  float vectorLength = std::sqrt(relative.x * relative.x + relative.y * relative.y + relative.z * relative.z);
  return 2.0f * std::atan2(vectorLength, std::fabs(relative.w)) * kRad2Deg;
}

Vec3 Rotate(Quat q, Vec3 v) { return q * v; }

Quat Normalized(Quat q) {
  float length = std::sqrt(glm::dot(q, q));
  if (length < 1e-12f) return Identity();
  return q / length;
}

// ---- matrices ----

Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale) {
  Mat4 m = glm::mat4_cast(Normalized(rotation));
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1.0f);
  return m;
}

// A zero w (a point mapped to infinity) skips the divide rather than producing infinities.
Vec3 MultiplyPoint(const Mat4& m, Vec3 point) {
  Vec4 v = m * Vec4(point, 1.0f);
  if (v.w == 0.0f) return Vec3(v);
  return Vec3(v) / v.w;
}

Vec3 MultiplyPoint3x4(const Mat4& m, Vec3 point) { return Vec3(m * Vec4(point, 1.0f)); }

Vec3 MultiplyVector(const Mat4& m, Vec3 direction) { return glm::mat3(m) * direction; }

Mat4 Inverse(const Mat4& m) { return glm::inverse(m); }

}  // namespace morkel
