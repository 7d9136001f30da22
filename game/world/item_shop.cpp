// item_shop.cpp: the shop stand's user, its list and the purchase.
#include "game/world/item_shop.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/network/player_manager.h"
#include "game/world/object_trigger.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas_internal.h"
#include "runtime/ui/gui.h"

namespace morkel {

// Opens a shop list for one player. Pickup on the server sends the user's network id to the
// clients, and RpcOpenShop stores the character in user_ only where it is the local one. From then
// on OnGUI draws the rows as long as ShownTo confirms that user, and a click leads to Buy.
MORKEL_REGISTER_COMPONENT(ItemShop, Receive("Pickup", &ItemShop::Pickup));

MORKEL_NET_TABLE(ItemShop, NetRpc("RpcOpenShop", &ItemShop::RpcOpenShop, "user"));

void ItemShop::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Items", Items);
}

void ItemShop::Pickup(Component* character) {
  if (!character || !IsServer()) return;
  // The character travels as a network id, which each client resolves to its own copy of the
  // object.
  CallRpc(&ItemShop::RpcOpenShop, NetworkId{NetIdOf(&character->GetGameObject())});
}

void ItemShop::RpcOpenShop(NetworkId user) {
  NetworkIdentity* identity = GetGameObject().GetComponent<NetworkIdentity>();
  GameObject* object = identity ? FindNetworkObject(identity->GetNetwork(), user.value) : nullptr;
  CharacterSystem* character = object ? object->GetComponent<CharacterSystem>() : nullptr;
  if (character && character->IsMine) *user_ = character;
}

float ItemShop::Reach() const {
  const ObjectTrigger* trigger = GetGameObject().GetComponent<ObjectTrigger>();
  return trigger ? trigger->DistanceLimit : 2;
}

Vec3 ItemShop::ReachOffset() const {
  const ObjectTrigger* trigger = GetGameObject().GetComponent<ObjectTrigger>();
  return trigger ? trigger->Offset : Vec3{0, 0, 0};
}

CharacterSystem* ItemShop::ShownTo() {
  CharacterSystem* user = user_->Get();
  if (!user) return nullptr;
  // The trigger's Offset shifts the user's position, not the stand's, before the distance is
  // measured.
  Vec3 reach = user->GetTransform().Position() + ReachOffset();
  // Failing once forgets the user, so walking back into reach does not reopen the list; that takes
  // another Pickup.
  if (!user->IsMine || !user->IsAlive || glm::distance(GetTransform().Position(), reach) > Reach()) {
    *user_ = nullptr;
    return nullptr;
  }
  return user;
}

const Texture* ItemShop::Icon(const std::string& sprite) {
  if (sprite.empty()) return nullptr;
  auto found = icons_->find(sprite);
  // The result is stored even if it is null, so a sprite is loaded once and not again on every GUI
  // pass.
  if (found == icons_->end()) found = icons_->emplace(sprite, LoadUiTexture(sprite)).first;
  return found->second.get();
}

void ItemShop::OnGUI() {
  if (!ShownTo()) return;
  for (size_t i = 0; i < Items.size(); ++i) {
    ItemData* item = Items[i].Get();
    if (!item) continue;
    // Rows follow the list index, so an empty entry leaves a gap: entry 2 sits at y = 160 even
    // when entry 1 is missing.
    float y = 80.0f * static_cast<float>(i);
    if (const Texture* icon = Icon(item->ImageSprite)) GUI::DrawTexture(Rect(10, y, 50, 50), icon);
    GUI::Label(Rect(80, y, 200, 50), item->ItemName);
    // The same call draws the button and reports its click, so Buy runs in the middle of the
    // drawing loop.
    if (GUI::Button(Rect(400, y, 100, 50), "Buy")) Buy(item);
  }
}

void ItemShop::Buy(ItemData* item) {
  PlayerManager* players = Morkel::playerManager();
  CharacterSystem* player = players ? players->PlayingCharacter.Get() : nullptr;
  // Without a playing character, the user the list was opened for receives the item.
  if (!player) player = user_->Get();
  CharacterInventory* inventory = player ? player->inventory.Get() : nullptr;
  if (item && inventory) inventory->AddItemByItemData(item, 1, -1, -1);
}

}  // namespace morkel
