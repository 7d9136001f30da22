// panels_manager.cpp: opening and closing panels by name, the deferred deactivation after a closing
// animation, and the animator reset of a panel.
#include "game/ui/panels_manager.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(PanelInstance, Receive("Closed", &PanelInstance::Closed));

MORKEL_REGISTER_COMPONENT(PanelsManager,
                          Receive("OpenPanel", &PanelsManager::OpenPanel),
                          Receive("OpenPanelByName", &PanelsManager::OpenPanelByName),
                          Receive("OpenPanelByNameNoPreviousSave", &PanelsManager::OpenPanelByNameNoPreviousSave),
                          Receive("OpenPreviousPanel", &PanelsManager::OpenPreviousPanel),
                          Receive("TogglePanelByName", &PanelsManager::TogglePanel),
                          Receive("ClosePanel", &PanelsManager::ClosePanel),
                          Receive("ClosePanelByName", &PanelsManager::ClosePanelByName),
                          Receive("CloseAllPanels", &PanelsManager::CloseAllPanels),
                          Receive("DisableAllPanels", &PanelsManager::DisableAllPanels),
                          Receive("CloseAllPanelsInTheScene", &PanelsManager::CloseAllPanelsInTheScene));

// ---- PanelInstance ----

PanelAnimator* PanelInstance::PlayingAnimator() const {
  PanelAnimator* animator = GetComponent<PanelAnimator>();
  return animator && animator->IsActiveAndEnabled() ? animator : nullptr;
}

bool PanelInstance::IsClosing() const {
  PanelAnimator* animator = PlayingAnimator();
  return animator && animator->CurrentState() == PanelAnimator::State::Closing;
}

void PanelInstance::OpenPanel(bool active) {
  isClosed = !active;
  GameObject& object = GetGameObject();
  if (active) {
    object.SetActive(true);
    if (PanelAnimator* animator = PlayingAnimator()) animator->SetBool("Open", true);
    return;
  }
  if (PanelAnimator* animator = PlayingAnimator()) animator->SetBool("Open", false);
  // An animator at rest closed has nothing left to play and would never report the end of a closing.
  if (!IsClosing()) object.SetActive(false);
}

void PanelInstance::Awake() {
  PanelAnimator* animator = GetComponent<PanelAnimator>();
  hasAnimator = animator != nullptr;
  if (animator) runtimeAnim = animator->Controller();
}

void PanelInstance::OnEnable() {
  if (!hasAnimator || GetComponent<PanelAnimator>()) return;
  GetGameObject().AddComponent<PanelAnimator>().SetController(runtimeAnim);
}

void PanelInstance::OnDisable() {
  if (PanelAnimator* animator = GetComponent<PanelAnimator>())
    if (Runtime* runtime = GetGameObject().GetRuntime()) runtime->Destroy(animator);
}

// ---- PanelsManager ----

void PanelsManager::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Pages", Pages);
}

void PanelsManager::Awake() {
  if (!Pages.empty()) return;
  for (const auto& child : GetGameObject().Children())
    if (PanelInstance* page = child->GetComponent<PanelInstance>()) Pages.emplace_back(page);
}

void PanelsManager::Start() { OnCreated(); }

void PanelsManager::OnCreated() {
  if (!Pages.empty()) OpenPanel(Pages.front().Get());
}

PanelInstance* PanelsManager::FindPanel(std::string_view name) const {
  for (const Ref<PanelInstance>& page : Pages)
    if (page && page->GetGameObject().Name() == name) return page.Get();
  return nullptr;
}

void PanelsManager::OpenPanel(PanelInstance* page) {
  if (!page) return;
  // Opening the current panel again keeps its way back (it would otherwise lead to itself).
  if (currentPanel.Get() != page) page->PanelBefore = currentPanel.Get();
  currentPanel = page;
  CloseAllPanels();
  page->OpenPanel(true);
}

void PanelsManager::OpenPanelByName(const std::string& name) { OpenPanel(FindPanel(name)); }

void PanelsManager::OpenPanelByNameNoPreviousSave(const std::string& name) {
  PanelInstance* page = FindPanel(name);
  if (!page) return;
  currentPanel = page;
  CloseAllPanels();
  page->OpenPanel(true);
}

void PanelsManager::OpenPreviousPanel() {
  PanelInstance* current = currentPanel.Get();
  PanelInstance* before = current ? current->PanelBefore.Get() : nullptr;
  if (!before) return;
  CloseAllPanels();
  before->OpenPanel(true);
  currentPanel = before;
}

bool PanelsManager::TogglePanelByName(const std::string& name) {
  PanelInstance* page = FindPanel(name);
  if (!page) return false;
  if (currentPanel.Get() == page) {
    ClosePanel(page);
    return false;
  }
  OpenPanel(page);
  return true;
}

void PanelsManager::ClosePanel(PanelInstance* page) {
  if (!page) return;
  currentPanel = nullptr;
  page->OpenPanel(false);
  StartDeactivation(*page);
}

void PanelsManager::ClosePanelByName(const std::string& name) { ClosePanel(FindPanel(name)); }

bool PanelsManager::IsPanelOpened(const std::string& name) const {
  PanelInstance* page = FindPanel(name);
  return page && page->GetGameObject().ActiveSelf();
}

void PanelsManager::CloseAllPanels() {
  for (const Ref<PanelInstance>& ref : Pages) {
    PanelInstance* page = ref.Get();
    if (!page) continue;
    page->OpenPanel(false);
    if (page->IsActiveAndEnabled()) StartDeactivation(*page);
  }
}

void PanelsManager::DisableAllPanels() {
  for (const Ref<PanelInstance>& page : Pages)
    if (page) page->GetGameObject().SetActive(false);
}

void PanelsManager::CloseAllPanelsInTheScene() {
  for (PanelsManager* manager : FindObjectsOfType<PanelsManager>()) manager->CloseAllPanels();
}

void PanelsManager::StartDeactivation(PanelInstance& page) {
  // The routine belongs to this manager, which stays active while its panels come and go; an inactive
  // manager runs no routine, so its page closes at once.
  if (GetGameObject().ActiveInHierarchy()) {
    StartRoutine(DeactivateWhenClosed(Ref<PanelInstance>(page)));
    return;
  }
  page.isClosed = false;
  page.GetGameObject().SetActive(false);
}

Routine PanelsManager::DeactivateWhenClosed(Ref<PanelInstance> page) {
  page->isClosed = false;
  if (!page->IsClosing()) {
    page->GetGameObject().SetActive(false);
    co_return;
  }
  // isClosed is set by the end of the animation (Closed) or by another closing of the same page. A
  // page deactivated meanwhile by someone else will never report its end: nothing is left to do. An
  // animation that never reports its end is cut short after kCloseTimeout.
  const double giveUp = Time::Now() + kCloseTimeout;
  while (true) {
    co_await WaitForEndOfFrame{};
    if (!page || !page->GetGameObject().ActiveSelf()) co_return;
    if (page->isClosed || Time::Now() >= giveUp) break;
  }
  page->GetGameObject().SetActive(false);
}

}  // namespace morkel
