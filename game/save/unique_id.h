// unique_id.h: the generated unique IDs of users, characters and placed objects: three upper-case
// hexadecimal numbers without leading zeros joined by "-" (A-B-C).
#pragma once

#include <string>

namespace morkel {

// A: seconds from 1970-01-01 08:00:00 UTC to now, rounded (ties to even), as a signed 32-bit value;
// B: the game time of this frame in seconds (single precision) times 1,000,000 in single precision,
//    rounded (ties to even) and kept to its low 32 bits, so a long session never overflows it;
// C: a pseudo-random integer in 0..999,999,999 from a generator seeded on each call from the system's
//    millisecond tick count mixed with a per-process call counter, so that two IDs made within the
//    same millisecond and frame still differ.
std::string GetUniqueID();

}  // namespace morkel
