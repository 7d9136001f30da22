// rich_text.cpp: tokenises markup, pairs start and end tags, and builds the styled runs.
#include "runtime/ui/rich_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace morkel {
namespace {

// Turns text with colour, bold, italic and size tags into runs of uniformly styled text. Tokenise
// splits the source into literals and well-formed tags, PairTags marks the tags that nest
// properly, and ParseRichText walks the tokens with a stack of styles. Whatever is not a paired
// tag stays in the output as ordinary text, so bad markup is shown, not dropped. Tokens are views
// into the source text, which must outlive them; the runs hold their own copies.
enum class TagKind { Color, Bold, Italic, Size };

struct Token {
  bool isTag = false;
  bool closing = false;
  TagKind kind = TagKind::Bold;
  Color color{};
  float size = 0;
  std::string_view raw{};  // the source text of the token
  // Stays false for literals and for tags without a partner; both are output as raw text.
  bool matched = false;
};

std::string Lower(std::string_view text) {
  std::string result(text);
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<float> ParseSize(std::string_view value) {
  if (value.empty()) return std::nullopt;
  float size = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
  // The whole value must be a number, so "12px" fails. The negated comparison also rejects NaN,
  // and the upper limit rejects infinity.
  if (error != std::errc() || end != value.data() + value.size() || !(size > 0) || size > 1000) return std::nullopt;
  return size;
}

std::string_view Unquote(std::string_view value) {
  // The length check keeps a lone quote from counting as both ends.
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// A tag starting at text[0] == '<', or none when it is not a well-formed tag we know.
std::optional<Token> ReadTag(std::string_view text) {
  size_t close = text.find('>');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inside = text.substr(1, close - 1);
  // The bracket belongs to a later tag: in "a<b<i>" the first '<' is literal and "<i>" is still
  // found.
  if (inside.find('<') != std::string_view::npos) return std::nullopt;
  Token token;
  token.isTag = true;
  token.raw = text.substr(0, close + 1);
  if (!inside.empty() && inside.front() == '/') {
    token.closing = true;
    inside.remove_prefix(1);
  }
  size_t equals = inside.find('=');
  // Without '=' the position is npos and substr takes the whole text. Spaces are not trimmed, so
  // "<b >" is not a tag.
  std::string name = Lower(inside.substr(0, equals));
  std::string_view value = equals == std::string_view::npos ? std::string_view() : Unquote(inside.substr(equals + 1));
  bool hasValue = equals != std::string_view::npos;
  if (token.closing && hasValue) return std::nullopt;
  if (name == "b" || name == "i") {
    if (hasValue) return std::nullopt;
    token.kind = name == "b" ? TagKind::Bold : TagKind::Italic;
  } else if (name == "color") {
    token.kind = TagKind::Color;
    // A start tag without a value passes an empty one, which fails here, so "<color>" stays text.
    if (!token.closing && !ParseMarkupColor(value, token.color)) return std::nullopt;
  } else if (name == "size") {
    token.kind = TagKind::Size;
    if (!token.closing) {
      std::optional<float> size = ParseSize(value);
      if (!size) return std::nullopt;
      token.size = *size;
    }
  } else {
    return std::nullopt;
  }
  return token;
}

std::vector<Token> Tokenise(std::string_view text) {
  std::vector<Token> tokens;
  size_t literalStart = 0;
  auto flushLiteral = [&](size_t end) {
    if (end > literalStart) tokens.push_back(Token{.raw = text.substr(literalStart, end - literalStart)});
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') continue;
    std::optional<Token> tag = ReadTag(text.substr(i));
    // The rejected '<' simply remains part of the current literal.
    if (!tag) continue;
    flushLiteral(i);
    tokens.push_back(*tag);
    // Stops on the '>' because the loop adds one more: for "a<b>" i goes from 1 to 3 and the next
    // literal starts at 4.
    i += tag->raw.size() - 1;
    literalStart = i + 1;
  }
  flushLiteral(text.size());
  return tokens;
}

// Pairs each end tag with the innermost open start tag of its kind when that is the innermost open tag.
void PairTags(std::vector<Token>& tokens) {
  std::vector<size_t> open;
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    if (!token.isTag) continue;
    if (!token.closing) {
      open.push_back(i);
    } else if (!open.empty() && tokens[open.back()].kind == token.kind) {
      tokens[open.back()].matched = true;
      token.matched = true;
      open.pop_back();
    }
  }
}

}  // namespace

bool ParseMarkupColor(std::string_view value, Color& color) {
  if (!value.empty() && value.front() == '#') {
    // '#' plus six digits, or eight with alpha; alpha is 1 when left out.
    if (value.size() != 7 && value.size() != 9) return false;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
      int high = HexValue(value[i + 1]), low = HexValue(value[i + 2]);
      if (high < 0 || low < 0) return false;
      // i steps over digit pairs, so i / 2 is the channel: "#ff8000" gives 1, about 0.502 and 0.
      channels[i / 2] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    color = {channels[0], channels[1], channels[2], channels[3]};
    return true;
  }
  struct Named {
    const char* name;
    uint32_t rgb;
  };
  static constexpr std::array<Named, 23> kNames{{
      {"black", 0x000000}, {"blue", 0x0000ff}, {"brown", 0xa52a2a}, {"cyan", 0x00ffff}, {"aqua", 0x00ffff},
      {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"magenta", 0xff00ff}, {"green", 0x008000},
      {"grey", 0x808080}, {"gray", 0x808080}, {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
      {"maroon", 0x800000}, {"navy", 0x000080}, {"olive", 0x808000}, {"orange", 0xffa500},
      {"purple", 0x800080}, {"red", 0xff0000}, {"silver", 0xc0c0c0}, {"teal", 0x008080},
      {"white", 0xffffff}, {"yellow", 0xffff00},
  }};
  std::string lower = Lower(value);
  for (const Named& named : kNames) {
    if (lower != named.name) continue;
    color = {static_cast<float>((named.rgb >> 16) & 0xff) / 255.0f, static_cast<float>((named.rgb >> 8) & 0xff) / 255.0f,
             static_cast<float>(named.rgb & 0xff) / 255.0f, 1};
    return true;
  }
  return false;
}

std::vector<TextRun> ParseRichText(std::string_view text) {
  std::vector<Token> tokens = Tokenise(text);
  PairTags(tokens);
  std::vector<TextRun> runs;
  // The bottom entry is the unstyled default. Matched tags are strictly nested, so each pop
  // removes a style pushed by its own start tag and the default stays.
  std::vector<TextRun> styles{TextRun{}};  // the style stack; text empty
  auto append = [&](std::string_view literal) {
    if (literal.empty()) return;
    const TextRun& style = styles.back();
    if (!runs.empty()) {
      TextRun& last = runs.back();
      // Text in the same style joins the previous run: "<b>a</b><b>c</b>" gives one bold run "ac".
      // Colours are compared only when one is set.
      if (last.hasColor == style.hasColor && (!style.hasColor || last.color == style.color) &&
          last.bold == style.bold && last.italic == style.italic && last.size == style.size) {
        last.text += literal;
        return;
      }
    }
    TextRun run = style;
    run.text = std::string(literal);
    runs.push_back(std::move(run));
  };
  for (const Token& token : tokens) {
    if (!token.isTag || !token.matched) {
      append(token.raw);
      continue;
    }
    if (token.closing) {
      styles.pop_back();
      continue;
    }
    // Starts from the enclosing style and changes one property, so nested tags add up and the end
    // tag restores all of the outer style.
    TextRun style = styles.back();
    switch (token.kind) {
      case TagKind::Color: style.hasColor = true; style.color = token.color; break;
      case TagKind::Bold: style.bold = true; break;
      case TagKind::Italic: style.italic = true; break;
      case TagKind::Size: style.size = token.size; break;
    }
    styles.push_back(style);
  }
  return runs;
}

std::string StripRichText(std::string_view text) {
  std::string plain;
  // Uses the full parser so that unpaired tags survive: "<b>a</b>" gives "a", but "a<b>c" is
  // unchanged.
  for (const TextRun& run : ParseRichText(text)) plain += run.text;
  return plain;
}

}  // namespace morkel
