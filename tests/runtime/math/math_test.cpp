// math_test.cpp: axis and Euler conventions, look rotations, blends and matrix helpers of math.h.
#include "runtime/math/math.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>

namespace morkel {
namespace {

// Pins down the conventions and edge cases of the math helpers: what Euler angles mean and how
// they read back, how rotations are built and blended, and how scalars, vectors, matrices and
// colours behave at their limits. Results that pass through trigonometry are compared within a
// tolerance, by component for vectors and up to sign for quaternions. Exact comparison is kept for
// results that must come out precisely, such as fallbacks for degenerate input, clamped ends and
// right angles. Angles are in degrees, with forward along +z, right along +x and up along +y.
constexpr float kTolerance = 1e-5f;

// Compares each component by itself, so a failure tells which axis is off.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Two quaternions describe the same rotation when they agree up to sign.
void ExpectSameRotation(Quat actual, Quat expected, float tolerance = 1e-5f) {
  // For unit quaternions the dot product is the cosine of half the angle between the rotations.
  // That is flat near 1, so the default tolerance of 1e-5 still lets through a difference of about
  // half a degree.
  EXPECT_NEAR(std::fabs(glm::dot(actual, expected)), 1.0f, tolerance)
      << "actual (" << actual.w << ", " << actual.x << ", " << actual.y << ", " << actual.z << ") expected ("
      << expected.w << ", " << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// ---- Euler angles ----

TEST(EulerTest, EachAxisTurnsTheWayTheConventionSays) {
  // Positive yaw turns forward to the right, positive pitch tips it down, and positive roll lifts
  // the right side up.
  ExpectNear(Euler(0, 90, 0) * Vector3::forward, Vector3::right);
  ExpectNear(Euler(90, 0, 0) * Vector3::forward, Vector3::down);
  ExpectNear(Euler(0, 0, 90) * Vector3::right, Vector3::up);
  ExpectNear(Euler(0, 0, 90) * Vector3::forward, Vector3::forward);
}

TEST(EulerTest, AppliesZThenXThenY) {
  Quat qx = AngleAxis(30, Vector3::right);
  Quat qy = AngleAxis(40, Vector3::up);
  Quat qz = AngleAxis(50, Vector3::forward);
  // The rightmost factor acts on a vector first, so this product rolls, then pitches, then yaws.
  ExpectSameRotation(Euler(30, 40, 50), qy * qx * qz);
  ExpectSameRotation(Euler(Vec3(30, 40, 50)), qy * qx * qz);
  // Yaw outside pitch: a pitched-down forward keeps pitching down after the yaw, towards the right.
  Vec3 pitchedThenYawed = Euler(45, 90, 0) * Vector3::forward;
  // Pitch 45 takes (0, 0, 1) to (0, -0.707, 0.707); yaw 90 then carries the z part over to x,
  // giving (0.707, -0.707, 0).
  ExpectNear(pitchedThenYawed, Vec3(std::sqrt(0.5f), -std::sqrt(0.5f), 0));
  // Roll innermost: rolling first leaves forward alone, so only pitch and yaw move it.
  ExpectNear(Euler(45, 90, 70) * Vector3::forward, pitchedThenYawed);
}

// Angles given to Euler, and the triple expected from EulerAngles after wrapping into 0 up to 360.
struct EulerCase {
  Vec3 in;
  Vec3 expected;
};

TEST(EulerTest, ReadsBackNormalisedAngles) {
  // Pitches here stay within 90 degrees of level. A steeper one shares its rotation with another
  // triple, as (100, 0, 0) does with (80, 180, 180), so it need not read back as entered.
  const EulerCase cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 90, 0}, {0, 90, 0}},
      {{90, 0, 0}, {90, 0, 0}},
      {{-90, 0, 0}, {270, 0, 0}},
      {{0, 0, 90}, {0, 0, 90}},
      {{0, 180, 0}, {0, 180, 0}},
      {{0, -90, 0}, {0, 270, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{-30, 400, -90}, {330, 40, 270}},
      {{10, 359, 1}, {10, 359, 1}},
      {{89.5f, 20, 30}, {89.5f, 20, 30}},
      {{271, 200, 300}, {271, 200, 300}},
      {{0, 0, -0.001f}, {0, 0, 359.999f}},
  };
  for (const EulerCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "Euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
    Vec3 angles = EulerAngles(Euler(c.in));
    // The tolerance is wider because yaw and roll grow sensitive to float rounding as pitch nears
    // 90, as in the 89.5 and 271 cases. The comparison doesn't wrap: 359.999 read back for an
    // expected 0 would fail.
    ExpectNear(angles, c.expected, 2e-3f);
  }
}

TEST(EulerTest, RightAnglesReadBackExactly) {
  const Vec3 cases[] = {{0, 90, 0}, {90, 0, 0}, {0, 0, 90}, {0, 180, 0}, {0, 270, 0}, {270, 0, 0}, {0, 0, 0}};
  for (Vec3 in : cases) {
    Vec3 angles = EulerAngles(Euler(in));
    EXPECT_EQ(angles, in) << "Euler(" << in.x << ", " << in.y << ", " << in.z << ") read back (" << angles.x
                          << ", " << angles.y << ", " << angles.z << ")";
    // EXPECT_EQ takes -0 and 0 as equal, so the sign bit needs a check of its own.
    EXPECT_FALSE(std::signbit(angles.x) || std::signbit(angles.y) || std::signbit(angles.z));
  }
}

// Straight up or down, many yaw and roll pairs give one rotation. The rule fixed here is that z
// reads exactly 0 and y carries the combined turn.
TEST(EulerTest, GimbalLockPutsTheWholeTurnInY) {
  // At x = +90 yaw and roll turn about the same world axis, so only y - z is determined.
  Vec3 angles = EulerAngles(Euler(90, 30, 20));
  EXPECT_EQ(angles.x, 90.0f);
  EXPECT_EQ(angles.z, 0.0f);
  EXPECT_NEAR(angles.y, 10.0f, 1e-3f);
  // At x = -90 it is y + z.
  angles = EulerAngles(Euler(-90, 30, 20));
  EXPECT_EQ(angles.x, 270.0f);
  EXPECT_EQ(angles.z, 0.0f);
  // 30 + 20 = 50 here, against 30 - 20 = 10 above.
  EXPECT_NEAR(angles.y, 50.0f, 1e-3f);
}

TEST(EulerTest, AnglesAlwaysRebuildTheSameRotationAndStayInRange) {
  for (int i = 0; i < 200; ++i) {
    // Three unrelated step sizes spread the angles over -360 up to 360 without the axes moving in
    // step, and the inputs are the same on every run.
    Vec3 in(std::fmod(i * 37.3f, 720.0f) - 360.0f, std::fmod(i * 91.7f, 720.0f) - 360.0f,
            std::fmod(i * 53.9f, 720.0f) - 360.0f);
    // Every tenth sample is forced into gimbal lock, alternating between +90 and -90.
    if (i % 10 == 0) in.x = (i % 20 == 0) ? 90.0f : -90.0f;
    Quat q = Euler(in);
    Vec3 angles = EulerAngles(q);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_GE(angles[axis], 0.0f);
      // The strict bound matters: adding 360 to a tiny negative angle can round to exactly 360 in
      // float, which has to come back as 0.
      EXPECT_LT(angles[axis], 360.0f);
    }
    // Compares rotations, not angles, since an input pitch beyond 90 legitimately reads back as a
    // different triple.
    ExpectSameRotation(Euler(angles), q);
  }
}

// ---- look and from-to rotations ----

TEST(LookRotationTest, PointsForwardAlongTheDirectionWithUpInItsPlane) {
  // Includes directions that are not unit length and one almost straight up, but none exactly
  // vertical; those are tested separately below.
  const Vec3 directions[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {3, 4, 5}, {-1, -2, 0.5f}, {0, 1, 0.001f}};
  for (Vec3 direction : directions) {
    SCOPED_TRACE(testing::Message() << direction.x << ", " << direction.y << ", " << direction.z);
    Quat q = LookRotation(direction);
    ExpectNear(q * Vector3::forward, Normalized(direction));
    // A level right axis excludes roll, and the next check excludes the upside-down solution that
    // would also have a level right axis.
    EXPECT_NEAR(Dot(q * Vector3::right, Vector3::up), 0.0f, kTolerance);
    EXPECT_GT(Dot(q * Vector3::up, Vector3::up), 0.0f);
    EXPECT_NEAR(glm::length(q), 1.0f, kTolerance);
  }
  ExpectSameRotation(LookRotation(Vector3::right), Euler(0, 90, 0));
  ExpectSameRotation(LookRotation(Vector3::forward), Identity());
}

TEST(LookRotationTest, HonoursACustomUp) {
  // The requested up is already perpendicular to forward, so the local up must land on it exactly
  // rather than merely lie in its plane.
  Quat q = LookRotation(Vector3::forward, Vector3::right);
  ExpectNear(q * Vector3::forward, Vector3::forward);
  ExpectNear(q * Vector3::up, Vector3::right);
}

TEST(LookRotationTest, AlongWorldUpOrDownStillFacesTheDirection) {
  // With forward parallel to up their cross product vanishes and gives no right axis. The rule is
  // to act as a plain pitch of -90 or +90, which keeps right where it was.
  Quat up = LookRotation(Vector3::up);
  ExpectNear(up * Vector3::forward, Vector3::up);
  ExpectNear(up * Vector3::up, Vector3::back);
  ExpectNear(up * Vector3::right, Vector3::right);
  ExpectSameRotation(up, Euler(-90, 0, 0));

  Quat down = LookRotation(Vector3::down * 5.0f);
  ExpectNear(down * Vector3::forward, Vector3::down);
  ExpectNear(down * Vector3::up, Vector3::forward);
  ExpectSameRotation(down, Euler(90, 0, 0));

  Quat alongCustomUp = LookRotation(Vector3::right, Vector3::right);
  // For a custom up along the direction only the facing is fixed; the roll is left open.
  ExpectNear(alongCustomUp * Vector3::forward, Vector3::right);
}

TEST(LookRotationTest, ZeroForwardGivesIdentity) {
  EXPECT_EQ(LookRotation(Vector3::zero), Identity());
  // A length of 1e-7 already counts as zero, so there is no direction to face and the exact
  // identity comes back.
  EXPECT_EQ(LookRotation(Vec3(1e-7f, 0, 0)), Identity());
}

TEST(FromToRotationTest, TurnsOneDirectionOntoAnother) {
  // Covers equal, exactly opposite and unnormalised directions. Exact opposites have no unique
  // turning axis, so the check looks at where the first direction lands, not at the quaternion
  // itself.
  const Vec3 pairs[][2] = {
      {{0, 0, 1}, {1, 0, 0}}, {{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, -2, 0}},
      {{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, 0, -1}},
      // Nearly opposite directions, where the usual (1 + cos, cross) form loses its precision.
      {{0, 0, 1}, {0.001f, 0, -1}}, {{1, 1, 0}, {-1, -1.0001f, 0}},
  };
  for (const auto& pair : pairs) {
    Quat q = FromToRotation(pair[0], pair[1]);
    ExpectNear(q * Normalized(pair[0]), Normalized(pair[1]));
    EXPECT_NEAR(glm::length(q), 1.0f, kTolerance);
  }
  EXPECT_EQ(FromToRotation(Vector3::zero, Vector3::up), Identity());
}

// ---- quaternion helpers ----

TEST(QuatTest, AngleInverseAndRotateTowards) {
  EXPECT_NEAR(Angle(Identity(), Euler(0, 90, 0)), 90.0f, 1e-4f);
  // From 10 to 350 the short way is 20 degrees, not 340.
  EXPECT_NEAR(Angle(Euler(0, 10, 0), Euler(0, 350, 0)), 20.0f, 1e-4f);
  // Must be exactly 0, although rounding can leave the dot product of a quaternion with itself
  // slightly off 1.
  EXPECT_EQ(Angle(Euler(12, 34, 56), Euler(12, 34, 56)), 0.0f);
  ExpectSameRotation(Inverse(Euler(10, 20, 30)) * Euler(10, 20, 30), Identity());
  ExpectNear(Rotate(Euler(0, 90, 0), Vector3::forward), Vector3::right);

  // The last argument is the largest turn in degrees: 30 of the 90 are covered here, while 500
  // stops at the target.
  Quat step = RotateTowards(Identity(), Euler(0, 90, 0), 30);
  ExpectSameRotation(step, Euler(0, 30, 0));
  ExpectSameRotation(RotateTowards(Identity(), Euler(0, 90, 0), 500), Euler(0, 90, 0));

  // A zero quaternion has no direction to normalise, so it becomes the identity instead of
  // dividing by zero.
  EXPECT_EQ(Normalized(Quat(0, 0, 0, 0)), Identity());
  EXPECT_NEAR(glm::length(Normalized(Quat(2, 0, 2, 0))), 1.0f, kTolerance);
  ExpectSameRotation(AngleAxis(90, Vec3(0, 5, 0)), Euler(0, 90, 0));
  EXPECT_EQ(AngleAxis(90, Vector3::zero), Identity());
}

TEST(QuatTest, BlendsClampAndTakeTheShortWay) {
  Quat a = Identity();
  Quat b = Euler(0, 90, 0);
  ExpectSameRotation(Slerp(a, b, 0.5f), Euler(0, 45, 0));
  // Halfway, a normalised linear blend and a spherical one agree, so both can be held to 45
  // degrees; at other values of t they may differ.
  ExpectSameRotation(Lerp(a, b, 0.5f), Euler(0, 45, 0));
  ExpectSameRotation(Slerp(a, b, 2.0f), b);
  ExpectSameRotation(Slerp(a, b, -1.0f), a);
  ExpectSameRotation(Lerp(a, b, 7.0f), b);
  ExpectSameRotation(SlerpUnclamped(a, b, 2.0f), Euler(0, 180, 0));
  // The same rotation with the opposite sign must not send the blend the long way round.
  ExpectSameRotation(Lerp(a, -b, 0.5f), Euler(0, 45, 0));
  ExpectSameRotation(Slerp(a, -b, 0.5f), Euler(0, 45, 0));
  // Blending components alone would give a quaternion shorter than 1, so Lerp has to renormalise.
  EXPECT_NEAR(glm::length(Lerp(Euler(10, 20, 30), Euler(100, 200, 300), 0.3f)), 1.0f, kTolerance);
}

// ---- scalars ----

TEST(ScalarTest, ClampedAndUnclampedBlends) {
  EXPECT_EQ(Lerp(10.0f, 20.0f, 0.25f), 12.5f);
  EXPECT_EQ(Lerp(10.0f, 20.0f, -1.0f), 10.0f);
  EXPECT_EQ(Lerp(10.0f, 20.0f, 3.0f), 20.0f);
  EXPECT_EQ(LerpUnclamped(10.0f, 20.0f, 3.0f), 40.0f);
  EXPECT_EQ(InverseLerp(10, 20, 15), 0.5f);
  EXPECT_EQ(InverseLerp(10, 20, 30), 1.0f);
  // An empty range yields 0 rather than a division by zero.
  EXPECT_EQ(InverseLerp(5, 5, 7), 0.0f);
  EXPECT_EQ(SmoothStep(0, 10, 0.5f), 5.0f);
  EXPECT_EQ(SmoothStep(0, 10, 2.0f), 10.0f);
  // 3t² - 2t³ at t = 0.25 is 0.1875 - 0.03125 = 0.15625, and over the range of 10 that makes
  // 1.5625.
  EXPECT_NEAR(SmoothStep(0, 10, 0.25f), 1.5625f, kTolerance);
  // The result is not wrapped: the short way from 350 to 10 is +20, and half of it gives 360, not
  // 0. In the next line t is clamped to 1 and the short way is -20, so the result is -10.
  EXPECT_EQ(LerpAngle(350, 10, 0.5f), 360.0f);
  EXPECT_EQ(LerpAngle(10, 350, 2.0f), -10.0f);
  ExpectNear(Lerp(Vec3(0, 0, 0), Vec3(2, 4, 6), 1.5f), Vec3(2, 4, 6));
  ExpectNear(LerpUnclamped(Vec3(0, 0, 0), Vec3(2, 4, 6), 1.5f), Vec3(3, 6, 9));
  EXPECT_EQ(Lerp(Vec2(0, 0), Vec2(2, 4), -3.0f), Vec2(0, 0));
  EXPECT_EQ(Lerp(Color::Black(), Color::White(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(Lerp(Color::Black(), Color::Clear(), 9.0f), Color::Clear());
}

TEST(ScalarTest, ClampSignAndApproximately) {
  EXPECT_EQ(Clamp(5, 0, 3), 3);
  EXPECT_EQ(Clamp(-5, 0, 3), 0);
  EXPECT_EQ(Clamp(1.5f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(Clamp01(-0.5f), 0.0f);
  // Zero counts as positive, so Sign doesn't return 0 here.
  EXPECT_EQ(Sign(0.0f), 1.0f);
  EXPECT_EQ(Sign(-0.001f), -1.0f);
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  // The tolerance grows with the values: 0.5 is negligible at a million, while 0.001 is too much
  // at 1. Against zero even 1e-30 counts as different, so no coarse absolute margin applies.
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_FALSE(Approximately(1.0f, 1.001f));
  EXPECT_FALSE(Approximately(0.0f, 1e-30f));
}

TEST(ScalarTest, MoveTowardsStopsAtTheTarget) {
  EXPECT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_EQ(MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
  EXPECT_EQ(MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
  // Steps the short way through 360. When the step covers the whole 20 degrees the target itself
  // is returned, so the result is 10 and not 370.
  EXPECT_EQ(MoveTowardsAngle(350, 10, 5), 355.0f);
  EXPECT_EQ(MoveTowardsAngle(350, 10, 50), 10.0f);
  ExpectNear(MoveTowards(Vec3(0, 0, 0), Vec3(3, 4, 0), 2.5f), Vec3(1.5f, 2, 0));
  EXPECT_EQ(MoveTowards(Vec3(0, 0, 0), Vec3(3, 4, 0), 5.0f), Vec3(3, 4, 0));
  // Already at the target, the distance is zero and must not be divided by.
  EXPECT_EQ(MoveTowards(Vec3(1, 1, 1), Vec3(1, 1, 1), 0.0f), Vec3(1, 1, 1));
}

TEST(ScalarTest, AnglesWrapAndRepeat) {
  // Differences lie above -180 and up to 180 inclusive, so a half turn reads +180 from either
  // side. For -400 to 400 the raw 800 loses two full turns and leaves 80.
  const float deltas[][3] = {{0, 90, 90},     {350, 10, 20},  {10, 350, -20}, {0, 180, 180},
                             {0, -180, 180},  {0, 540, 180},  {720, 1, 1},    {-400, 400, 80}};
  for (const auto& c : deltas) EXPECT_NEAR(DeltaAngle(c[0], c[1]), c[2], 1e-4f) << c[0] << " -> " << c[1];
  EXPECT_EQ(Repeat(7, 5), 2.0f);
  // Unlike std::fmod, which would give -1, a negative value wraps up into the range; the length
  // itself wraps to 0.
  EXPECT_EQ(Repeat(-1, 5), 4.0f);
  EXPECT_EQ(Repeat(5, 5), 0.0f);
  // The value runs up to 2 and back down over a period of 4: 3 is one past the top, 5 is 1 in the
  // next period, and -1 repeats to 3.
  EXPECT_EQ(PingPong(3, 2), 1.0f);
  EXPECT_EQ(PingPong(5, 2), 1.0f);
  EXPECT_EQ(PingPong(-1, 2), 1.0f);
}

TEST(ScalarTest, RoundToIntTiesToEvenAndSaturates) {
  // Ties go to the even neighbour, and the floats right beside 2.5 show that only a true tie does
  // so. At 8388609 floats are a whole unit apart, so adding 0.5 before flooring would give
  // 8388610. Values outside int saturate and NaN gives 0, because converting them directly is
  // undefined in C++.
  const std::pair<float, int> cases[] = {
      {0.5f, 0},        {1.5f, 2},        {2.5f, 2},           {3.5f, 4},          {-0.5f, 0},
      {-1.5f, -2},      {-2.5f, -2},      {2.4999998f, 2},     {2.5000002f, 3},    {-7.2f, -7},
      {8388609.0f, 8388609}, {1e10f, std::numeric_limits<int>::max()}, {-1e10f, std::numeric_limits<int>::min()},
      {kInfinity, std::numeric_limits<int>::max()}, {-kInfinity, std::numeric_limits<int>::min()},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(RoundToInt(value), expected) << value;
  EXPECT_EQ(FloorToInt(-0.5f), -1);
  EXPECT_EQ(FloorToInt(2.9f), 2);
  EXPECT_EQ(CeilToInt(-0.5f), 0);
  EXPECT_EQ(CeilToInt(2.1f), 3);
  EXPECT_EQ(FloorToInt(3e9f), std::numeric_limits<int>::max());
  EXPECT_EQ(CeilToInt(-3e9f), std::numeric_limits<int>::min());
  EXPECT_EQ(FloorToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(ScalarTest, SmoothDampApproachesWithoutOvershoot) {
  float velocity = 0;
  float value = 0;
  float previous = value;
  for (int frame = 0; frame < 200; ++frame) {
    // The velocity is carried from call to call through the reference, so one variable must serve
    // the whole motion. 200 frames of 1/60 s are about 11 smoothing times, enough to settle.
    value = SmoothDamp(value, 10.0f, velocity, 0.3f, 1.0f / 60.0f);
    EXPECT_GE(value, previous);
    EXPECT_LE(value, 10.0f);
    previous = value;
  }
  EXPECT_NEAR(value, 10.0f, 1e-2f);

  velocity = 0;
  float limited = SmoothDamp(0.0f, 100.0f, velocity, 1.0f, 0.1f, 5.0f);
  EXPECT_GT(limited, 0.0f);
  // At most 5 units per second for 0.1 s allows a move of 0.5, plus a little for rounding.
  EXPECT_LE(limited, 0.5f + 1e-4f);  // never faster than maxSpeed

  velocity = 3;
  // A zero time step leaves both value and velocity alone, so a paused frame doesn't lose the
  // motion.
  EXPECT_EQ(SmoothDamp(1.0f, 5.0f, velocity, 0.3f, 0.0f), 1.0f);
  EXPECT_EQ(velocity, 3.0f);

  // A large step lands on the target instead of passing it.
  velocity = 50;
  EXPECT_EQ(SmoothDamp(9.9f, 10.0f, velocity, 0.1f, 1.0f), 10.0f);
  // Arriving also clears the velocity; otherwise the next call would start by moving past the
  // target.
  EXPECT_EQ(velocity, 0.0f);
}

// ---- vectors ----

TEST(VectorTest, LengthsAndProjections) {
  EXPECT_EQ(Magnitude(Vec3(3, 4, 0)), 5.0f);
  EXPECT_EQ(SqrMagnitude(Vec3(3, 4, 0)), 25.0f);
  EXPECT_EQ(Distance(Vec3(1, 1, 1), Vec3(4, 5, 1)), 5.0f);
  EXPECT_EQ(Normalized(Vec3(0, 0, 5)), Vector3::forward);
  // Vectors this short count as zero and normalise to zero, not to a direction made of rounding
  // noise.
  EXPECT_EQ(Normalized(Vec3(9e-6f, 0, 0)), Vector3::zero);
  EXPECT_EQ(Normalized(Vec2(0, 3)), Vec2(0, 1));
  EXPECT_EQ(Normalized(Vec2(1e-6f, 0)), Vec2(0, 0));
  EXPECT_EQ(Scale(Vec3(1, 2, 3), Vec3(4, 5, 6)), Vec3(4, 10, 18));
  EXPECT_EQ(Cross(Vector3::up, Vector3::forward), Vector3::right);
  EXPECT_EQ(Dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0f);
  ExpectNear(ClampMagnitude(Vec3(0, 3, 4), 1), Vec3(0, 0.6f, 0.8f));
  // A vector within the limit is returned unchanged, hence the exact comparison.
  EXPECT_EQ(ClampMagnitude(Vec3(0, 0.3f, 0.4f), 1), Vec3(0, 0.3f, 0.4f));
  EXPECT_NEAR(Magnitude(ClampMagnitude(Vec2(6, 8), 2)), 2.0f, kTolerance);
  // The length of the axis drops out: dot 6 over squared length 4 is 1.5, times 2 gives 3. A zero
  // axis yields zero in the next line.
  EXPECT_EQ(Project(Vec3(2, 3, 4), Vec3(0, 2, 0)), Vec3(0, 3, 0));
  EXPECT_EQ(Project(Vec3(2, 3, 4), Vector3::zero), Vector3::zero);
  EXPECT_EQ(ProjectOnPlane(Vec3(2, 3, 4), Vector3::up), Vec3(2, 0, 4));
  EXPECT_EQ(Reflect(Vec3(1, -1, 0), Vector3::up), Vec3(1, 1, 0));
  EXPECT_EQ(Min(Vec3(1, 5, 3), Vec3(4, 2, 6)), Vec3(1, 2, 3));
  EXPECT_EQ(Max(Vec3(1, 5, 3), Vec3(4, 2, 6)), Vec3(4, 5, 6));
}

TEST(VectorTest, Angles) {
  EXPECT_NEAR(Angle(Vector3::forward, Vector3::right), 90.0f, 1e-4f);
  EXPECT_NEAR(Angle(Vector3::forward, Vector3::back * 3.0f), 180.0f, 1e-4f);
  EXPECT_EQ(Angle(Vector3::forward, Vector3::forward), 0.0f);
  // A zero vector has no direction, so the angle is defined as 0 instead of NaN.
  EXPECT_EQ(Angle(Vector3::zero, Vector3::forward), 0.0f);
  // The sign matches yaw: turning from forward to right about up is positive.
  EXPECT_NEAR(SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90.0f, 1e-4f);
  EXPECT_NEAR(SignedAngle(Vector3::forward, Vector3::left, Vector3::up), -90.0f, 1e-4f);
}

TEST(VectorTest, SlerpBlendsDirectionAndLength) {
  float half = std::sqrt(0.5f);
  ExpectNear(Slerp(Vector3::up, Vector3::right, 0.5f), Vec3(half, half, 0));
  // Direction and length blend separately: halfway between up and right, with a length halfway
  // between 2 and 4.
  ExpectNear(Slerp(Vector3::up * 2.0f, Vector3::right * 4.0f, 0.5f), Vec3(half, half, 0) * 3.0f);
  ExpectNear(Slerp(Vector3::up, Vector3::right, 2.0f), Vector3::right);
  ExpectNear(Slerp(Vector3::up, Vector3::right, -1.0f), Vector3::up);
  // Twice the 90 degree turn from up to right carries on to down.
  ExpectNear(SlerpUnclamped(Vector3::up, Vector3::right, 2.0f), Vector3::down);
  ExpectNear(Slerp(Vector3::up, Vector3::up * 3.0f, 0.5f), Vector3::up * 2.0f);
  // Opposite directions still turn through a perpendicular, keeping the length.
  Vec3 middle = Slerp(Vector3::up, Vector3::down, 0.5f);
  EXPECT_NEAR(Magnitude(middle), 1.0f, kTolerance);
  // Only perpendicularity is checked, since any axis across the line would be an equally valid
  // path.
  EXPECT_NEAR(Dot(middle, Vector3::up), 0.0f, kTolerance);
  ExpectNear(Slerp(Vector3::up, Vector3::down, 1.0f), Vector3::down);
  // Zero has no direction to turn from, so the result is what a linear blend gives: half of a
  // length of 2 along right.
  ExpectNear(Slerp(Vector3::zero, Vector3::right * 2.0f, 0.5f), Vector3::right);
}

// ---- matrices and colours ----

TEST(MatrixTest, TrsTransformsAndInverts) {
  Vec3 position(1, 2, 3);
  Quat rotation = Euler(10, 70, -20);
  Vec3 scale(2, 3, 0.5f);
  Mat4 m = TRS(position, rotation, scale);
  const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {-2, 5, 7}};
  for (Vec3 p : points) {
    // Scale acts first, then rotation, then translation. The uneven scale makes a wrong order show
    // up.
    Vec3 expected = position + rotation * (scale * p);
    ExpectNear(MultiplyPoint3x4(m, p), expected, 1e-4f);
    ExpectNear(MultiplyPoint(m, p), expected, 1e-4f);
    ExpectNear(MultiplyPoint3x4(Inverse(m), expected), p, 1e-4f);
  }
  // A vector is scaled and rotated but not moved, so the position must not appear in the result.
  ExpectNear(MultiplyVector(m, Vector3::forward), rotation * Vec3(0, 0, 0.5f), 1e-5f);
  ExpectNear(MultiplyPoint3x4(TRS(Vector3::zero, Identity(), Vector3::one), Vec3(4, 5, 6)), Vec3(4, 5, 6));
}

TEST(MatrixTest, MultiplyPointDividesByW) {
  Mat4 projection(1.0f);
  // Makes w come out as 2 for these points, so MultiplyPoint halves them, while MultiplyPoint3x4
  // ignores w and returns them as they were.
  projection[3][3] = 2.0f;
  ExpectNear(MultiplyPoint(projection, Vec3(2, 4, 6)), Vec3(1, 2, 3));
  ExpectNear(MultiplyPoint3x4(projection, Vec3(2, 4, 6)), Vec3(2, 4, 6));
  Mat4 perspective = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
  // With a 90 degree view and the near plane at 1, this point is a corner of the near plane: w is
  // 1, so x lands on the edge at 1 and z on -1.
  Vec3 clip = MultiplyPoint(perspective, Vec3(1, 1, -1));
  EXPECT_NEAR(clip.x, 1.0f, kTolerance);
  EXPECT_NEAR(clip.z, -1.0f, kTolerance);
}

TEST(ColorTest, FromHex) {
  // 0x99 is 153, and 153 / 255 is 0.6. Six digits imply full alpha; with eight, the last pair is
  // the alpha, and lower-case digits are accepted.
  EXPECT_EQ(Color::FromHex("#FF9900"), Color(1, 0.6f, 0, 1));
  EXPECT_EQ(Color::FromHex("#ff990080"), Color(1, 0.6f, 0, 128.0f / 255.0f));
  EXPECT_EQ(Color::FromHex("#000000"), Color::Black());
  // A missing #, a wrong digit count or a non-hex digit falls back to white, as does a null
  // pointer.
  const char* bad[] = {"FF9900", "#FF99", "#FF99001", "#GG9900", "", "#FF9900AA00"};
  for (const char* text : bad) EXPECT_EQ(Color::FromHex(text), Color::White()) << text;
  EXPECT_EQ(Color::FromHex(nullptr), Color::White());
}

}  // namespace
}  // namespace morkel
