// signed_field.h: a signed 32-bit field visited through the visitor's 64-bit form. The visitor's own
// narrowing of signed integers turns every negative value into the largest one, and item records hold
// -1 for "none" in several fields, so theirs go through here.
#pragma once

#include "runtime/core/fields.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace morkel {

inline void SignedField(FieldVisitor& v, const char* name, int32_t& value) {
  int64_t wide = value;
  v.Field(name, wide);
  value = static_cast<int32_t>(std::clamp<int64_t>(wide, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

}  // namespace morkel
