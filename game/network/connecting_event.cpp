// connecting_event.cpp: the connecting screen and its time-out.
#include "game/network/connecting_event.h"

namespace morkel {

// Shows a spinner and a connecting text whenever the screen is enabled, then hides the spinner and
// reports a time-out once Timeout seconds have passed.
MORKEL_REGISTER_COMPONENT(ConnectingEvent);

void ConnectingEvent::VisitFields(FieldVisitor& v) {
  v.Field("TextInfo", TextInfo);
  v.Field("Timeout", Timeout);
  v.Field("Preloading", Preloading);
}

void ConnectingEvent::OnEnable() {
  if (GameObject* spinner = Preloading.Get()) spinner->SetActive(true);
  conneted = false;
  timeTemp = Time::Now();
  if (Text* text = TextInfo.Get()) text->SetText("Connecting to server");
}

void ConnectingEvent::Update() {
  // Past the limit the same text is set on every update until conneted is true or the screen is
  // enabled again.
  if (conneted || Time::Now() - timeTemp < Timeout) return;
  if (Text* text = TextInfo.Get()) text->SetText("Connecting Time out");
  if (GameObject* spinner = Preloading.Get()) spinner->SetActive(false);
}

}  // namespace morkel
