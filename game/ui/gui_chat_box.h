// gui_chat_box.h: the chat's box on the HUD: the session's chat log at the top left while it shows,
// and a one-line input field. Return opens the field; Return in a field holding text sends the line
// through the playing character and closes it (an empty one just closes); Escape closes it. The field
// is the canvas's ordinary input field, so whatever holds back keys while a text field is being edited
// holds them back here too. Nothing shows, and Return does nothing, without a playing character.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"

namespace morkel {

class ChatLog;

class GUIChatBox : public Component {
  MORKEL_COMPONENT(GUIChatBox, Component)
 public:
  static constexpr int kShownLines = 8;  // the newest lines the box holds

  // Fields "LogText", "Field", "FieldRoot".
  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  Ref<Text> LogText;          // where the log shows
  Ref<InputField> Field;      // the line being typed
  Ref<GameObject> FieldRoot;  // shown while the field is open

 private:
  // Sends the field's text (when not empty) and closes it.
  void Send(ChatLog& chat);
  void Close(ChatLog* chat);

  bool editing_ = false;      // the field had the focus at the end of the last frame
  bool openPending_ = false;  // Return opened the field this frame
};

}  // namespace morkel
