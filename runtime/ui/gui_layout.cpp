// gui_layout.cpp: automatic placement of immediate-mode controls in vertical and horizontal runs.
// Sizes come from the content at once (no second layout pass), so a control's rectangle is the same
// in every pass of a frame as long as the calls are.
#include "runtime/ui/gui.h"
#include "runtime/ui/gui_state.h"

#include <algorithm>

namespace morkel {
namespace {

// Places controls one after another in a stack of runs, where a run holds an area, a cursor along
// its direction and its largest extent across it. A GUILayout call gets the state from
// LayoutState, Resolve turns content size and options into a Sizing, and Allocate cuts the
// rectangle and moves the cursor; the matching GUI call then draws there. Begin calls push a run
// and End calls pop it, so they must nest. A plain run charges its size to its parent when it
// ends, while an area does not.
struct Sizing {
  float width = 0;
  float height = 0;
  bool expand = false;
  bool widthGiven = false;
  bool heightGiven = false;
};

// Null means that there is no runtime, no Gui, no pass in progress or no open run. Callers then do
// nothing or hand back a neutral value.
GuiState* LayoutState(const char* call) {
  Runtime* runtime = Runtime::CurrentOrNull();
  Gui* gui = runtime ? runtime->FindService<Gui>() : nullptr;
  if (!gui || !gui->State().Check(call)) return nullptr;
  GuiState& state = gui->State();
  return state.layout.empty() ? nullptr : &state;
}

// Controls fill the width of a vertical run by default but keep their content width in a
// horizontal one. Options apply in order, yet a given width holds: Width 100 followed by
// ExpandWidth still yields 100, because widthGiven stays set.
Sizing Resolve(const GuiLayoutRun& run, Vec2 size, GUILayout::Options options) {
  Sizing sizing{.width = size.x, .height = size.y, .expand = !run.horizontal};
  for (const GUILayoutOption& option : options) {
    switch (option.kind) {
      case GUILayoutOption::Kind::Width:
        sizing.width = option.value;
        sizing.widthGiven = true;
        sizing.expand = false;
        break;
      case GUILayoutOption::Kind::Height:
        sizing.height = option.value;
        sizing.heightGiven = true;
        break;
      case GUILayoutOption::Kind::ExpandWidth:
        sizing.expand = option.value != 0;
        break;
    }
  }
  return sizing;
}

// A horizontal run offers what is left after its cursor, a vertical one its full width. With an
// area of 300, a cursor at 120 and margins of 4 and 4, 172 remain; a full run gives 0, not a
// negative width.
float Available(const GuiLayoutRun& run, const RectOffset& margin) {
  float used = run.horizontal ? run.cursor.x : 0;
  return std::max(0.0f, run.area.width - used - static_cast<float>(margin.left + margin.right));
}

// The rectangle leaves the margins out, but the cursor moves past them, and neighbouring margins
// add up. In a vertical run, a control 20 high with margins of 4 starts at 4 and moves the cursor
// to 28, so the next one starts at 32.
Rect Allocate(GuiLayoutRun& run, const Sizing& sizing, const RectOffset& margin) {
  float width = sizing.width;
  if (sizing.expand && !sizing.widthGiven) width = Available(run, margin);
  auto left = static_cast<float>(margin.left), right = static_cast<float>(margin.right);
  auto top = static_cast<float>(margin.top), bottom = static_cast<float>(margin.bottom);
  if (!run.horizontal) {
    Rect rect{run.area.x + left, run.area.y + run.cursor.y + top, width, sizing.height};
    run.cursor.y += sizing.height + top + bottom;
    run.cross = std::max(run.cross, width + left + right);
    return rect;
  }
  Rect rect{run.area.x + run.cursor.x + left, run.area.y + top, width, sizing.height};
  run.cursor.x += width + left + right;
  run.cross = std::max(run.cross, sizing.height + top + bottom);
  return rect;
}

// Width is settled before height because wrapped text grows taller as it gets narrower. A Height
// option or a fixedHeight in the style overrides the wrapped height.
Rect Place(GuiState& state, const GUIContent& content, const GUIStyle& style, GUILayout::Options options) {
  GuiLayoutRun& run = state.layout.back();
  Sizing sizing = Resolve(run, style.CalcSize(content), options);
  if (sizing.expand && !sizing.widthGiven) sizing.width = Available(run, style.margin);
  if (style.wordWrap && !sizing.heightGiven && style.fixedHeight <= 0)
    sizing.height = style.CalcHeight(content, sizing.width);
  // Tells Allocate to take the width as it stands, since the height was measured for it.
  sizing.widthGiven = true;
  return Allocate(run, sizing, style.margin);
}

// The child receives the parent's area beyond the cursor. The parent's own cursor stays put until
// EndRun knows how large the child became.
void BeginRun(GuiState& state, bool horizontal) {
  const GuiLayoutRun& parent = state.layout.back();
  Rect area = parent.area;
  if (parent.horizontal) {
    area.x += parent.cursor.x;
    area.width -= parent.cursor.x;
  } else {
    area.y += parent.cursor.y;
    area.height -= parent.cursor.y;
  }
  // The push may reallocate the stack, so the parent reference must not be used after it.
  state.layout.push_back(GuiLayoutRun{.area = area, .horizontal = horizontal});
}

void EndRun(GuiState& state, bool horizontal, const char* call) {
  // The size check protects the root run that BeginPass pushed. Runs made by BeginArea are refused
  // too, as popping one here would leave its group open.
  if (state.layout.size() < 2 || state.layout.back().horizontal != horizontal || state.layout.back().ownsGroup) {
    state.runtime.GetLog().Warning(std::string("GUI: ") + call + " without its matching begin; ignored");
    return;
  }
  GuiLayoutRun child = state.layout.back();
  state.layout.pop_back();
  GuiLayoutRun& parent = state.layout.back();
  float along = horizontal ? child.cursor.x : child.cursor.y;  // the child's extent in its own direction
  float across = child.cross;
  // A horizontal child with its cursor at 200 and a cross of 30 is 200 wide and 30 high, so a
  // vertical parent moves down by 30 and widens its cross to at least 200.
  float childWidth = horizontal ? along : across, childHeight = horizontal ? across : along;
  if (parent.horizontal) {
    parent.cursor.x += childWidth;
    parent.cross = std::max(parent.cross, childHeight);
  } else {
    parent.cursor.y += childHeight;
    parent.cross = std::max(parent.cross, childWidth);
  }
}

}  // namespace

Rect GUILayout::GetRect(Vec2 size, const GUIStyle& style, Options options) {
  GuiState* state = LayoutState("GUILayout.GetRect");
  if (!state) return {};
  GuiLayoutRun& run = state->layout.back();
  // Unlike Place, this never measures wrapped text: the height is the one passed in, unless an
  // option replaces it.
  return Allocate(run, Resolve(run, size, options), style.margin);
}

void GUILayout::Label(const GUIContent& content, Options options) { Label(content, GUI::Skin().label, options); }

void GUILayout::Label(const GUIContent& content, const GUIStyle& style, Options options) {
  if (GuiState* state = LayoutState("GUILayout.Label")) GUI::Label(Place(*state, content, style, options), content, style);
}

void GUILayout::Box(const GUIContent& content, Options options) {
  const GUIStyle& style = GUI::Skin().box;
  if (GuiState* state = LayoutState("GUILayout.Box")) GUI::Box(Place(*state, content, style, options), content, style);
}

bool GUILayout::Button(const GUIContent& content, Options options) {
  const GUIStyle& style = GUI::Skin().button;
  GuiState* state = LayoutState("GUILayout.Button");
  // Without a state the button is neither placed nor drawn, and the result is false.
  return state && GUI::Button(Place(*state, content, style, options), content, style);
}

std::string GUILayout::TextField(const std::string& text, Options options) {
  const GUIStyle& style = GUI::Skin().textField;
  GuiState* state = LayoutState("GUILayout.TextField");
  // Handing the text back unchanged lets callers assign the result to their own string without
  // losing it.
  if (!state) return text;
  GUIStyle sizing = style;
  // The copy is for measuring without wrapping, so long text does not make the field taller;
  // drawing still uses the skin's style.
  sizing.wordWrap = false;
  // At least one line high, whatever the text.
  Vec2 size = sizing.CalcSize(GUIContent(text.empty() ? std::string("Ag") : text));
  GuiLayoutRun& run = state->layout.back();
  Rect rect = Allocate(run, Resolve(run, size, options), style.margin);
  return GUI::TextField(rect, text, -1, style);
}

void GUILayout::Space(float pixels) {
  // Space moves the cursor but leaves cross alone, so it adds nothing to the run's extent the
  // other way.
  GuiState* state = LayoutState("GUILayout.Space");
  if (!state) return;
  GuiLayoutRun& run = state->layout.back();
  (run.horizontal ? run.cursor.x : run.cursor.y) += pixels;
}

void GUILayout::BeginArea(const Rect& rect) {
  GuiState* state = LayoutState("GUILayout.BeginArea");
  if (!state) return;
  // The group moves the origin to the corner of the rectangle, which is why the new run starts at
  // 0, 0. The surrounding run's cursor does not move, so an area takes up no room in it.
  GUI::BeginGroup(rect);
  state->layout.push_back(GuiLayoutRun{.area = {0, 0, rect.width, rect.height}, .ownsGroup = true});
}

void GUILayout::EndArea() {
  GuiState* state = LayoutState("GUILayout.EndArea");
  if (!state) return;
  // An inner run still open on top has no ownsGroup mark, so the area stays until that run is
  // ended.
  if (state->layout.size() < 2 || !state->layout.back().ownsGroup) {
    state->runtime.GetLog().Warning("GUI: GUILayout.EndArea without BeginArea (or with a run still open); ignored");
    return;
  }
  state->layout.pop_back();
  GUI::EndGroup();
}

void GUILayout::BeginHorizontal() {
  if (GuiState* state = LayoutState("GUILayout.BeginHorizontal")) BeginRun(*state, true);
}

void GUILayout::EndHorizontal() {
  if (GuiState* state = LayoutState("GUILayout.EndHorizontal")) EndRun(*state, true, "GUILayout.EndHorizontal");
}

void GUILayout::BeginVertical() {
  if (GuiState* state = LayoutState("GUILayout.BeginVertical")) BeginRun(*state, false);
}

void GUILayout::EndVertical() {
  if (GuiState* state = LayoutState("GUILayout.EndVertical")) EndRun(*state, false, "GUILayout.EndVertical");
}

}  // namespace morkel
