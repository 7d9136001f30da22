// panels_manager_test.cpp: one panel open at a time, the back chain, and the deferred deactivation
// behind a closing animation (with a time-out) with the animator started afresh on each opening.
#include "game/ui/panels_manager.h"

#include "runtime/ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morkel::test {
namespace {

// At this step the 0.1 s animations below last five frames, so the tests can look at a page before
// and after the end of its animation.
constexpr double kFrame = 0.02;

// Each test builds its own menu with MakeManager, so page names and their order are chosen per
// test. The checks compare two separate views: which page objects are active, and which page the
// manager calls current.
class PanelsManagerTest : public ::testing::Test {
 protected:
  PanelsManagerTest() : runtime_({.name = "panels", .captureLog = true, .echoLog = false}), scope_(runtime_) {}

  // A manager whose pages are children named `names`; "Anim*" pages carry a PanelAnimator of 0.1 s.
  PanelsManager& MakeManager(const std::vector<std::string>& names) {
    GameObject& root = runtime_.CreateGameObject("Menu");
    for (const std::string& name : names) {
      GameObject& panel = runtime_.CreateGameObject(name, &root);
      // The name alone decides whether a page is animated. The animator is added before the
      // PanelInstance.
      if (name.starts_with("Anim")) panel.AddComponent<PanelAnimator>().SetController({.duration = 0.1f});
      panel.AddComponent<PanelInstance>();
    }
    // The manager is added last, when its pages already exist as children. The first name in the
    // list becomes the page a plain manager opens at start.
    return root.AddComponent<PanelsManager>();
  }
  // Reads the active flag of the page objects, so a page that is still playing its closing
  // animation is listed as well.
  std::vector<std::string> Opened(const PanelsManager& manager) const {
    std::vector<std::string> names;
    for (const auto& page : manager.Pages)
      if (page->GetGameObject().ActiveSelf()) names.push_back(page->GetGameObject().Name());
    return names;
  }
  static std::string Current(const PanelsManager& manager) {
    return manager.currentPanel ? manager.currentPanel->GetGameObject().Name() : "none";
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_.Step(kFrame);
  }

  Runtime runtime_;
  RuntimeScope scope_;
};

using Names = std::vector<std::string>;

TEST_F(PanelsManagerTest, OnePanelIsOpenAtATimeAndUnknownNamesDoNothing) {
  PanelsManager& manager = MakeManager({"Home", "Options", "Credits"});
  Step();
  EXPECT_EQ(Opened(manager), Names{"Home"}) << "a plain manager opens its first page";
  manager.OpenPanelByName("Options");
  EXPECT_EQ(Opened(manager), Names{"Options"});
  manager.OpenPanelByName("options");
  EXPECT_EQ(Opened(manager), Names{"Options"}) << "names are case-sensitive";
  EXPECT_FALSE(manager.TogglePanelByName("Nowhere"));
  EXPECT_FALSE(manager.IsPanelOpened("Nowhere"));
  // Toggle returns the state it leaves behind: true after opening, false after closing, and also
  // false for an unknown name.
  EXPECT_TRUE(manager.TogglePanelByName("Credits"));
  EXPECT_FALSE(manager.TogglePanelByName("Credits"));
  EXPECT_EQ(Opened(manager), Names{});
  EXPECT_EQ(Current(manager), "none");
  manager.OpenPanelByName("Home");
  // Deactivates the pages without clearing currentPanel, so afterwards nothing is shown while Home
  // still counts as current. Closing through the toggle above did clear it.
  manager.DisableAllPanels();
  EXPECT_EQ(Opened(manager), Names{});
  EXPECT_EQ(Current(manager), "Home") << "disabling leaves the current panel";
}

TEST_F(PanelsManagerTest, GoingBackFollowsTheChainOfPreviousPanels) {
  PanelsManager& manager = MakeManager({"Home", "A", "B", "C"});
  Step();
  manager.OpenPanelByName("A");
  manager.OpenPanelByName("B");
  // The chain is Home, A, B. Two steps back reach Home, which has no previous page, so the third
  // call leaves it open.
  for (const char* expected : {"A", "Home", "Home"}) {
    manager.OpenPreviousPanel();
    EXPECT_EQ(Current(manager), expected);
    EXPECT_EQ(Opened(manager), Names{expected});
  }
  manager.OpenPanelByName("B");
  // Opens C without recording B as the page before it, so going back finds nothing and C stays.
  manager.OpenPanelByNameNoPreviousSave("C");
  manager.OpenPreviousPanel();
  EXPECT_EQ(Current(manager), "C") << "C never got a previous panel";
  manager.ClosePanelByName("C");
  manager.OpenPreviousPanel();
  EXPECT_EQ(Opened(manager), Names{}) << "nothing to go back from after a close";
}

TEST_F(PanelsManagerTest, AClosingAnimationKeepsThePanelUntilItEndsAndEachOpeningStartsAfresh) {
  PanelsManager& manager = MakeManager({"Home", "Anim", "AnimIdle"});
  PanelInstance& page = *manager.FindPanel("Anim");
  Step();
  EXPECT_EQ(Opened(manager), Names{"Home"}) << "an animated page at rest closed closes at once";

  manager.OpenPanelByName("Anim");
  // Eight frames are 0.16 s, enough for the 0.1 s opening; the closing has to start from the Open
  // state for its animation to be seen.
  Step(8);
  ASSERT_NE(page.GetComponent<PanelAnimator>(), nullptr);
  ASSERT_EQ(page.GetComponent<PanelAnimator>()->CurrentState(), PanelAnimator::State::Open);
  manager.ClosePanelByName("Anim");
  // After 0.06 s of 0.1 s the page still counts as open; the next four frames bring the total to
  // 0.14 s, past the end.
  Step(3);
  EXPECT_TRUE(page.GetGameObject().ActiveSelf()) << "still playing its closing animation";
  EXPECT_TRUE(manager.IsPanelOpened("Anim"));
  Step(4);
  EXPECT_FALSE(page.GetGameObject().ActiveSelf()) << "deactivated once the animation reported its end";
  EXPECT_EQ(page.GetComponent<PanelAnimator>(), nullptr) << "the animator goes with the disabling";

  // No frame runs between this opening and the checks, so the new animator must still be at
  // progress 0. The duration of 0.1 shows that the controller outlived the animator it was first
  // set on.
  manager.OpenPanelByName("Anim");
  PanelAnimator* animator = page.GetComponent<PanelAnimator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->CurrentState(), PanelAnimator::State::Opening);
  EXPECT_EQ(animator->Progress(), 0) << "a new animator with the kept controller, from its initial state";
  EXPECT_EQ(animator->Controller().duration, 0.1f);
}

TEST_F(PanelsManagerTest, AClosingThatNeverReportsItsEndIsCutShortAndReopeningKeepsTheWayBack) {
  PanelsManager& manager = MakeManager({"Home", "AnimSlow"});
  PanelInstance& slow = *manager.FindPanel("AnimSlow");
  Step();
  manager.OpenPanelByName("AnimSlow");
  // If this second call recorded the open page as its own predecessor, going back would lead
  // nowhere.
  manager.OpenPanelByName("AnimSlow");
  EXPECT_EQ(slow.PanelBefore->GetGameObject().Name(), "Home") << "opened twice, it still leads back home";
  Step(8);
  // Open, with a closing that would take 100 s.
  slow.GetComponent<PanelAnimator>()->SetController({.duration = 100.0f, .startOpen = true});
  manager.ClosePanelByName("AnimSlow");
  // Stops ten frames short of the time-out. The 15 frames that follow end about five frames after
  // it, far below the 100 s the animation itself would need.
  Step(static_cast<int>(PanelsManager::kCloseTimeout / kFrame) - 10);
  EXPECT_TRUE(slow.GetGameObject().ActiveSelf()) << "its closing animation still runs";
  Step(15);
  EXPECT_FALSE(slow.GetGameObject().ActiveSelf()) << "deactivated after the time-out";
}

}  // namespace
}  // namespace morkel::test
