// gui_kill_badge_manager.cpp: the kill feed's lines.
#include "game/ui/gui_kill_badge_manager.h"

namespace morkel {

// Each pushed text becomes a copy of the line template, stamped with the current time and appended
// to a list kept oldest first. Every frame the manager drops the expired lines and then places the
// rest by list position, so the remaining lines move up as older ones go.
MORKEL_REGISTER_COMPONENT(GUIKillBadge);
MORKEL_REGISTER_COMPONENT(GUIKillBadgeManager);

void GUIKillBadge::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("KillText", KillText);
}

void GUIKillBadgeManager::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("killBadge", killBadge);
  v.Field("LifeTime", LifeTime);
}

void GUIKillBadgeManager::PushKillText(const std::string& killer, const std::string& victim,
                                       const std::string& killtype) {
  // The tags colour only the middle part, between the two names.
  PushText(killer + " <color='#FF9900'>" + killtype + "</color> " + victim);
}

void GUIKillBadgeManager::PushText(const std::string& text) {
  if (!killBadge) return;
  GameObject& line = Runtime::Current().Instantiate(*killBadge, &GetGameObject());
  GUIKillBadge* badge = line.GetComponent<GUIKillBadge>();
  if (!badge) {
    LogWarning("the kill feed's line template has no GUIKillBadge");
    // The copy is already in the scene, so it has to be removed or it would stay there untracked.
    Runtime::Current().Destroy(&line);
    return;
  }
  if (Text* label = badge->KillText.Get()) label->SetText(text);
  badge->timeTemp = Time::Now();
  badgeList.emplace_back(badge);
}

void GUIKillBadgeManager::Update() {
  const double now = Time::Now();
  // Backwards, so that removing a line never skips the one after it.
  for (size_t i = badgeList.size(); i-- > 0;) {
    GUIKillBadge* badge = badgeList[i].Get();
    // A line whose badge no longer exists falls through and is erased too, so the placing loop
    // below can dereference every entry.
    if (badge && now <= badge->timeTemp + LifeTime) continue;
    if (badge) {
      badge->GetGameObject().SetActive(false);
      Runtime::Current().Destroy(&badge->GetGameObject());
    }
    badgeList.erase(badgeList.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const RectTransform* shape = killBadge ? killBadge->GetComponent<RectTransform>() : nullptr;
  if (!shape) return;
  const float w = shape->Width(), h = shape->Height();
  for (size_t i = 0; i < badgeList.size(); ++i)
    if (RectTransform* rect = badgeList[i]->GetGameObject().GetComponent<RectTransform>())
      rect->SetAnchoredPosition({-w * 0.5f, -(h * static_cast<float>(i) + h * 0.5f)});
}

}  // namespace morkel
