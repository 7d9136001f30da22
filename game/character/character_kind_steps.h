// character_kind_steps.h: what the character kinds (player, human, animal) share: their animator, the
// session's score manager (each score call passes through here, where a test may watch it), hiding or
// showing the living character's control, and leaving a vehicle.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace morkel {

class Animator;
class CharacterSystem;
class ScoreManager;

namespace character_kinds {

// The animator on the character's object, else the first one below it; nullptr when there is none.
Animator* FindAnimator(CharacterSystem& character);

// What every kind's body shows beyond its own parameters, each when its animator defines it:
// "Grounded" (the motor on the ground, or no motor) and the trigger "Hit" when the health falls and the
// character lives. `shownHP` is the health at the last call.
void AnimateCommon(Animator& animator, CharacterSystem& character, uint8_t& shownHP);
// "Velocity" := the movement magnitude, when the animator defines it.
void AnimateVelocity(Animator& animator, float magnitude);

// The score manager of the session object, or nullptr.
ScoreManager* Scores();
void UpdatePlayerScore(ScoreManager& scores, int id, int score, int dead);
void AddScore(ScoreManager& scores, int score, int id);
void AddDead(ScoreManager& scores, int dead, int id);
void AddKillText(ScoreManager& scores, int killer, int victim, const std::string& killtype);

// Sees every score call above as (call name, its arguments in order; 0 for the kill text's type).
// An empty watcher stops watching.
using ScoreWatcher = std::function<void(const std::string& call, int a, int b, int c)>;
void WatchScores(ScoreWatcher watcher);

// The kill line for a kill by another player: posted when `me` is a player and the character was last
// hit by someone else.
void PostKillLine(CharacterSystem& character, int me);

// The record wipe and the score of a death by a player kind (one death to the character, one point to
// the killer when it is not the character itself).
void ScorePlayerDeath(CharacterSystem& character);

// Control of the living character on or off: view, input, controller, motor (then reset), capsule,
// transform synchroniser.
void SwitchLiving(CharacterSystem& character, bool enable);

// Puts a character that sits in a vehicle back on foot.
void LeaveVehicle(CharacterSystem& character);

}  // namespace character_kinds
}  // namespace morkel
