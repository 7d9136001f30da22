// character_kind_steps.cpp: the character kinds' shared steps.
#include "game/character/character_kind_steps.h"

#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/character/fps_input_controller.h"
#include "game/character/player_view.h"
#include "game/core/morkel.h"
#include "game/network/network_sync_object.h"
#include "game/network/score_manager.h"
#include "game/vehicles/character_driver.h"
#include "runtime/anim/anim.h"
#include "runtime/physics/physics.h"

namespace morkel::character_kinds {

namespace {

// Gives the character kinds common steps for animation, scoring, death and vehicles. A score call
// first tells the watcher, if one is set, and then goes to the ScoreManager, so a watcher sees it
// before the scores change. Scores finds that manager through the session object and may return
// nullptr, which the steps here test before scoring. The components a step switches are looked up
// on each call, and a missing one is skipped.
ScoreWatcher& Watcher() {
  // Created on first use, so it is ready even for a call made during static initialisation.
  static ScoreWatcher watcher;
  return watcher;
}

// The test is needed because calling an empty std::function throws.
void Tell(const char* call, int a, int b, int c) {
  if (Watcher()) Watcher()(call, a, b, c);
}

}  // namespace

Animator* FindAnimator(CharacterSystem& character) {
  if (Animator* own = character.GetComponent<Animator>()) return own;
  return character.GetComponentInChildren<Animator>(true);
}

void AnimateCommon(Animator& animator, CharacterSystem& character, uint8_t& shownHP) {
  if (animator.HasParameter("Grounded")) {
    CharacterMotor* motor = character.Motor.Get();
    animator.SetBool("Grounded", !motor || motor->grounded);
  }
  // A fall from 100 to 80 fires the trigger; a fall to 0 does not, and neither does healing.
  if (character.HP < shownHP && character.HP > 0 && animator.HasParameter("Hit")) animator.SetTrigger("Hit");
  // Stored even when nothing was shown, so the next call compares with the latest health. Each
  // character needs its own shownHP.
  shownHP = character.HP;
}

void AnimateVelocity(Animator& animator, float magnitude) {
  if (animator.HasParameter("Velocity")) animator.SetFloat("Velocity", magnitude);
}

ScoreManager* Scores() {
  NetworkSyncObject* session = Morkel::NetworkObject();
  return session ? session->scoreManager.Get() : nullptr;
}

// The argument order differs between the calls: the id comes first here but last in AddScore and
// AddDead, and the watcher gets the same order as the manager.
void UpdatePlayerScore(ScoreManager& scores, int id, int score, int dead) {
  Tell("UpdatePlayerScore", id, score, dead);
  scores.UpdatePlayerScore(id, score, dead);
}

void AddScore(ScoreManager& scores, int score, int id) {
  Tell("AddScore", score, id, 0);
  scores.AddScore(score, id);
}

void AddDead(ScoreManager& scores, int dead, int id) {
  Tell("AddDead", dead, id, 0);
  scores.AddDead(dead, id);
}

void AddKillText(ScoreManager& scores, int killer, int victim, const std::string& killtype) {
  Tell("AddKillText", killer, victim, 0);
  scores.AddKillText(killer, victim, killtype);
}

// Replaces the earlier watcher; one is held at a time.
void WatchScores(ScoreWatcher watcher) { Watcher() = std::move(watcher); }

void PostKillLine(CharacterSystem& character, int me) {
  ScoreManager* scores = Scores();
  // With NetID 4 and LastHitByID 7 the line reads 7 over 4. LastHitByID 4 (its own doing) or -1
  // (nobody) posts nothing.
  if (scores && me != -1 && character.NetID != character.LastHitByID && character.LastHitByID != -1)
    AddKillText(*scores, character.LastHitByID, character.NetID, "Kill");
}

void ScorePlayerDeath(CharacterSystem& character) {
  // The record is wiped even when there is no score manager; an id of -1 has no record to wipe.
  if (character.NetID != -1) character.RemoveCharacterData();
  if (ScoreManager* scores = Scores()) {
    UpdatePlayerScore(*scores, character.NetID, 0, 1);
    if (character.LastHitByID != character.NetID) UpdatePlayerScore(*scores, character.LastHitByID, 1, 0);
  }
}

void SwitchLiving(CharacterSystem& character, bool enable) {
  if (PlayerView* view = character.GetComponent<PlayerView>()) view->SetEnabled(enable);
  if (FPSInputController* input = character.GetComponent<FPSInputController>()) input->SetEnabled(enable);
  if (FPSController* controller = character.GetComponent<FPSController>()) controller->SetEnabled(enable);
  if (CharacterMotor* motor = character.GetComponent<CharacterMotor>()) {
    motor->SetEnabled(enable);
    // Reset runs when switching on as well as off, so a direction or jump held at death does not
    // move the character when it lives again.
    motor->Reset();
  }
  if (CharacterController* capsule = character.GetComponent<CharacterController>()) capsule->SetEnabled(enable);
  if (NetworkTransform* sync = character.GetComponent<NetworkTransform>()) sync->SetEnabled(enable);
}

void LeaveVehicle(CharacterSystem& character) {
  if (CharacterDriver* driver = character.GetComponent<CharacterDriver>()) driver->NoVehicle();
}

}  // namespace morkel::character_kinds
