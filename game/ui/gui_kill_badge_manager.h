// gui_kill_badge_manager.h: the kill feed: one line per kill ("killer <kill type> victim", the kill
// type in orange), stacked from the feed's top right downwards with the newest at the bottom; each
// line leaves LifeTime seconds after it came.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <string>
#include <vector>

namespace morkel {

// One line of the feed.
class GUIKillBadge : public Component {
  MORKEL_COMPONENT(GUIKillBadge, Component)
 public:
  void VisitFields(FieldVisitor& v) override;

  Ref<Text> KillText;
  double timeTemp = 0;  // when it was added
};

class GUIKillBadgeManager : public Component {
  MORKEL_COMPONENT(GUIKillBadgeManager, Component)
 public:
  // Fields "killBadge" (the line's template, a GUIKillBadge), "LifeTime".
  void VisitFields(FieldVisitor& v) override;
  // Places the lines and removes the expired ones (all of them, however many expire together).
  void Update() override;

  // killer + " <color='#FF9900'>" + killtype + "</color> " + victim.
  void PushKillText(const std::string& killer, const std::string& victim, const std::string& killtype);
  // A new line at the bottom of the feed.
  void PushText(const std::string& text);

  Ref<GameObject> killBadge;
  float LifeTime = 5;
  std::vector<Ref<GUIKillBadge>> badgeList;  // oldest first
};

}  // namespace morkel
