// character_creator.cpp: the immediate-mode roster screens.
#include "game/ui/character_creator.h"

#include "game/character/character_manager.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/save/player_save.h"
#include "game/ui/panels_manager.h"
#include "runtime/prefs/prefs.h"
#include "runtime/ui/ui.h"

#include <algorithm>

namespace morkel {

// Runs the roster screens as a small state machine: each OnGUI draws the screen that State
// selects, and its buttons change State or act on the roster. Characters is a copy of the store's
// roster, reloaded after a creation or a removal, and indexCharacter and indexDelete are positions
// in that copy. The entry in current travels between screens: the model screen starts it, the name
// screen names and stores it, and SetCharacter hands the chosen one to the character and game
// managers.
MORKEL_REGISTER_COMPONENT(CharacterCreator);

namespace {

constexpr float kButtonWidth = 200, kButtonHeight = 50;
constexpr float kModelWidth = 200, kModelHeight = 300;
constexpr float kRowHeight = 160;
// Offsets while delta is 1, shrinking with it: the chosen screen's buttons start 300 to the right,
// the model and name screens 100 higher, the roster 100 to the left.
constexpr float kButtonSlide = 300, kPanelSlide = -100;

GUIStyle Sized(const GUIStyle& base, int fontSize, TextAnchor alignment) {
  GUIStyle style = base;
  style.fontSize = fontSize;
  style.alignment = alignment;
  return style;
}

}  // namespace

void CharacterCreator::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  v.Field("Level", Level);
}

void CharacterCreator::Start() {
  LoadRoster();
  // The remembered position may lie past the end of a roster that has since shrunk; OpenCharacter
  // clamps it before use.
  indexCharacter = Runtime::Current().Prefs().GetInt(kRosterChoiceKey);
  indexDelete = -1;
  if (!Characters.empty()) OpenCharacter();
  ShowPanel();
}

void CharacterCreator::Update() {
  // The step shrinks with what remains: 1, 0.9, 0.81, and about 0.35 after ten frames.
  delta += (0 - delta) / 10;
  ShowPanel();
}

void CharacterCreator::LoadRoster() {
  PlayerSave* save = Morkel::playerSave();
  Characters = save ? save->LoadAllCharacters() : std::vector<CharacterSaveData>{};
}

void CharacterCreator::Go(int32_t state) {
  State = state;
  delta = 1;
  ShowPanel();
}

void CharacterCreator::ShowPanel() {
  PanelsManager* panels = FindObjectOfType<PanelsManager>();
  if (!panels) return;
  const char* page = State == 3 ? "LoadCharacter" : State == 0 ? "EnterWorld" : "NewCharacter";
  // Update asks for this each frame, so a page that is already open is left alone.
  if (!panels->IsPanelOpened(page)) panels->OpenPanelByNameNoPreviousSave(page);
}

void CharacterCreator::OpenCharacter() {
  State = 0;
  indexDelete = -1;
  delta = 1;
  LoadRoster();
  if (!Characters.empty()) {
    // The emptiness test above matters here: with no entries the upper bound would be -1, below
    // the lower one. When the last of three entries is removed, index 2 becomes 1.
    indexCharacter = std::clamp(indexCharacter, 0, static_cast<int32_t>(Characters.size()) - 1);
    current = Characters[indexCharacter];
    SetCharacter();
  } else {
    // Clearing the entry also clears its key, so "Play" is not offered for a character that is
    // gone.
    current = {};
  }
  ShowPanel();
}

void CharacterCreator::SetCharacter() {
  indexDelete = -1;
  CharacterManager* characters = Morkel::characterManager();
  if (characters) {
    characters->SetupCharacter(current);
    // Read back after SetupCharacter, so PlayerIndex follows the model the manager settled on;
    // without a manager only a negative index is corrected.
    PlayerIndex = characters->CharacterIndex;
  } else {
    PlayerIndex = std::max(current.CharacterIndex, 0);
  }
  if (GameManager* gameManager = Morkel::gameManager()) gameManager->UserName = current.PlayerName;
}

void CharacterCreator::DrawCharacterCreator() {
  // Go changes State before the switch reads it, so the model screen is drawn in this same call.
  if (State == 0 && Characters.empty()) Go(1);
  switch (State) {
    case 0: return DrawChosen(delta * kButtonSlide);
    case 1: return DrawModels(delta * kPanelSlide);
    case 2: return DrawName(delta * kPanelSlide);
    default: return DrawRoster(delta * kPanelSlide);
  }
}

void CharacterCreator::DrawChosen(float slide) {
  const float width = static_cast<float>(GUI::ScreenWidth());
  GameManager* gameManager = Morkel::gameManager();
  std::string name = gameManager ? gameManager->UserName : current.PlayerName;
  GUI::Label(Rect(0, 20, width, 40), name, Sized(GUI::Skin().label, 25, TextAnchor::UpperCenter));
  float x = width - kButtonWidth - 20 + slide;
  if (GUI::Button(Rect(x, 100, kButtonWidth, kButtonHeight), "Create")) Go(1);
  if (GUI::Button(Rect(x, 160, kButtonWidth, kButtonHeight), "Characters")) {
    LoadRoster();
    Go(3);
  }
  // A new entry from the model screen has an empty key, so the button is drawn only once an entry
  // with a key is current.
  if (!current.CharacterKey.empty() && gameManager &&
      GUI::Button(Rect(x, 220, kButtonWidth, kButtonHeight), "Play"))
    gameManager->StartGame(Level, MorkelGameType::Single);
}

void CharacterCreator::DrawModels(float slide) {
  if (!Characters.empty() && GUI::Button(Rect(20, 20, kButtonWidth, kButtonHeight), "Cancel")) return Go(0);
  const float width = static_cast<float>(GUI::ScreenWidth());
  constexpr int kModels = static_cast<int>(std::size(kModelNames));
  // Centres the row of boxes: five models at 210 each take 1050, so a screen 1920 wide leaves 435
  // on the left.
  float left = (width - (kModelWidth + 10) * kModels) * 0.5f;
  GUIStyle label = Sized(GUI::Skin().button, 20, TextAnchor::LowerCenter);
  for (int i = 0; i < kModels; ++i) {
    // Below the turning model, which stands in the upper half of the screen.
    float top = static_cast<float>(GUI::ScreenHeight()) - kModelHeight - 80 + slide;
    Rect box(left + (kModelWidth + 10) * i, top, kModelWidth, kModelHeight);
    if (GUI::Button(box, kModelNames[i], label)) {
      // Replaces the whole entry, so no name or key of the character chosen before carries over
      // into the new one.
      current = {.PlayerName = "", .CharacterKey = "", .CharacterIndex = i};
      if (CharacterManager* characters = Morkel::characterManager()) characters->SelectCreateCharacter(i);
      Message.clear();
      return Go(2);
    }
  }
}

void CharacterCreator::DrawName(float slide) {
  // With an empty roster state 0 would lead straight to the model screen, so cancelling goes there
  // directly.
  if (GUI::Button(Rect(20, 20, kButtonWidth, kButtonHeight), "Cancel")) return Go(Characters.empty() ? 1 : 0);
  GameManager* gameManager = Morkel::gameManager();
  if (!gameManager) return;
  const float width = static_cast<float>(GUI::ScreenWidth());
  float x = (width - 400) * 0.5f;
  float top = static_cast<float>(GUI::ScreenHeight()) * 0.5f;
  GUI::SetNextControlName(kNameControl);
  // The text being typed is kept in UserName itself, which is why this screen needs the game
  // manager.
  gameManager->UserName = GUI::TextField(Rect(x, top + slide, 400, 40), gameManager->UserName, 32);
  if (!Message.empty()) GUI::Label(Rect(x, top + 50 + slide, 400, 30), Message);
  if (!GUI::Button(Rect(x + 100, top + 100 + slide, kButtonWidth, kButtonHeight), "Create")) return;
  current.PlayerName = gameManager->UserName;
  // An empty Message after this line means the name was accepted; the test below relies on it.
  Message = current.PlayerName.empty() ? "a character needs a name" : NameRefusal(current.PlayerName);
  PlayerSave* save = Morkel::playerSave();
  if (!Message.empty() || !save) return;
  CreateResult created = save->CreateCharacter(current);
  if (!created.IsSuccess) return;
  // The roster must be reloaded first so that its size counts the new entry; OpenCharacter then
  // makes the entry at that position current.
  LoadRoster();
  indexCharacter = static_cast<int32_t>(Characters.size()) - 1;  // the new entry, the last one
  OpenCharacter();
  // OpenCharacter leaves State at 0, so going to the roster has to come after it.
  Go(3);
}

void CharacterCreator::DrawRoster(float slide) {
  if (GUI::Button(Rect(20, 20, kButtonWidth, kButtonHeight), "Close")) return Go(0);
  const float width = static_cast<float>(GUI::ScreenWidth());
  const float height = static_cast<float>(GUI::ScreenHeight());
  Rect view(20 + slide, 90, width - 40, height - 110);
  Rect content(0, 0, width - 60, kRowHeight * static_cast<float>(Characters.size()));
  scrollPosition = GUI::BeginScrollView(view, scrollPosition, content);
  for (size_t i = 0; i < Characters.size(); ++i) {
    const CharacterSaveData& entry = Characters[i];
    float y = kRowHeight * static_cast<float>(i);
    CharacterManager* characters = Morkel::characterManager();
    int32_t model = entry.CharacterIndex;
    std::string modelName;
    // A model index outside the catalogue leaves the name blank instead of reading past the
    // presets.
    if (characters && model >= 0 && model < static_cast<int32_t>(characters->CharacterPresets.size()))
      modelName = characters->CharacterPresets[model].Name;
    if (GUI::Button(Rect(0, y, content.width - 220, kRowHeight - 10), entry.PlayerName)) {
      current = entry;
      indexCharacter = static_cast<int32_t>(i);
      Runtime::Current().Prefs().SetInt(kRosterChoiceKey, indexCharacter);
      SetCharacter();
      // Each early return from the loop closes the scroll view itself, to pair with
      // BeginScrollView.
      GUI::EndScrollView();
      return Go(0);
    }
    GUI::Label(Rect(20, y + kRowHeight - 50, 300, 30), modelName);
    float right = content.width - 200;
    // A single index marks the row, so pressing "X" on another row moves the question there.
    if (indexDelete != static_cast<int32_t>(i)) {
      if (GUI::Button(Rect(right, y + 50, 60, 50), "X")) indexDelete = static_cast<int32_t>(i);
      continue;
    }
    if (GUI::Button(Rect(right, y + 50, 80, 50), "No")) indexDelete = -1;
    if (GUI::Button(Rect(right + 100, y + 50, 80, 50), "Yes")) {
      // The entry refers into Characters, so it is used before OpenCharacter replaces that vector,
      // and the loop is left right afterwards.
      if (PlayerSave* save = Morkel::playerSave()) save->RemoveCharacter(entry);
      GUI::EndScrollView();
      OpenCharacter();
      return Go(3);
    }
  }
  GUI::EndScrollView();
}

}  // namespace morkel
