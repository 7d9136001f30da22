// text_fuzz.cpp: the text parsers: content JSON (templates and scenes), bot scripts, a character's
// item list and attachment-point texts, and the save text a client sends its host.
#include "game/bot/bot_script.h"
#include "game/character/character_inventory.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "game/save/player_save_data.h"
#include "runtime/core/core.h"
#include "runtime/core/templates.h"
#include "tests/fuzz/fuzz_targets.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace morkel::fuzz {

namespace {

// A machine with the character fixtures' field loaded: its catalogue and a walker to read texts into.
struct Field {
  std::unique_ptr<Runtime> machine = std::make_unique<Runtime>(RuntimeOptions{
      .name = "fuzz", .contentDir = MORKEL_CHARACTER_FIXTURES, .randomSeed = 1, .captureLog = false, .echoLog = false});
  CharacterInventory* inventory = nullptr;

  Field() {
    RuntimeScope scope(*machine);
    machine->LoadSceneNow("field");
    Morkel::Slots().itemManager = machine->FindObjectOfType<ItemManager>();
    machine->Step(0.02);
    GameObject& walker = machine->Instantiate(*machine->Templates().Get("character/Walker"));
    inventory = walker.GetComponent<CharacterInventory>();
    machine->Step(0.02);
  }
};

Field& TheField() {
  static Field& field = *new Field;  // kept to the end: no machine is torn down at exit
  return field;
}

std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace

int FuzzContent(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Field& field = TheField();
  RuntimeScope scope(*field.machine);
  std::string_view text = Text(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    TemplateRead read = ReadTemplate(*field.machine, "fuzz.json", text);
    if (read.root && read.resolve) read.resolve();
  } else {
    ReadScene(*field.machine, "fuzz", "fuzz.json", text);
  }
  return 0;
}

int FuzzBotScript(const uint8_t* data, size_t size) {
  std::string error;
  ParseBotScript(Text(data, size), &error);
  return 0;
}

int FuzzInventoryTexts(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Field& field = TheField();
  RuntimeScope scope(*field.machine);
  CharacterInventory* inventory = field.inventory;
  if (!inventory) return 0;
  std::string text(Text(data + 1, size - 1));
  switch (data[0] % 3) {
    case 0: inventory->SetItemsFromText(text); break;
    case 1: inventory->AddItemFromText(text); break;
    default: inventory->OnInventoryChanged(text); break;  // another machine's attachment-point text
  }
  field.machine->Step(0.02);
  inventory->SetItemsFromText("|||");
  return 0;
}

int FuzzSaveText(const uint8_t* data, size_t size) {
  std::optional<PlayerSaveData> record = ParseSaveText(Text(data, size));
  if (!record) return 0;
  ParsePositionText(record->Position);
  // What a host stores from a parsed text reads back as the same record.
  std::string stored = SaveText(*record);
  std::optional<PlayerSaveData> again = ParseSaveText(stored);
  if (!again || SaveText(*again) != stored) std::abort();
  return 0;
}

}  // namespace morkel::fuzz
