// bot_runner_team.cpp: the bot's team command: clicking a death-match team button.
#include "game/bot/bot_runner.h"

#include "game/network/death_match_mod.h"
#include "runtime/ui/gui.h"

namespace morkel {

std::vector<KeyCode> BotRunner::PlayTeam(Input& input, const BotCommand& command, double time) {
  DeathMatchMod* mode = FindObjectOfType<DeathMatchMod>();
  if (stepFrames_ == 0) {
    if (!mode || !mode->OffersTeams()) {
      if (time - commandStart_ >= kTeamWait) {
        LogWarning("bot: no team buttons to press");
        teamDone_ = true;
      }
      return {};
    }
    // The buttons are laid out from the top left; the mouse counts from the bottom left.
    const int width = GUI::ScreenWidth(), height = GUI::ScreenHeight();
    const Rect button = DeathMatchMod::TeamButton(command.team, width, height);
    input.SetMousePosition(Vec2(button.x + button.width * 0.5f, static_cast<float>(height) - (button.y + button.height * 0.5f)));
    ++stepFrames_;
    return {};
  }
  if (stepFrames_++ == 1) return {KeyCode::Mouse0};
  teamDone_ = true;
  return {};
}

}  // namespace morkel
