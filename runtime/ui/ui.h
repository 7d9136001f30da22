// ui.h: the one header the game includes for user interfaces: the immediate-mode GUI (gui.h) and the
// retained canvas UI (canvas.h: canvases, rect transforms, graphics; ui_events.h: pointer events and
// bound widget events; widgets.h: buttons and input fields; scroll_rect.h: scrolling areas; panel_animator.h; virtual_controls.h: the
// on-screen joystick widgets).
//
// A program that shows GUI passes makes the Gui facility at start (runtime.Service<Gui>()); the first
// canvas makes it too. Without it no OnGUI runs.
#pragma once

#include "runtime/ui/canvas.h"
#include "runtime/ui/gui.h"
#include "runtime/ui/gui_label.h"
#include "runtime/ui/panel_animator.h"
#include "runtime/ui/rich_text.h"
#include "runtime/ui/scroll_rect.h"
#include "runtime/ui/ui_events.h"
#include "runtime/ui/ui_types.h"
#include "runtime/ui/virtual_controls.h"
#include "runtime/ui/widgets.h"
