// number_text.h: the exact text forms of numbers that save files, wire texts and logs rely on.
// Every form is independent of the C locale: '.' is always the decimal point.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace morkel {

// General format with at most seven significant digits and no trailing zeros: "12.5", "-40",
// "3.000001", "0.0001". Scientific form when the decimal exponent is below -4 or at least 7:
// "1E-05", "1.234568E+07" (upper-case E, signed exponent of at least two digits). Ties in the exact
// binary value round to even. NaN gives "NaN", infinities "Infinity" and "-Infinity". Negative zero
// gives "0", so values that compare equal always print the same.
std::string FormatFloat(float v);

// The shortest text that reads back (through ParseFloat) to exactly the same float: "50", "12.5",
// "0.1", "16777216". Scientific form, styled as in FormatFloat ("1E+10"), when the decimal exponent
// is below -4 or at least the larger of 7 and the number of significant digits. Special values as in
// FormatFloat.
std::string FormatShortest(float v);

// Reads a decimal float: surrounding whitespace, an optional sign, digits with an optional '.'
// fraction and an optional exponent ("1e5", "-2.5E-3", ".5", "5."), or the words "NaN" and
// "Infinity" (any letter case, with an optional sign). Values too large for a float fail; values
// too small for it read as (signed) zero. Anything else ("", "1,5", "abc", "1.2.3", "0x10") fails.
// On failure `out` is set to 0 and false comes back.
bool TryParseFloat(std::string_view text, float& out);
// TryParseFloat's value, or 0 when the text does not parse.
float ParseFloat(std::string_view text);

// Reads a decimal 32-bit integer: surrounding whitespace, an optional sign, then digits only.
// Values outside the 32-bit range fail. On failure `out` is set to 0 and false comes back.
bool TryParseInt32(std::string_view text, int32_t& out);
// TryParseInt32's value, or 0 when the text does not parse.
int32_t ParseInt32(std::string_view text);

// Upper-case hexadecimal of the two's-complement bit pattern without leading zeros:
// 255 -> "FF", -1 -> "FFFFFFFF", 0 -> "0".
std::string FormatHex(int32_t v);

// "True" or "False".
std::string FormatBool(bool v);

// `v` rounded to a whole number (halves away from zero), written in full with at least `digits`
// digits (0 to 64), zero padded, a '-' in front of negative results: (12.4, 8) -> "00000012",
// (-12.5, 8) -> "-00000013", (-0.4, 8) -> "00000000". Every float is written exactly, so huge
// values need no clamping (3e9 -> "3000000000"). NaN gives "NaN", infinities "Infinity" and
// "-Infinity".
std::string FormatZeroPadded(float v, int digits);

// Local date and time as "yyyy.MM.dd.hh.mm" with the hour on a 12-hour clock (01 to 12) and no
// AM/PM marker: 18:05 on 23 December 2026 gives "2026.12.23.06.05". An instant that cannot be
// converted to local time gives an empty string.
std::string FormatLocalDate(std::time_t t);

}  // namespace morkel
