// popup_info.cpp: the question dialog's buttons.
#include "game/ui/popup_info.h"

#include "game/network/popup.h"

namespace morkel {

// Passes the Ok and Close messages to the first and second answer of the popup service found in
// Start, then deactivates the dialog's own object, even when that service is absent.
MORKEL_REGISTER_COMPONENT(PopUpInfo, Receive("Ok", &PopUpInfo::Ok), Receive("Close", &PopUpInfo::Close));

void PopUpInfo::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ContentText", ContentText);
}

void PopUpInfo::Start() { popup = Runtime::Current().FindObjectOfType<Popup>(); }

void PopUpInfo::Ok() {
  if (Popup* service = popup.Get()) service->Option1();
  GetGameObject().SetActive(false);
}

void PopUpInfo::Close() {
  if (Popup* service = popup.Get()) service->Option2();
  GetGameObject().SetActive(false);
}

}  // namespace morkel
