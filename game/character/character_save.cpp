// character_save.cpp: a character's saved record: sending it, loading it, wiping it at death, and
// the server's guards on what a client sends (see the saved record in character_system.h).
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/save/player_save.h"

#include <algorithm>

namespace morkel {

// Moves a character's record between the running game, the local save and the server, and limits
// what a load may do to health, food and water. Saving turns the character into text that is
// stored locally or sent to CmdSaveCharacterData, which puts the character's own identity on it
// before writing. Loading reads locally or asks CmdGetSaveData, and the vitals are taken once per
// life, within kLoadWindow of its start. Sender and server both test SaveRefusedForDeath, which
// also holds for a while after RemoveCharacterData, so a save still on its way cannot bring the
// wiped record back.
bool CharacterSystem::SaveRefusedForDeath() const {
  return !IsAlive || (*died_ && Time::Now() - *diedAt_ < kSaveRefusalAfterDeath);
}

void CharacterSystem::SaveCharacterData(bool saveToHost) {
  PlayerSave* save = Morkel::playerSave();
  if (!save || SaveRefusedForDeath()) return;
  std::string text = save->GetPlayerSaveToText(this);
  if (text.empty()) return;
  if (saveToHost)
    CallCommand(&CharacterSystem::CmdSaveCharacterData, text);
  else
    save->SaveToLocal(text);
}

void CharacterSystem::LoadCharacterData(bool saveToHost) {
  PlayerSave* save = Morkel::playerSave();
  // CmdGetSaveData builds its own suffix and refuses any other, so the user, scene, key and name
  // here must match the server's.
  std::string suffix = RecordSuffix(UserID, Runtime::Current().ActiveSceneName(), CharacterKey, UserName);
  *loadFromServer_ = saveToHost;
  if (saveToHost) {
    CallCommand(&CharacterSystem::CmdGetSaveData, suffix);
  } else if (save) {
    save->ReceiveDataAndApply(save->GetDataFromLocal(suffix), this);
  }
}

void CharacterSystem::RemoveCharacterData() {
  *died_ = true;
  *diedAt_ = Time::Now();
  PlayerSave* save = Morkel::playerSave();
  // The server and the owner's machine each delete through their own PlayerSave; other machines
  // only note the death.
  if (save && (IsServer() || IsMine)) save->DeleteSave(UserID, CharacterKey, UserName);
}

// ---------------- loaded values ----------------

bool CharacterSystem::TakesLoadedVitals() const {
  return IsAlive && !*vitalsTaken_ && Time::Now() - *lifeStartedAt_ <= kLoadWindow;
}

void CharacterSystem::TakeLoadedVitals(uint8_t health, uint8_t food, uint8_t water) {
  if (!TakesLoadedVitals()) return;
  *vitalsTaken_ = true;
  // A load can lower a value but not raise it: with HP at 100 a saved 40 gives 40, while with HP
  // at 30 a saved 80 leaves 30.
  SetHP(std::min(HP, health));
  if (CharacterLiving* living = GetComponent<CharacterLiving>()) {
    living->SetHungry(std::min(living->Hungry, food));
    living->SetWater(std::min(living->Water, water));
  }
}

void CharacterSystem::ApplySavedVitals(const PlayerSaveData& data) {
  uint8_t health = data.Health, food = data.Food, water = data.Water;
  // A blank record stands for full vitals. The minimum in TakeLoadedVitals then leaves values
  // within their maximum as they are, but this life's one load is still used up.
  if (data.IsBlank()) {
    CharacterLiving* living = GetComponent<CharacterLiving>();
    health = HPmax;
    food = living ? living->HungryMax : 0;
    water = living ? living->WaterMax : 0;
  }
  if (IsServer() || !IsClient()) {
    TakeLoadedVitals(health, food, water);
  } else if (!*loadFromServer_) {
    // A client's own copy of a synchronized value never reaches the server: the server sets them.
    CallCommand(&CharacterSystem::CmdLoadedVitals, health, food, water);
  }
}

void CharacterSystem::CmdLoadedVitals(uint8_t health, uint8_t food, uint8_t water) {
  // TakeLoadedVitals makes the same test but returns silently; testing here first lets a late or
  // repeated request be reported.
  if (!TakesLoadedVitals()) {
    RefuseRequest("CmdLoadedVitals", "not at the start of a life, or taken already");
    return;
  }
  TakeLoadedVitals(health, food, water);
}

void CharacterSystem::OnRespawn() {
  *lifeStartedAt_ = Time::Now();
  *vitalsTaken_ = false;
  // died_ and diedAt_ are not reset here, so a quick respawn does not end the refusal of saves
  // early.
  Base::OnRespawn();
}

// ---------------- the server's side ----------------

void CharacterSystem::CmdSaveCharacterData(std::string savedata) {
  PlayerSave* save = Morkel::playerSave();
  if (!save) return;
  if (UserID.empty()) return RefuseRequest("CmdSaveCharacterData", "the character has no user");
  if (!NameRefusal(UserName).empty() || !NameRefusal(CharacterKey).empty())
    return RefuseRequest("CmdSaveCharacterData", "the user or character name holds a separator of the saved texts");
  if (SaveRefusedForDeath()) return RefuseRequest("CmdSaveCharacterData", "the character is dead or just died");
  // The length is checked before parsing, so an oversized text costs no parsing.
  if (savedata.size() > kMaxSaveTextBytes) return RefuseRequest("CmdSaveCharacterData", "the text is too long");
  std::optional<PlayerSaveData> data = save->GetSaveDataFromText(savedata);
  if (!data) return RefuseRequest("CmdSaveCharacterData", "the text is not a save text");
  // The record is always this character's own, whatever the text names.
  data->UID = UserID;
  data->CharacterKey = CharacterKey;
  data->PlayerName = UserName;
  save->WriteData(*data);
}

void CharacterSystem::CmdGetSaveData(std::string hasKey) {
  PlayerSave* save = Morkel::playerSave();
  if (!save || UserID.empty()) return;
  if (!NameRefusal(UserName).empty() || !NameRefusal(CharacterKey).empty())
    return RefuseRequest("CmdGetSaveData", "the user or character name holds a separator of the saved texts");
  std::string suffix = save->SuffixInActiveScene(UserID, CharacterKey, UserName);
  if (hasKey != suffix) return RefuseRequest("CmdGetSaveData", "the record asked for is not this character's");
  PlayerSaveData data = save->ReadData(suffix);
  *loadFromServer_ = true;
  // The server takes the vitals itself before it replies, which is why ApplySavedVitals sends no
  // command from a client whose load came from the server.
  ApplySavedVitals(data);
  CallTargetRpc(&CharacterSystem::TargetGetData, save->PlayerSaveDataText(data));
}

void CharacterSystem::TargetGetData(std::string data) {
  if (PlayerSave* save = Morkel::playerSave()) save->ReceiveDataAndApply(data, this);
}

}  // namespace morkel
