// ui_fields.h: private to the UI: enumerations as named values in content fields.
#pragma once

#include "runtime/core/fields.h"
#include "runtime/core/log.h"

#include <array>
#include <string>

namespace morkel {

// Visits `value` as its name from `names` (indexed by the enumerator's value); an unknown name read
// from content is logged and leaves the value as it was.
template <class E, size_t N>
void EnumField(FieldVisitor& visitor, const char* field, E& value, const std::array<const char*, N>& names) {
  auto index = static_cast<size_t>(value);
  std::string text = index < N ? names[index] : "";
  visitor.Field(field, text);
  for (size_t i = 0; i < N; ++i)
    if (text == names[i]) {
      value = static_cast<E>(i);
      return;
    }
  LogError(std::string("UI: unknown ") + field + " '" + text + "'");
}

inline constexpr std::array<const char*, 9> kTextAnchorNames{"upperLeft", "upperCenter", "upperRight",
                                                             "middleLeft", "middleCenter", "middleRight",
                                                             "lowerLeft", "lowerCenter", "lowerRight"};
inline constexpr std::array<const char*, 4> kFontStyleNames{"normal", "bold", "italic", "boldAndItalic"};

}  // namespace morkel
