// character_creator_canvas.cpp: the canvas roster screen's list of badges, creating, choosing and
// deleting characters, and the refresher that reloads it.
#include "game/ui/character_creator_canvas.h"

#include "game/character/character_manager.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/save/player_save.h"
#include "game/ui/character_badge.h"
#include "game/ui/panels_manager.h"
#include "runtime/prefs/prefs.h"

#include <algorithm>

namespace morkel {

// Keeps the canvas roster in step with the store and the character manager. ReloadCharacters
// starts LoadCharacters, which refills Characters, sets up the entry at indexCharacter and
// rebuilds the badges; creation and removal go through the manager and then reload the same way.
// Each badge gets a copy of its entry, its position and a reference back to the screen, so its
// presses arrive at SelectCharacter or RemoveCharacter. The position chosen last is kept in the
// preferences, where Setup reads it.
MORKEL_REGISTER_COMPONENT(CharacterCreatorCanvas,
                          Receive("CreateCharacter", &CharacterCreatorCanvas::CreateCharacter),
                          Receive("SetCharacter", &CharacterCreatorCanvas::SetCharacter),
                          Receive("SelectCreateCharacter", &CharacterCreatorCanvas::SelectCreateCharacter),
                          Receive("RemoveCharacter", &CharacterCreatorCanvas::RemoveCharacter),
                          Receive("Play", &CharacterCreatorCanvas::Play));
MORKEL_REGISTER_COMPONENT(CharactersBadgesRefresher);

void CharacterCreatorCanvas::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("CharacterBadgePrefab", CharacterBadgePrefab);
  v.Field("Canvas", Canvas);
  v.Field("ChosenName", ChosenName);
  v.Field("Message", Message);
  v.Field("Level", Level);
  v.Field("NewCharacterAtStart", NewCharacterAtStart);
}

void CharacterCreatorCanvas::Start() {
  Setup();
  starting_ = true;
  ReloadCharacters();
  starting_ = false;
}

void CharacterCreatorCanvas::Update() {
  // Both texts are pulled from the manager each frame, so a new choice or refusal needs no notice
  // to this screen; without a manager they go blank.
  if (Text* name = ChosenName.Get()) {
    CharacterManager* characters = Morkel::characterManager();
    name->SetText(characters ? characters->SelectedCharacter.PlayerName : std::string());
  }
  if (Text* message = Message.Get()) {
    CharacterManager* characters = Morkel::characterManager();
    message->SetText(characters ? characters->Refusal : std::string());
  }
}

void CharacterCreatorCanvas::Setup() {
  ClearCanvas();
  indexCharacter = Runtime::Current().Prefs().GetInt(kRosterChoiceKey);
}

Routine CharacterCreatorCanvas::LoadCharacters() {
  // Without a store there is nothing to wait for: the roster stays empty.
  PlayerSave* save = Morkel::playerSave();
  Characters = save ? save->LoadAllCharacters() : std::vector<CharacterSaveData>{};
  // Set even when there is no store: it says that a load has run, which DrawCharactersToCanvas and
  // the refresher wait for.
  loaded = true;
  if (!Characters.empty()) {
    // A remembered position of 4 in a roster of three becomes 2. The emptiness test keeps the
    // upper bound from falling to -1.
    indexCharacter = std::clamp(indexCharacter, 0, static_cast<int32_t>(Characters.size()) - 1);
    if (CharacterManager* characters = Morkel::characterManager())
      characters->SetupCharacter(Characters[indexCharacter]);
  } else if (save && (NewCharacterAtStart || !starting_)) {
    // Skipped without a store, and also for an empty roster met while starting_ is set and
    // NewCharacterAtStart is off.
    OpenPanel("NewCharacter");
  }
  DrawCharactersToCanvas();
  // Nothing in the body waits; this statement is what makes the function a coroutine.
  co_return;
}

// Removes every child of the list, badge or not, so nothing else can be kept under Canvas.
void CharacterCreatorCanvas::ClearCanvas() {
  if (!Canvas) return;
  // Destruction waits for the end of the frame: the old badges are hidden now so that they neither
  // draw nor take presses in between.
  std::vector<GameObject*> old;
  for (const auto& child : Canvas->GetGameObject().Children()) old.push_back(child.get());
  // Walks the gathered pointers, so the loop does not depend on the child list staying unchanged
  // while objects are hidden and destroyed.
  for (GameObject* child : old) {
    child->SetActive(false);
    Runtime::Current().Destroy(child);
  }
}

void CharacterCreatorCanvas::DrawCharactersToCanvas() {
  if (!Canvas || !CharacterBadgePrefab || !loaded) return;
  ClearCanvas();
  const RectTransform* templateRect = CharacterBadgePrefab->GetComponent<RectTransform>();
  // The height comes from the template, not from the copies, so all rows share one spacing.
  const float height = templateRect ? templateRect->Height() : 0;
  CharacterManager* characters = Morkel::characterManager();
  for (size_t i = 0; i < Characters.size(); ++i) {
    const CharacterSaveData& entry = Characters[i];
    GameObject& badge = Runtime::Current().Instantiate(*CharacterBadgePrefab, &Canvas->GetGameObject());
    badge.SetName(entry.PlayerName);
    // With a template 60 high and the gap of 5, the first three badges sit at 0, -65 and -130.
    if (RectTransform* rect = badge.GetComponent<RectTransform>())
      rect->SetAnchoredPosition({kGap, -((height + kGap) * static_cast<float>(i))});
    CharacterBadge* view = badge.GetComponent<CharacterBadge>();
    // A template without a CharacterBadge still gives a named, placed object; only the filling in
    // is skipped.
    if (!view) continue;
    view->Index = static_cast<int32_t>(i);
    // The badge holds its own copy, so its data does not dangle when Characters is refilled.
    view->CharacterData = entry;
    view->CharacterCreatorS = this;
    if (view->GUIName) view->GUIName->SetText(entry.PlayerName);
    // Guards both uses of the presets below: an index outside the catalogue hides the picture and
    // blanks the model's name.
    const bool known = characters && entry.CharacterIndex >= 0 &&
                       entry.CharacterIndex < static_cast<int32_t>(characters->CharacterPresets.size());
    if (view->GUIImage) {
      view->GUIImage->GetGameObject().SetActive(known);
      if (known) view->GUIImage->SetSpriteName(characters->CharacterPresets[entry.CharacterIndex].Icon);
    }
    if (view->GUIType) view->GUIType->SetText(known ? characters->CharacterPresets[entry.CharacterIndex].Name : "");
  }
  // One gap is counted per row, so three badges 60 high make the list 195 high.
  Canvas->SetHeight((height + kGap) * static_cast<float>(Characters.size()));
}

void CharacterCreatorCanvas::CreateCharacter(Text* textName) {
  CharacterManager* characters = Morkel::characterManager();
  if (!characters || !textName) return;
  // After a refusal the panel stays and creating remains set, so the player can try again while
  // Update shows the reason.
  if (!characters->CreateCharacter(textName->GetText())) return;
  creating = false;
  // The new entry is the last: it is the one the next visit preselects.
  Setup();
  // Setup has just read the older position, so the new one must replace it before the reload uses
  // it; with four entries it is 3.
  indexCharacter = static_cast<int32_t>(Morkel::playerSave()->LoadAllCharacters().size()) - 1;
  Runtime::Current().Prefs().SetInt(kRosterChoiceKey, indexCharacter);
  ReloadCharacters();
  OpenPanel("LoadCharacter");
}

void CharacterCreatorCanvas::SelectCharacter(const CharacterSaveData& character) {
  CharacterManager* characters = Morkel::characterManager();
  if (!characters) return;
  characters->SetupCharacter(character);
  // An entry that is not in the loaded roster is still set up as current, but the remembered
  // position stays as it was.
  const auto found = std::find(Characters.begin(), Characters.end(), character);
  if (found != Characters.end()) {
    indexCharacter = static_cast<int32_t>(found - Characters.begin());
    Runtime::Current().Prefs().SetInt(kRosterChoiceKey, indexCharacter);
  }
  creating = false;
  OpenPanel("EnterWorld");
}

void CharacterCreatorCanvas::SetCharacter() {
  if (CharacterManager* characters = Morkel::characterManager()) characters->SetCharacter();
}

void CharacterCreatorCanvas::SelectCreateCharacter(int32_t index) {
  CharacterManager* characters = Morkel::characterManager();
  if (!characters) return;
  characters->SelectCreateCharacter(index);
  creating = true;
}

void CharacterCreatorCanvas::RemoveCharacter(int32_t index) {
  // A badge left from an older roster may point past the end.
  if (index < 0 || index >= static_cast<int32_t>(Characters.size())) return;
  if (CharacterManager* characters = Morkel::characterManager()) characters->RemoveCharacter(Characters[index]);
  // The reload clamps indexCharacter to the shorter roster and sets up the entry found there.
  ReloadCharacters();
}

void CharacterCreatorCanvas::Play() {
  CharacterManager* characters = Morkel::characterManager();
  GameManager* gameManager = Morkel::gameManager();
  // An empty key means that no character has been selected.
  if (!characters || !gameManager || characters->SelectedCharacter.CharacterKey.empty()) return;
  gameManager->StartGame(Level, MorkelGameType::Single);
}

int32_t CharacterCreatorCanvas::ShownModel() const {
  CharacterManager* characters = Morkel::characterManager();
  if (!characters) return -1;
  PanelsManager* panels = FindObjectOfType<PanelsManager>();
  const bool newCharacter = panels && panels->IsPanelOpened("NewCharacter");
  // Both conditions are needed: creating stays set when the player leaves the panel without
  // finishing, and the panel can be open before a model is picked.
  if (newCharacter && creating) return characters->characterCreate.CharacterIndex;
  // With nobody selected, the open creation panel shows model 0 until a pick is made.
  if (characters->SelectedCharacter.CharacterKey.empty()) return newCharacter ? 0 : -1;
  return characters->CharacterIndex;
}

void CharacterCreatorCanvas::OpenPanel(const std::string& name) {
  if (PanelsManager* panels = FindObjectOfType<PanelsManager>()) panels->OpenPanelByNameNoPreviousSave(name);
}

void CharactersBadgesRefresher::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("characterCreator", characterCreator);
}

void CharactersBadgesRefresher::OnEnable() {
  // A screen found this way is kept, so later enables search again only if the reference is empty.
  if (!characterCreator) characterCreator = FindObjectOfType<CharacterCreatorCanvas>();
  // Before the first load has run there is nothing to refresh, and the screen's own Start does the
  // loading.
  if (CharacterCreatorCanvas* screen = characterCreator.Get(); screen && screen->loaded) screen->ReloadCharacters();
}

}  // namespace morkel
