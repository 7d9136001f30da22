// gui_state.h: private to the immediate-mode GUI: the state of one runtime's passes (groups, layout,
// control identities, hot and focused controls) and of its recorder.
#pragma once

#include "runtime/ui/draw_list.h"
#include "runtime/ui/gui.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace morkel {

// An interactive control as the Layout pass saw it.
struct GuiControl {
  uint64_t key = 0;
  GuiDrawKind kind = GuiDrawKind::Button;
  Rect visible;             // screen rectangle clipped by its groups
  int depth = 0;
  int order = 0;
  uint64_t scrollView = 0;  // the innermost scroll view around it
};

struct GuiGroup {
  Vec2 origin{0, 0};  // screen position of the group's (0, 0)
  Rect clip{};        // screen rectangle drawing is clipped to
  bool scrollView = false;
  uint64_t key = 0;   // scroll views: their control key
  Rect position{};    // scroll views: screen rectangle of the view
  Rect view{};        // scroll views: the content rectangle
  Vec2 scroll{0, 0};
};

struct GuiLayoutRun {
  Rect area{};          // in the coordinates of the group it lives in
  bool horizontal = false;
  Vec2 cursor{0, 0};    // from the area's corner
  float cross = 0;      // extent across the run's direction so far
  bool ownsGroup = false;
};

class GuiState {
 public:
  explicit GuiState(Runtime& runtime) : runtime(runtime) {}

  // ---- frame and pass ----
  void BeginFrame();
  void BeginPass(const Event& passEvent, Vec2 pointer);
  void EndPass();
  void EndFrame();

  // ---- helpers for the controls ----
  bool Check(const char* call);  // false (warned once) outside a pass
  Vec2 Origin() const { return groups.empty() ? Vec2{0, 0} : groups.back().origin; }
  Rect Clip() const { return groups.empty() ? screenRect : groups.back().clip; }
  Rect ToScreen(const Rect& rect) const { return rect.Offset(Origin()); }
  void PushGroup(const GuiGroup& group);
  void PopGroup();
  // A control's identity: its name when named, else its kind, rectangle and how many identical ones
  // came before it in this pass. Takes the name given to SetNextControlName.
  uint64_t TakeKey(GuiDrawKind kind, const Rect& screenRect, std::string& name);
  void RegisterControl(uint64_t key, GuiDrawKind kind, const Rect& visible);
  // The frontmost control of the Layout pass under `point` (screen): lowest depth, then latest; 0 if none.
  uint64_t FrontmostAt(Vec2 point) const;
  const GuiControl* ControlByKey(uint64_t key) const;
  bool IsFocused(uint64_t key, const std::string& name) const;
  void Focus(uint64_t key, const std::string& name);
  uint64_t InnermostScrollView() const;
  // Starts the record of a control drawn in the Repaint pass; its draw commands go to Draw().
  GuiDrawRecord& AddRecord(GuiDrawKind kind, const Rect& screenRect, std::string_view text);
  DrawList& Draw() { return recordDraws.back(); }
  // Draws `content` in `screenRect` with the style and state, tinted by the GUI colour.
  void DrawStyled(const Rect& screenRect, const GUIContent& content, const GUIStyle& style,
                  const GUIStyleState& state, bool richText);
  std::shared_ptr<Texture> BackgroundOf(const GUIStyleState& state);
  Color Tint() const { return enabled ? color : WithAlpha(color, color.a * 0.5f); }

  Runtime& runtime;

  // ---- kept across frames ----
  GUISkin defaultSkin;
  uint64_t hotControl = 0;
  uint64_t focusKey = 0;
  std::string focusName;
  uint64_t caretKey = 0;
  size_t caret = 0;                  // byte offset in the focused field's text
  uint64_t scrollDrag = 0;           // scroll view being dragged
  float scrollDragDistance = 0;
  bool focusedFieldHadText = false;  // at the end of the latest frame
  std::vector<Event> queued;
  std::vector<GuiControl> layoutControls;  // of this frame's Layout pass
  std::vector<GuiDrawRecord> records;      // of the latest Repaint pass
  std::vector<DrawList> recordDraws;       // commands of each record
  DrawList frameDraw;                      // the latest frame, back to front
  std::unordered_map<std::string, std::shared_ptr<Texture>> backgrounds;
  int passCount = 0;
  bool drawing = false;                    // commands are built (a GL context presents)
  Rect screenRect;
  Vec2 framePointer{0, 0};                 // the pointer this frame (screen, y down)
  bool warnedOutside = false;

  // ---- this pass ----
  bool inPass = false;
  EventType passType = EventType::Ignore;  // the event's type before any control used it
  Event event;
  Vec2 pointer{0, 0};  // the pointer for this pass (screen)
  GUISkin* skin = nullptr;
  Color color = Color::White();
  int depth = 0;
  bool enabled = true;
  bool changed = false;
  bool focusClaimed = false;
  bool fieldFocusedSeen = false;
  bool fieldFocusedHasText = false;
  std::vector<GuiGroup> groups;
  std::vector<GuiLayoutRun> layout;
  std::string nextName;
  std::map<uint64_t, int> occurrences;
  int order = 0;
};

// UTF-8 helpers shared by the text controls.
std::string EncodeUtf8(char32_t codePoint);
// The code points of `text`; a malformed byte stands for itself.
std::vector<char32_t> DecodeUtf8(std::string_view text);
size_t PreviousBoundary(const std::string& text, size_t offset);
size_t NextBoundary(const std::string& text, size_t offset);
size_t CodePointCount(std::string_view text);

}  // namespace morkel
