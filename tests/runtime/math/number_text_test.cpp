// number_text_test.cpp: golden texts for every number form in number_text.h, and their round trips.
#include "runtime/math/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace morkel {
namespace {

// Compares the text forms of floats, integers, booleans and dates with exact expected strings, and
// feeds texts back through the parsers. The formatting tests are tables of value and text. Two
// further tests format a repeatable set of sampled floats and parse the result, one demanding
// identical bits and the other a seven-digit tolerance. The parsing tests call both the Try form
// and the plain form on each table entry, and expect a rejected text to give zero from both.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();

struct FloatText {
  float value;
  const char* text;
};

TEST(FormatFloatTest, Golden) {
  // Digits are rounded to seven before the text is laid out: 12345678 becomes 1.234568E+07. Plain
  // notation covers 9999999 and 0.0001, while 1e7 and 1e-5 take an exponent of at least two
  // digits. Negative zero loses its sign.
  const FloatText cases[] = {
      {12.5f, "12.5"},
      {3.000001f, "3.000001"},
      {-40.0f, "-40"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {0.1f, "0.1"},
      {0.3f + 0.6f, "0.9"},
      {1.0f / 3.0f, "0.3333333"},
      {2.0f / 3.0f, "0.6666667"},
      {-123.456f, "-123.456"},
      {100.0f, "100"},
      {1234567.0f, "1234567"},
      {9999999.0f, "9999999"},
      {1e7f, "1E+07"},
      {12345678.0f, "1.234568E+07"},
      {16777216.0f, "1.677722E+07"},
      {99999999.0f, "1E+08"},
      {0.0001f, "0.0001"},
      {0.00012345678f, "0.0001234568"},
      {0.000099999999f, "0.0001"},
      {1e-5f, "1E-05"},
      {-1.5e-7f, "-1.5E-07"},
      {1e-10f, "1E-10"},
      {1e10f, "1E+10"},
      {kMax, "3.402823E+38"},
      {-kMax, "-3.402823E+38"},
      {kDenormMin, "1.401298E-45"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  // The bit pattern is printed on failure because it tells apart values that share a text, such as
  // 0 and -0.
  for (const FloatText& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text) << std::bit_cast<uint32_t>(c.value);
}

TEST(FormatShortestTest, Golden) {
  // Here the text carries as many digits as it takes to identify the float, so 0.3f + 0.6f shows
  // 0.90000004 where FormatFloat gives 0.9. Size alone does not pick the notation: 1e7 takes an
  // exponent, yet the larger 16777216 stays plain.
  const FloatText cases[] = {
      {50.0f, "50"},
      {12.5f, "12.5"},
      {0.1f, "0.1"},
      {-2.5f, "-2.5"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {3.000001f, "3.000001"},
      {0.3f + 0.6f, "0.90000004"},
      {1.0f / 3.0f, "0.33333334"},
      {1e7f, "1E+07"},
      {16777216.0f, "16777216"},
      {123456789.0f, "1.2345679E+08"},
      {1e10f, "1E+10"},
      {0.0001f, "0.0001"},
      {1e-5f, "1E-05"},
      {kMax, "3.4028235E+38"},
      {kDenormMin, "1E-45"},
      {kNaN, "NaN"},
      {-kInf, "-Infinity"},
  };
  for (const FloatText& c : cases) EXPECT_EQ(FormatShortest(c.value), c.text) << std::bit_cast<uint32_t>(c.value);
}

// Bit patterns spread over every exponent, from a fixed generator so the run is repeatable.
std::vector<float> SampleFloats() {
  std::vector<float> values = {kMax, -kMax, kDenormMin, std::numeric_limits<float>::min(), 1.0f, 0.1f};
  uint32_t state = 12345;
  while (values.size() < 5000) {
    // Unsigned arithmetic wraps modulo 2^32. The multiplier is one more than a multiple of 4 and
    // the addend is odd, so the state visits every 32-bit value before repeating and the loop must
    // end.
    state = state * 1664525u + 1013904223u;
    float v = std::bit_cast<float>(state);
    // Infinities and NaNs are dropped because the round-trip tests subtract and compare values,
    // which means nothing for them.
    if (std::isfinite(v)) values.push_back(v);
  }
  return values;
}

TEST(FormatShortestTest, ReadsBackToTheSameFloat) {
  for (float v : SampleFloats()) {
    std::string text = FormatShortest(v);
    float back = -1;
    ASSERT_TRUE(TryParseFloat(text, back)) << text;
    // Comparing bits is stricter than ==, which treats 0 and -0 as equal. A seed of -0.0f would
    // fail here, since FormatShortest writes it as "0".
    ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v)) << text;
  }
}

// The relative bound is tightest for a leading digit of 1: half a unit in the seventh digit is
// 5e-7 of the value, and float rounding adds about 6e-8. The denorm_min term is needed for the
// tiniest values, where the product underflows to zero.
TEST(FormatFloatTest, ReadsBackWithinSevenDigits) {
  for (float v : SampleFloats()) {
    std::string text = FormatFloat(v);
    float back = 0;
    ASSERT_TRUE(TryParseFloat(text, back)) << text;
    // Half a unit in the seventh digit, plus the rounding of the read-back to float.
    EXPECT_LE(std::fabs(back - v), std::fabs(v) * 5.6e-7f + kDenormMin) << text;
  }
}

TEST(ParseFloatTest, AcceptsDecimalTexts) {
  // Numbers too small for a float are accepted and become zero, unlike those too large, which the
  // rejection test lists.
  const FloatText cases[] = {
      {12.5f, "12.5"},
      {12.5f, "  12.5\t\n"},
      {3.0f, "+3"},
      {-40.0f, "-40"},
      {0.5f, ".5"},
      {5.0f, "5."},
      {1e-5f, "1E-05"},
      {1e5f, "1e5"},
      {-2.5e-3f, "-2.5E-3"},
      {100.0f, "1e+2"},
      {3.000001f, "3.000001"},
      {kMax, "3.4028235E+38"},
      {kDenormMin, "1.401298E-45"},
      {0.0f, "1e-50"},
      {0.0f, "0.000000000000000000000000000000000000000000000000001"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
      {kInf, "+infinity"},
  };
  for (const FloatText& c : cases) {
    // No case expects -7, so an output left unwritten is noticed.
    float out = -7;
    EXPECT_TRUE(TryParseFloat(c.text, out)) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
    EXPECT_EQ(ParseFloat(c.text), c.value) << c.text;
  }
  // Signed zero and NaN stay out of the table because == cannot check them: it ignores the sign of
  // zero and is false for NaN.
  float out = 1;
  EXPECT_TRUE(TryParseFloat("-0", out));
  EXPECT_TRUE(std::signbit(out));
  EXPECT_TRUE(TryParseFloat("-1e-60", out));
  EXPECT_TRUE(out == 0.0f && std::signbit(out));
  EXPECT_TRUE(TryParseFloat("NaN", out));
  EXPECT_TRUE(std::isnan(out));
  EXPECT_TRUE(std::isnan(ParseFloat(" nan ")));
}

TEST(ParseFloatTest, RejectsEverythingElse) {
  // "inf" is refused although "Infinity" is accepted, and 3.5e39 fails for exceeding the largest
  // float, about 3.4e38.
  const char* bad[] = {"",     " ",    "1,5",  "abc",  "1.2.3", "0x10", "+-5", "--5",  "1e",   "e5",
                       ".",    "+",    "-",    "inf",  "nan(1)", "1 2",  "12a", "1e50", "-1e50", "3.5e39",
                       "1e+",  "Infinityy", "1_000"};
  for (const char* text : bad) {
    float out = 9;
    EXPECT_FALSE(TryParseFloat(text, out)) << text;
    EXPECT_EQ(out, 0.0f) << text;
    EXPECT_EQ(ParseFloat(text), 0.0f) << text;
  }
}

TEST(ParseInt32Test, AcceptsDecimal32BitTexts) {
  const std::pair<const char*, int32_t> cases[] = {
      {"0", 0},           {"42", 42},       {" -17 ", -17},  {"+5", 5},        {"007", 7},
      {"-0", 0},          {"2147483647", 2147483647},       {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"\t123\r\n", 123},
  };
  for (const auto& [text, expected] : cases) {
    int32_t out = -7;
    EXPECT_TRUE(TryParseInt32(text, out)) << text;
    EXPECT_EQ(out, expected) << text;
    EXPECT_EQ(ParseInt32(text), expected) << text;
  }
}

TEST(ParseInt32Test, RejectsEverythingElse) {
  // The first two numbers lie one step outside the 32-bit range at either end.
  const char* bad[] = {"",   " ",  "2147483648", "-2147483649", "99999999999", "1.0", "12a", "0x1F",
                       "+-1", "-+1", "- 1",       "1 000",       "abc",         "+",   "-",   "1e3"};
  for (const char* text : bad) {
    int32_t out = 9;
    EXPECT_FALSE(TryParseInt32(text, out)) << text;
    EXPECT_EQ(out, 0) << text;
    EXPECT_EQ(ParseInt32(text), 0) << text;
  }
}

TEST(FormatHexTest, Golden) {
  // Negative values print as their two's complement bits: -256 is 2^32 - 256, hence FFFFFF00.
  // Positive ones get no leading zeros.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"},           {10, "A"},          {255, "FF"},
      {-1, "FFFFFFFF"},   {0x1234ABCD, "1234ABCD"}, {std::numeric_limits<int32_t>::max(), "7FFFFFFF"},
      {std::numeric_limits<int32_t>::min(), "80000000"}, {-256, "FFFFFF00"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatHex(value), text) << value;
}

TEST(FormatBoolTest, Golden) {
  EXPECT_EQ(FormatBool(true), "True");
  EXPECT_EQ(FormatBool(false), "False");
}

TEST(FormatZeroPaddedTest, Golden) {
  struct Case {
    float value;
    int digits;
    const char* text;
  };
  // Halves round away from zero, so 2.5 gives 3 and -12.5 gives -13. The digit count is a minimum
  // that excludes the minus sign, and -0.4 loses its sign once rounded to zero. 123456789 prints
  // as 123456792, the nearest float.
  const Case cases[] = {
      {12.0f, 8, "00000012"},
      {-12.0f, 8, "-00000012"},
      {12.4f, 8, "00000012"},
      {12.5f, 8, "00000013"},
      {-12.5f, 8, "-00000013"},
      {2.5f, 8, "00000003"},
      {0.5f, 8, "00000001"},
      {-0.4f, 8, "00000000"},
      {0.0f, 8, "00000000"},
      {-0.0f, 8, "00000000"},
      {7.0f, 3, "007"},
      {12345.0f, 3, "12345"},
      {0.0f, 0, "0"},
      {123456789.0f, 8, "123456792"},
      {3e9f, 8, "3000000000"},
      {-3e9f, 8, "-3000000000"},
      {kMax, 8, "340282346638528859811704183484516925440"},
      {kNaN, 8, "NaN"},
      {kInf, 8, "Infinity"},
      {-kInf, 8, "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatZeroPadded(c.value, c.digits), c.text) << c.value;
}

TEST(FormatLocalDateTest, TwelveHourClockInLocalTime) {
  struct Case {
    int year, month, day, hour, minute;
    const char* text;
  };
  // Hours 0 and 12 both print as 12, and 18 prints as 06; the text carries no morning or afternoon
  // mark.
  const Case cases[] = {
      {2026, 12, 23, 18, 5, "2026.12.23.06.05"}, {2026, 1, 2, 0, 0, "2026.01.02.12.00"},
      {2026, 7, 4, 12, 30, "2026.07.04.12.30"},  {1999, 12, 31, 23, 59, "1999.12.31.11.59"},
      {2026, 3, 1, 1, 9, "2026.03.01.01.09"},
  };
  for (const Case& c : cases) {
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    // A negative value lets mktime work out whether daylight saving applies. A fixed 0 would shift
    // the July case by an hour in zones that observe it.
    local.tm_isdst = -1;
    std::time_t t = std::mktime(&local);
    ASSERT_NE(t, static_cast<std::time_t>(-1));
    EXPECT_EQ(FormatLocalDate(t), c.text);
  }
}

}  // namespace
}  // namespace morkel
