// character_item_droper.cpp: the death backpack: the owner's text, the server's checks and the spawn.
#include "game/world/character_item_droper.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"

namespace morkel {

// Leaves a dead character's items behind in two halves. DropItem runs on the owning machine, turns
// the inventory into text and sends it; CmdDropItem runs on the server, checks the request against
// its own view of the character and asks the game network for the backpack. The two share no
// state: droppedThisDeath_ matters on the server alone, where the command sets it and Update
// clears it once the character lives again.
MORKEL_REGISTER_COMPONENT(CharacterItemDroper);

MORKEL_NET_TABLE(CharacterItemDroper,
                 NetCommand("CmdDropItem", &CharacterItemDroper::CmdDropItem, "itemdata")
                     .MaxLength("itemdata", CharacterItemDroper::kMaxItemDataBytes));

void CharacterItemDroper::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Backpack", Backpack);
}

void CharacterItemDroper::Awake() {
  if (!character) character = GetGameObject().GetComponent<CharacterSystem>();
  if (GameObject* pack = Backpack.Get(); pack && pack->GetComponent<NetworkIdentity>())
    Network::Of(*GetGameObject().GetRuntime()).RegisterSpawnable(pack->TemplateId());
}

void CharacterItemDroper::Update() {
  if (!IsServer()) return;
  // Cleared only while alive, so a second command during the same death still finds the flag set.
  if (CharacterSystem* own = character.Get(); own && own->IsAlive) *droppedThisDeath_ = false;
}

void CharacterItemDroper::DropItem() {
  CharacterSystem* own = character.Get();
  CharacterInventory* inventory = own ? own->inventory.Get() : nullptr;
  if (!inventory || !HasAuthority() || inventory->Items.empty()) return;
  // The text must be taken before RemoveAllItem below, or the backpack would be sent an emptied
  // list.
  CallCommand(&CharacterItemDroper::CmdDropItem, inventory->GetItemDataText());
  // What the backpack holds is no longer the dead player's.
  inventory->RemoveAllItem();
}

void CharacterItemDroper::Refuse(const std::string& why) { LogWarning("CmdDropItem refused: " + why); }

void CharacterItemDroper::CmdDropItem(std::string itemdata) {
  CharacterSystem* own = character.Get();
  if (!own) return Refuse("no character");
  if (own->IsAlive) return Refuse("the character is alive");
  if (*droppedThisDeath_) return Refuse("this death has left its backpack");
  if (itemdata.size() > kMaxItemDataBytes) return Refuse("the item list is too long");
  // Returns before the flag is set, so an empty list does not use up this death's one backpack.
  if (itemdata.empty()) return;
  *droppedThisDeath_ = true;
  GameNetwork* network = Morkel::gameNetwork();
  if (network && Backpack)
    network->RequestSpawnBackpack(Backpack.Get(), itemdata, own->GetTransform().Position(), ::morkel::Identity());
}

}  // namespace morkel
