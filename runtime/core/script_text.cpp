// script_text.cpp: lines, comments and words of script texts.
#include "runtime/core/script_text.h"

namespace morkel::script_text {

// Cuts script text into lines, words and separated parts without copying: the results are views
// into the caller's text, which must outlive them. NextLine and TakeToken consume from the front
// by advancing the view passed in. An empty line can mean a blank line or exhausted text, so a
// loop has to test the remaining text.
std::string_view NextLine(std::string_view& text) {
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A '#' inside a word is kept: "a#b # c" gives "a#b " with its trailing blank.
std::string_view StripComment(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '#' && (i == 0 || IsBlank(text[i - 1]))) return text.substr(0, i);
  return text;
}

std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> tokens;
  for (std::string_view token = TakeToken(text); !token.empty(); token = TakeToken(text)) tokens.push_back(token);
  return tokens;
}

// Keeps empty parts, unlike Split: "a,,b" at ',' gives "a", "" and "b", and empty text gives one
// empty part.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string_view TakeToken(std::string_view& text) {
  text = TrimLeft(text);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  std::string_view token = text.substr(0, end);
  text.remove_prefix(end);
  return token;
}

}  // namespace morkel::script_text
