// bot_runner_place.cpp: the bot's place NAME: the item into the hands by the mouse wheel, then one
// left click once its preview stands on a place it may go.
#include "game/bot/bot_runner.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/fps_item_placing.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"

#include <algorithm>

namespace morkel {

namespace {

// Frames between two notches, so that the hands have taken the previous item before the next one.
constexpr int kFramesPerNotch = 3;
// Notches tried before the bot gives up (the list goes round, so this is more than any inventory holds).
constexpr int kMostNotches = 40;
// Frames the bot waits for the preview to find a place before it gives up.
constexpr int kPlaceWaitFrames = 60;

}  // namespace

std::vector<KeyCode> BotRunner::PlayPlace(const BotCommand& command, Input& input) {
  if (pressed_) {
    handsDone_ = true;
    return {};
  }
  CharacterSystem* character = PlayingCharacter();
  CharacterInventory* own = character ? character->inventory.Get() : nullptr;
  ItemManager* catalogue = Morkel::itemManager();
  const ItemData* item = catalogue ? catalogue->GetItemDataByName(command.item) : nullptr;
  const bool have = own && item && own->GetItemNum(item) > 0;
  if (!have) {
    LogWarning("bot: place " + command.item + ": none in the inventory");
    handsDone_ = true;
    return {};
  }
  auto* view = dynamic_cast<FPSItemPlacing*>(own->FPSEquipment.Get());
  if (!view || view->ItemID != item->ItemID) {
    if (notchesLeft_ >= kMostNotches * kFramesPerNotch) {
      LogWarning("bot: place " + command.item + ": it does not come into the hands");
      handsDone_ = true;
    } else if (notchesLeft_++ % kFramesPerNotch == 0) {
      input.AddScroll(1.0f);
    }
    return {};
  }
  const GameObject* preview = view->preplacingObject.Get();
  const bool placeable = !preview ? view->GoundPlacing().distance > 0 : preview->ActiveSelf();
  // A view just taken into the hands lets no press through before its fire rate has passed.
  const bool ready = Time::Now() > view->timeTemp + view->FireRate;
  if (!placeable || !ready) {
    if (++stepFrames_ > kPlaceWaitFrames) {
      LogWarning("bot: place " + command.item + ": no place to put it where the bot looks");
      handsDone_ = true;
    }
    return {};
  }
  if (std::find(held_.begin(), held_.end(), KeyCode::Mouse0) != held_.end()) return {};
  pressed_ = true;
  LogInfo("bot: placing " + command.item + WhereText());
  return {KeyCode::Mouse0};
}

}  // namespace morkel
