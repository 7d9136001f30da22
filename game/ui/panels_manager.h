// panels_manager.h: canvas panels opened, closed and toggled by name, one at a time, with a "back"
// link to the panel that was open before, and the optional open/close animation of each panel.
//
// A panel is a child object carrying a PanelInstance; its manager lists it in Pages and finds it by
// its object name (exact, case-sensitive). A panel with a PanelAnimator plays its closing animation
// while still active and is deactivated once the animation reports its end ("Closed"); a panel
// without one opens and closes at once.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/panel_animator.h"

#include <string>
#include <string_view>
#include <vector>

namespace morkel {

class PanelInstance : public Component {
  MORKEL_COMPONENT(PanelInstance, Component)
 public:
  // Shows (`active`) or hides the panel. Showing activates the object and sets the animator's "Open";
  // hiding clears "Open" and, when no closing animation is left to play (no animator, an inactive or
  // disabled one, or one already at rest closed), deactivates the object at once.
  void OpenPanel(bool active);
  // Receiver of "Closed", sent when the closing animation ends.
  void Closed() { isClosed = true; }
  // The animator when it can play (present, active and enabled); nullptr otherwise.
  PanelAnimator* PlayingAnimator() const;
  // Hidden by OpenPanel(false) but still active, its closing animation running.
  bool IsClosing() const;

  // Records the animator and keeps its controller, so that each enabling can start it afresh.
  void Awake() override;
  // Adds a new animator with the kept controller when the panel had one and has none now.
  void OnEnable() override;
  // Destroys the animator, so the next opening starts from its initial state.
  void OnDisable() override;

  Ref<PanelInstance> PanelBefore;        // the panel that was current when this one was opened
  PanelAnimationController runtimeAnim;  // the animator's controller, kept at start
  bool isClosed = false;                 // the panel has finished closing
  bool hasAnimator = false;              // the panel had an animator at start
};

class PanelsManager : public Component {
  MORKEL_COMPONENT(PanelsManager, Component)
 public:
  // Seconds a closing panel waits for its animation's end ("Closed") before it is deactivated anyway.
  static constexpr double kCloseTimeout = 2;

  // Field "Pages": the panels, in order.
  void VisitFields(FieldVisitor& v) override;
  // Takes the PanelInstances of the direct children (also inactive ones) when no page is listed.
  void Awake() override;
  // Opens the first page (see OnCreated).
  void Start() override;

  // Opens `page` (nothing when null): its PanelBefore becomes the current panel (unless `page` is
  // the current one), every page closes, then `page` opens and becomes current.
  void OpenPanel(PanelInstance* page);
  // The same for the first page named `name`; nothing for an unknown name.
  void OpenPanelByName(const std::string& name);
  // Opens the named page without touching its PanelBefore.
  void OpenPanelByNameNoPreviousSave(const std::string& name);
  // Goes back to the current panel's PanelBefore (only when both exist); the reopened panel keeps its
  // own PanelBefore, so going back repeats along the chain.
  void OpenPreviousPanel();
  // Closes the named page when it is the current one (false), else opens it (true); false for an
  // unknown name.
  bool TogglePanelByName(const std::string& name);
  // Closes one page (nothing when null); the manager then has no current panel.
  void ClosePanel(PanelInstance* page);
  void ClosePanelByName(const std::string& name);
  // Whether the named page's object is active; false for an unknown name.
  bool IsPanelOpened(const std::string& name) const;
  // Closes every page, each with its closing animation when it has one.
  void CloseAllPanels();
  // Deactivates every page at once, without animation; the current panel stays as it is.
  void DisableAllPanels();
  // CloseAllPanels on every panel manager of the loaded scenes.
  void CloseAllPanelsInTheScene();

  // The first page whose object is named `name`, or nullptr.
  PanelInstance* FindPanel(std::string_view name) const;

  std::vector<Ref<PanelInstance>> Pages;
  Ref<PanelInstance> currentPanel;  // the panel opened last, or none

 protected:
  // What the manager does with its first page when it starts: a plain manager opens it.
  virtual void OnCreated();

 private:
  // The deferred part of a closing: deactivates `page` at once when no closing animation plays,
  // otherwise at the end of the frame in which it has finished closing.
  Routine DeactivateWhenClosed(Ref<PanelInstance> page);
  void StartDeactivation(PanelInstance& page);
  // The toggle as a message (bound to buttons), its answer dropped.
  void TogglePanel(const std::string& name) { TogglePanelByName(name); }
};

}  // namespace morkel
