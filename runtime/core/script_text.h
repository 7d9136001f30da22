// script_text.h: the pieces of the line-based script texts (scripted input, bots): lines, comments,
// blank-separated words and plain numbers in the shortest text that reads back exactly; and the values
// of the game's separated lists (an inventory's item texts).
#pragma once

#include <cassert>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace morkel::script_text {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Takes the next line off `text`, without its '\n' and a trailing '\r'.
std::string_view NextLine(std::string_view& text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
// Cuts a comment: a '#' at the start or after a blank.
std::string_view StripComment(std::string_view text);
// The blank-separated words of `text`.
std::vector<std::string_view> Split(std::string_view text);
// `text` cut at every `separator`; a text ending with the separator gives an empty last value.
std::vector<std::string_view> SplitAt(std::string_view text, char separator);
// Takes the first blank-separated word off `text`.
std::string_view TakeToken(std::string_view& text);

// The whole word as a finite number of type Number.
template <typename Number>
bool ParseNumber(std::string_view word, Number& value) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

template <typename Number>
std::string FormatNumber(Number value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  assert(error == std::errc());
  return std::string(buffer, end);
}

}  // namespace morkel::script_text
