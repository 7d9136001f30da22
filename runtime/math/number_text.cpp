// number_text.cpp: locale-free number formatting and parsing on std::to_chars / std::from_chars.
#include "runtime/math/number_text.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace morkel {

namespace {

// A finite non-zero magnitude as significant digits d0 d1 d2 ... meaning d0.d1d2... x 10^exponent.
struct DecimalDigits {
  std::string digits;
  // The power of ten of the first digit, not of the last: 1234.5 is held as digits "12345" with
  // exponent 3.
  int exponent = 0;
};

// Splits std::to_chars' scientific output ("1.2345e+07", "5e-03") and drops trailing zeros.
DecimalDigits Decompose(const char* begin, const char* end) {
  DecimalDigits result;
  const char* p = begin;
  // The point can be dropped because scientific form puts it right after the first digit, so the
  // exponent alone fixes the scale.
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') result.digits += *p;
  }
  // std::to_chars writes no terminating zero, so the exponent is copied into a string before atoi
  // reads it; atoi takes the sign and the leading zero of "+07" or "-05" as they are.
  if (p != end) result.exponent = std::atoi(std::string(p + 1, end).c_str());
  while (result.digits.size() > 1 && result.digits.back() == '0') result.digits.pop_back();
  return result;
}

// Lays out the digits in fixed form, or in scientific form when the exponent is below -4 or at
// least `scientificFrom`.
std::string Layout(bool negative, const DecimalDigits& decimal, int scientificFrom) {
  std::string text = negative ? "-" : "";
  const std::string& digits = decimal.digits;
  int exponent = decimal.exponent;
  int count = static_cast<int>(digits.size());
  if (exponent < -4 || exponent >= scientificFrom) {
    text += digits[0];
    if (count > 1) text += "." + digits.substr(1);
    int magnitude = std::abs(exponent);
    text += exponent < 0 ? "E-" : "E+";
    // The exponent has at least two digits, so 7 is written "E+07".
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
  } else if (exponent < 0) {
    // Digits "5" with exponent -3 get two zeros after the point: "0.005".
    text += "0." + std::string(-exponent - 1, '0') + digits;
  } else if (count <= exponent + 1) {
    // An integer with its dropped trailing zeros put back: digits "12" with exponent 3 give
    // "1200".
    text += digits + std::string(exponent + 1 - count, '0');
  } else {
    // The point falls inside the digits: "12345" with exponent 2 gives "123.45".
    text += digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  }
  return text;
}

// The texts for NaN, infinities and zero (of either sign); false for other values.
bool SpecialText(float v, std::string& text) {
  if (std::isnan(v)) {
    text = "NaN";
  } else if (std::isinf(v)) {
    text = v < 0 ? "-Infinity" : "Infinity";
  } else if (v == 0.0f) {
    text = "0";
  } else {
    return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Only `text` is folded to lower case, so `lowerWord` must already be lower case. Folding covers
// ASCII letters alone and so does not depend on the locale.
bool EqualsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerWord[i]) return false;
  }
  return true;
}

// For a well-formed unsigned decimal ("123.45e-6") with a non-zero digit: whether its value is
// below one, i.e. whether an out-of-range parse underflowed rather than overflowed.
bool IsBelowOne(std::string_view number) {
  int integerDigits = 0;
  // The power of ten of the first non-zero digit; the minimum int means none has been found yet.
  // "123.45e-6" gives 2, and adding the exponent -6 gives -4, so the value is below one.
  int leadingPower = std::numeric_limits<int>::min();
  size_t i = 0;
  for (; i < number.size() && IsDigit(number[i]); ++i, ++integerDigits) {
    if (number[i] != '0' && leadingPower == std::numeric_limits<int>::min()) leadingPower = -static_cast<int>(i);
  }
  if (leadingPower != std::numeric_limits<int>::min()) leadingPower += integerDigits - 1;
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && IsDigit(number[i]); ++i) {
      // The index counts the point too, so the first digit after it gets power -1. In "0.05" the 5
      // is at index 3 after one integer digit, which gives -2.
      if (number[i] != '0' && leadingPower == std::numeric_limits<int>::min())
        leadingPower = integerDigits - static_cast<int>(i);
    }
  }
  if (leadingPower == std::numeric_limits<int>::min()) return true;
  int exponent = 0;
  if (i < number.size()) {
    bool negativeExponent = number[++i] == '-';
    if (number[i] == '-' || number[i] == '+') ++i;
    // The cap stops a very long exponent from overflowing int.
    for (; i < number.size(); ++i) exponent = std::min(exponent * 10 + (number[i] - '0'), 1000000);
    if (negativeExponent) exponent = -exponent;
  }
  return leadingPower + exponent < 0;
}

}  // namespace

std::string FormatFloat(float v) {
  std::string text;
  if (SpecialText(v, text)) return text;
  char buffer[64];
  // Precision 6 means seven significant digits, rounded before the layout is chosen: 12345678
  // becomes "1.234568E+07".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v), std::chars_format::scientific, 6);
  return Layout(v < 0, Decompose(buffer, result.ptr), 7);
}

std::string FormatShortest(float v) {
  std::string text;
  if (SpecialText(v, text)) return text;
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v), std::chars_format::scientific);
  DecimalDigits decimal = Decompose(buffer, result.ptr);
  // Fixed form is kept as long as every integer digit is significant: 16777216 has eight digits
  // and exponent 7 and is written in full, while 10000000 has one digit and becomes "1E+07".
  return Layout(v < 0, decimal, std::max(7, static_cast<int>(decimal.digits.size())));
}

bool TryParseFloat(std::string_view text, float& out) {
  // Set first so that each failure leaves 0, which ParseFloat returns without looking at the
  // result.
  out = 0.0f;
  text = Trim(text);
  bool negative = false;
  // The sign is taken off here because std::from_chars rejects a leading '+'. A second sign, as in
  // "+-1", then fails the digit test below.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // Words are matched here and not left to std::from_chars, which would also accept "inf".
  if (!IsDigit(text.front()) && text.front() != '.') {
    if (EqualsIgnoringCase(text, "nan")) {
      out = std::numeric_limits<float>::quiet_NaN();
      return true;
    }
    if (EqualsIgnoringCase(text, "infinity")) {
      out = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
      return true;
    }
    return false;
  }
  const char* end = text.data() + text.size();
  float value = 0.0f;
  auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ptr != end) return false;
  // An out-of-range result leaves `value` unset, so the text itself decides: "1e-60" succeeds as
  // 0, "1e60" fails.
  if (error == std::errc::result_out_of_range) {
    if (!IsBelowOne(text)) return false;
    value = 0.0f;
  } else if (error != std::errc()) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

float ParseFloat(std::string_view text) {
  float value = 0.0f;
  TryParseFloat(text, value);
  return value;
}

bool TryParseInt32(std::string_view text, int32_t& out) {
  out = 0;
  text = Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this test "+-5" would pass, since std::from_chars accepts the remaining "-5".
    if (text.empty() || !IsDigit(text.front())) return false;
  }
  size_t firstDigit = !text.empty() && text.front() == '-' ? 1 : 0;
  if (text.size() <= firstDigit || !IsDigit(text[firstDigit])) return false;
  const char* end = text.data() + text.size();
  int32_t value = 0;
  auto [ptr, error] = std::from_chars(text.data(), end, value, 10);
  // Overflow and leftover characters, as in "12.5", both fail with `out` still 0.
  if (error != std::errc() || ptr != end) return false;
  out = value;
  return true;
}

int32_t ParseInt32(std::string_view text) {
  int32_t value = 0;
  TryParseInt32(text, value);
  return value;
}

std::string FormatHex(int32_t v) {
  char buffer[16];
  // The unsigned cast gives negative numbers their two's complement digits: -1 becomes "FFFFFFFF".
  // Nothing is padded, so 10 is just "A".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint32_t>(v), 16);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string FormatBool(bool v) { return v ? "True" : "False"; }

std::string FormatZeroPadded(float v, int digits) {
  assert(digits >= 0 && digits <= 64);
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  // Halves round away from zero, so 2.5 gives 3, unlike RoundToInt.
  double rounded = std::round(static_cast<double>(v));
  // The largest float has 39 digits; fixed notation with no fraction writes it exactly.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(rounded), std::chars_format::fixed, 0);
  std::string body(buffer, result.ptr);
  size_t width = static_cast<size_t>(std::clamp(digits, 0, 64));
  if (body.size() < width) body.insert(0, width - body.size(), '0');
  // The sign is added after padding and is not counted in the width: -5 with three digits gives
  // "-005". A value such as -0.4 rounds to negative zero, which is not below 0, and so gets no
  // minus.
  return rounded < 0 ? "-" + body : body;
}

std::string FormatLocalDate(std::time_t t) {
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return "";
  // Twelve-hour clock without a morning or afternoon mark: hour 0 reads 12 and hour 13 reads 01.
  int hour = local.tm_hour % 12;
  if (hour == 0) hour = 12;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d.%02d.%02d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, hour, local.tm_min);
  return buffer;
}

}  // namespace morkel
