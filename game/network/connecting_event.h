// connecting_event.h: the "connecting" screen: a spinner and a text, which says so when the connection
// takes too long.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/ui.h"

namespace morkel {

class ConnectingEvent : public Component {
  MORKEL_COMPONENT(ConnectingEvent, Component)
 public:
  void OnEnable() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;

  Ref<Text> TextInfo;
  double Timeout = 10;
  Ref<GameObject> Preloading;
  double timeTemp = 0;
  bool conneted = false;
};

}  // namespace morkel
