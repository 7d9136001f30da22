// fade_component.cpp: the fade and the loading screen.
#include "game/core/fade_component.h"

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/core/style_manager.h"
#include "game/network/game_network.h"
#include "runtime/math/math.h"

namespace morkel {

// Eases a full-screen picture's opacity towards a target and draws the loading screen over it.
// Fade sets the start, the target and the rate, Update moves Alpha, and OnGUI draws with the
// result. The loading part depends on the network's state and not on the fade, but without BG
// neither is drawn. Each picture is loaded when first needed and then kept.
MORKEL_REGISTER_COMPONENT(FadeComponent);

namespace {
constexpr float kBarWidth = 0.5f;  // of the screen's width
constexpr float kBarHeight = 10, kBarBottom = 60;
constexpr const char* kBarColour = "#FF9900";
constexpr const char* kBarTrackColour = "#2A2F3A";
}  // namespace

void FadeComponent::VisitFields(FieldVisitor& v) {
  v.Field("BG", BG);
  v.Field("LoadingBG", LoadingBG);
  v.Field("Alpha", Alpha);
  v.Field("Delay", Delay);
}

void FadeComponent::Update() {
  // Each frame closes a share of the remaining gap: with Delay 0.5 and a 0.02 s frame, 1 percent
  // of it. A larger Delay therefore fades faster, and the change slows down near the target.
  Alpha = Lerp(Alpha, alphaTarget, Delay * static_cast<float>(Time::DeltaTime()));
}

void FadeComponent::Fade(float start, float end, float delay) {
  Alpha = start;
  alphaTarget = end;
  Delay = delay;
}

bool FadeComponent::LevelLoading() {
  GameNetwork* network = Morkel::gameNetwork();
  return network && network->IsNetworkActive() && !network->ClientLoadedScene();
}

float FadeComponent::LoadingProgress() {
  // A finished load is passed over, so the bar goes to the half-way value if the client's scene is
  // still awaited.
  if (GameManager* game = Morkel::gameManager(); game && game->loadingScene && !game->loadingScene->isDone)
    return game->loadingScene->progress;
  return LevelLoading() ? 0.5f : 0.0f;
}

void FadeComponent::OnGUI() {
  if (BG.empty()) return;
  if (!*bg_) *bg_ = LoadGuiPicture(BG);
  const float width = static_cast<float>(GUI::ScreenWidth()), height = static_cast<float>(GUI::ScreenHeight());
  const Rect screen(0, 0, width, height);
  GUI::SetDepth(1);
  const Color tint = GUI::GetColor();
  // This tint also applies to the loading picture, which shows at the fade's opacity; the bar is
  // drawn in plain white tint further down.
  GUI::SetColor(Color(1, 1, 1, Alpha));
  if (Alpha > 0.01f) GUI::DrawTexture(screen, *bg_);
  if (LevelLoading()) {
    if (!*loadingBg_) *loadingBg_ = LoadGuiPicture(LoadingBG);
    GUI::DrawTexture(screen, *loadingBg_);
    if (!*bar_) *bar_ = LoadGuiPicture(kBarColour);
    if (!*track_) *track_ = LoadGuiPicture(kBarTrackColour);
    GUI::SetColor(Color::White());
    // On a 1280 by 720 screen the bar starts at (320, 660) and is 640 wide; a progress of 0.5
    // fills 320 of that.
    const Rect bar(width * (1 - kBarWidth) / 2, height - kBarBottom, width * kBarWidth, kBarHeight);
    GUI::DrawTexture(bar, *track_);
    GUI::DrawTexture(Rect(bar.x, bar.y, bar.width * LoadingProgress(), bar.height), *bar_);
  }
  GUI::SetColor(tint);
  GUI::SetDepth(0);
}

}  // namespace morkel
