// gui_state.cpp: pass bookkeeping of the immediate-mode GUI: groups, control identities, the frontmost
// control, focus, records and the styled drawing every control shares.
#include "runtime/ui/gui_state.h"

#include "runtime/core/log.h"
#include "runtime/render/texture.h"
#include "runtime/ui/ui_platform.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace morkel {
namespace {

// Keeps the state that the passes of a GUI frame share. BeginFrame empties controls and records,
// BeginPass and EndPass bracket one run of the callbacks, and EndFrame drops stale focus and
// merges the draw lists back to front. TakeKey gives a control its identity, RegisterControl makes
// it visible to hit tests, and AddRecord opens the record and draw list for its output. Focus, hot
// control and the background cache outlive a frame, so focus and presses work only if a control's
// key comes out the same again.
uint64_t Mix(uint64_t hash, uint64_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
  return hash;
}

uint64_t HashText(std::string_view text) {
  uint64_t hash = 1469598103934665603ull;
  // The cast keeps the hash the same whether the platform's char is signed or not.
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// Quarter-pixel steps absorb small float differences in a control's place: 10.05 and 10.1 both
// give 40.
uint64_t Rounded(float value) { return static_cast<uint64_t>(static_cast<int64_t>(std::lround(value * 4.0f))); }

// Keeps the texture's proportions and centres it: a 64 by 64 texture in a 100 by 50 box becomes 50
// by 50, moved 25 to the right. The size check avoids a division by zero.
Rect FitInside(const Rect& box, const Texture& texture) {
  if (texture.Width() <= 0 || texture.Height() <= 0) return box;
  float scale = std::min(box.width / static_cast<float>(texture.Width()), box.height / static_cast<float>(texture.Height()));
  float width = static_cast<float>(texture.Width()) * scale, height = static_cast<float>(texture.Height()) * scale;
  return {box.x + (box.width - width) * 0.5f, box.y + (box.height - height) * 0.5f, width, height};
}

}  // namespace

void GuiState::BeginFrame() {
  UiScreen screen = UiScreenSize(runtime);
  screenRect = {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
  drawing = UiCanDraw(runtime);
  Vec2 mouse = runtime.GetInput().MousePosition();
  // Input counts y from the bottom and the GUI from the top: on a screen 720 high, 700 becomes 20.
  framePointer = {mouse.x, screenRect.height - mouse.y};
  layoutControls.clear();
  records.clear();
  // Entry i of recordDraws belongs to entry i of records, so the two are cleared and grown
  // together.
  recordDraws.clear();
  frameDraw.Clear();
  passCount = 0;
  fieldFocusedSeen = false;
  fieldFocusedHasText = false;
}

// Skin, colour, depth and the other settings go back to their defaults here, so what one pass
// changes does not leak into the next.
void GuiState::BeginPass(const Event& passEvent, Vec2 passPointer) {
  inPass = true;
  passType = passEvent.type;
  event = passEvent;
  pointer = passPointer;
  event.mousePosition = passPointer;
  skin = &defaultSkin;
  color = Color::White();
  depth = 0;
  enabled = true;
  changed = false;
  focusClaimed = false;
  groups.clear();
  layout.clear();
  // The root run covers the screen, which lets layout calls work without an enclosing area.
  layout.push_back(GuiLayoutRun{.area = {0, 0, screenRect.width, screenRect.height}});
  nextName.clear();
  // Counting starts again in every pass, so the same sequence of calls yields the same keys.
  occurrences.clear();
  order = 0;
  ++passCount;
}

void GuiState::EndPass() {
  if (!inPass) return;
  if (!groups.empty()) {
    runtime.GetLog().Warning("GUI: a group or scroll view was left open at the end of a pass");
    groups.clear();
  }
  // A press that no text field took moves the keyboard focus away.
  EventType type = passType;
  if (type == EventType::MouseDown && !focusClaimed) {
    focusKey = 0;
    focusName.clear();
  }
  // Cleared after the callbacks have run, so during the release pass a control can still see that
  // it was the one pressed.
  if (type == EventType::MouseUp) {
    hotControl = 0;
    scrollDrag = 0;
  }
  inPass = false;
  layout.clear();
}

void GuiState::EndFrame() {
  // Latched here because BeginFrame resets both flags before the next frame's passes.
  focusedFieldHadText = fieldFocusedSeen && fieldFocusedHasText;
  // An unnamed control that was not drawn this frame cannot hold the focus.
  if (focusName.empty() && focusKey != 0 && !ControlByKey(focusKey)) focusKey = 0;
  if (hotControl != 0 && !ControlByKey(hotControl)) hotControl = 0;
  // Without drawing, the records stay available to the recorder and just the merged list is left
  // empty.
  if (!drawing) return;
  std::vector<size_t> indices(records.size());
  std::iota(indices.begin(), indices.end(), 0);
  // Indices are sorted, not the records, so Drawn keeps call order and the draw lists still match
  // their records. Higher depths come first and are painted over by lower ones.
  std::stable_sort(indices.begin(), indices.end(),
                   [&](size_t a, size_t b) { return records[a].depth > records[b].depth; });
  for (size_t i : indices) {
    if (recordDraws[i].Empty()) continue;
    frameDraw.PushClip(records[i].clip);
    frameDraw.Append(recordDraws[i]);
    frameDraw.PopClip();
  }
}

// Warns once for the lifetime of the state, as neither BeginFrame nor BeginPass resets the flag;
// otherwise a misplaced call could fill the log every frame.
bool GuiState::Check(const char* call) {
  if (inPass) return true;
  if (!warnedOutside) {
    warnedOutside = true;
    runtime.GetLog().Warning(std::string("GUI: ") + call + " called outside a GUI pass; ignored");
  }
  return false;
}

void GuiState::PushGroup(const GuiGroup& group) {
  groups.push_back(group);
  // Event positions are local to the innermost group: a pointer at 120, 80 with the origin at 100,
  // 50 reads as 20, 30.
  event.mousePosition = pointer - Origin();
}

void GuiState::PopGroup() {
  // A surplus pop is ignored, and the position is then worked out again from the groups that
  // remain.
  if (!groups.empty()) groups.pop_back();
  event.mousePosition = pointer - Origin();
}

// Uses up the pending name, so it applies to one control. A named control keeps its key when it
// moves; an unnamed one is known by kind, rectangle and occurrence, so moving it gives a new key.
// The final "| 1" keeps keys from being 0, which stands for no control.
uint64_t GuiState::TakeKey(GuiDrawKind kind, const Rect& screenRect, std::string& name) {
  name = std::move(nextName);
  nextName.clear();
  if (!name.empty()) return HashText(name) | 1;
  uint64_t hash = Mix(static_cast<uint64_t>(kind) + 17, Rounded(screenRect.x));
  hash = Mix(hash, Rounded(screenRect.y));
  hash = Mix(hash, Rounded(screenRect.width));
  hash = Mix(hash, Rounded(screenRect.height));
  // Two unnamed controls of one kind in the same rectangle count as 0 and 1 and so get different
  // keys, provided they are called in the same order in each pass.
  int occurrence = occurrences[hash]++;
  return Mix(hash, static_cast<uint64_t>(occurrence)) | 1;
}

void GuiState::RegisterControl(uint64_t key, GuiDrawKind kind, const Rect& visible) {
  layoutControls.push_back({key, kind, visible, depth, static_cast<int>(layoutControls.size()), InnermostScrollView()});
}

// The lowest depth wins, and among equals the one registered last, which matches the order in
// which EndFrame paints. Returns 0 when nothing lies under the point.
uint64_t GuiState::FrontmostAt(Vec2 point) const {
  const GuiControl* best = nullptr;
  for (const GuiControl& control : layoutControls) {
    if (!control.visible.Contains(point)) continue;
    if (!best || control.depth < best->depth || (control.depth == best->depth && control.order > best->order))
      best = &control;
  }
  return best ? best->key : 0;
}

const GuiControl* GuiState::ControlByKey(uint64_t key) const {
  for (const GuiControl& control : layoutControls)
    if (control.key == key) return &control;
  return nullptr;
}

// A name decides by itself. An unnamed control can match by key only while no name holds the
// focus.
bool GuiState::IsFocused(uint64_t key, const std::string& name) const {
  if (!name.empty()) return name == focusName;
  return focusName.empty() && key != 0 && key == focusKey;
}

void GuiState::Focus(uint64_t key, const std::string& name) {
  focusKey = key;
  focusName = name;
}

// Searches from the innermost group outwards, so with nested scroll views the nearest one is
// found; 0 means none.
uint64_t GuiState::InnermostScrollView() const {
  for (auto it = groups.rbegin(); it != groups.rend(); ++it)
    if (it->scrollView) return it->key;
  return 0;
}

// The record captures the clip, tint and depth in force now, and later changes do not touch it.
// The returned reference is valid until the next record is added. plainText starts out equal to
// text.
GuiDrawRecord& GuiState::AddRecord(GuiDrawKind kind, const Rect& screenRect, std::string_view text) {
  GuiDrawRecord record;
  record.kind = kind;
  record.rect = screenRect;
  record.clip = Clip();
  record.text = std::string(text);
  record.plainText = record.text;
  record.color = Tint();
  record.depth = depth;
  record.order = static_cast<int>(records.size());
  record.hover = false;
  records.push_back(std::move(record));
  recordDraws.emplace_back();
  return records.back();
}

// A texture set directly takes precedence over the image path. Null makes DrawStyled fill with the
// background colour instead.
std::shared_ptr<Texture> GuiState::BackgroundOf(const GUIStyleState& state) {
  if (state.texture) return state.texture;
  if (state.backgroundImage.empty()) return nullptr;
  auto found = backgrounds.find(state.backgroundImage);
  if (found != backgrounds.end()) return found->second;
  std::shared_ptr<Texture> texture = Texture::Load(state.backgroundImage);
  backgrounds.emplace(state.backgroundImage, texture);  // a failed load is remembered, so it is logged once
  return texture;
}

void GuiState::DrawStyled(const Rect& rect, const GUIContent& content, const GUIStyle& style,
                          const GUIStyleState& state, bool richText) {
  if (!drawing) return;
  DrawList& list = Draw();
  Color tint = Tint();
  if (std::shared_ptr<Texture> background = BackgroundOf(state))
    list.Image(rect, background.get(), tint);
  else
    list.Fill(rect, Tinted(state.background, tint), style.rounding);
  if (style.borderWidth > 0) list.Frame(rect, Tinted(state.border, tint), style.borderWidth, style.rounding);

  Rect inner = style.padding.Remove(rect);
  // Intersecting with the current clip keeps content inside the enclosing group even where the
  // control reaches beyond it.
  if (style.clipping) list.PushClip(inner.Intersect(Clip()));
  Rect textBox = inner;
  TextAnchor alignment = style.alignment;
  float fontSize = style.EffectiveFontSize();
  if (content.image) {
    Rect imageBox = inner;
    if (!content.text.empty()) {
      // With both image and text, the text gets a strip at the bottom and is centred whatever the
      // style says: at font size 16 the strip is 24 high, so an inner height of 100 leaves 76 for
      // the image.
      float caption = fontSize * 1.5f;
      imageBox.height = std::max(0.0f, inner.height - caption);
      textBox = {inner.x, inner.y + imageBox.height, inner.width, caption};
      alignment = TextAnchor::MiddleCenter;
    }
    list.Image(FitInside(imageBox, *content.image), content.image, tint);
  }
  if (!content.text.empty()) {
    TextSpec spec{.fontSize = fontSize, .fontStyle = style.fontStyle, .color = Tinted(state.textColor, tint),
                  .alignment = alignment, .wordWrap = style.wordWrap, .richText = richText};
    list.Text(LayoutText(content.text, spec, textBox));
  }
  if (style.clipping) list.PopClip();
}

// ---- UTF-8 ----

std::string EncodeUtf8(char32_t c) {
  std::string out;
  // Each range needs one byte more than the last. U+00E9 falls in the second: its top bits give
  // 0xC3 and its low six bits give 0xA9.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A byte that does not start a complete, well-formed sequence is passed through as a code of its
// own, and decoding resumes at the next byte. The loop therefore always advances and drops no
// input.
std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> result;
  size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The leading bits tell the length; a stray continuation byte such as 0x80 matches none of the
    // patterns and gets 0.
    int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
    char32_t code = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
    for (int k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      result.push_back(byte);
      ++i;
      continue;
    }
    result.push_back(code);
    i += static_cast<size_t>(length);
  }
  return result;
}

// Steps back over continuation bytes so that a cursor never lands inside a character: after a
// two-byte character at the start of the text, offset 2 goes to 0. Offsets past the end are
// clamped first.
size_t PreviousBoundary(const std::string& text, size_t offset) {
  if (offset == 0) return 0;
  size_t i = std::min(offset, text.size()) - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

// The forward counterpart: offset 0 before a two-byte character goes to 2, and the end of the text
// maps to itself.
size_t NextBoundary(const std::string& text, size_t offset) {
  if (offset >= text.size()) return text.size();
  size_t i = offset + 1;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

size_t CodePointCount(std::string_view text) { return DecodeUtf8(text).size(); }

}  // namespace morkel
