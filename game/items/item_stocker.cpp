// item_stocker.cpp: the storage box: publishing its contents, opening and leaving it, and its info text.
#include "game/items/item_stocker.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/items/object_placing.h"
#include "runtime/prefs/prefs.h"
#include "game/ui/player_hud_canvas.h"

namespace morkel {

// Keeps one inventory in step across the store, the server and the clients, with DataText as the
// carrier between them. On the holding side, Start loads the stored text, and Update compares the
// inventory's UpdateCount with updateTemp to decide when to publish and save. On a client, the
// change hook and OnStartClient rebuild the inventory from DataText. Separately, Pickup messages
// the character, PickUpStock pairs the two inventories, and OnExit undoes that pairing.
// stockLoaded gates saving, so it must be set before the first SaveStock.
MORKEL_REGISTER_COMPONENT(ItemStocker, Receive("Pickup", &ItemStocker::Pickup),
                          Receive("GetInfo", &ItemStocker::GetInfo));

MORKEL_NET_TABLE(ItemStocker, NetSync("DataText", &ItemStocker::DataText, &ItemStocker::OnStockChanged));

void ItemStocker::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("StockID", StockID);
  v.Field("DistanceLimit", DistanceLimit);
  v.Field("Offset", Offset);
  v.Field("ActiveText", ActiveText);
  v.Field("AddStarterItem", AddStarterItem);
  v.Field("DestroyIfEmpty", DestroyIfEmpty);
  v.Field("DestroyDelay", DestroyDelay);
}

CharacterInventory* ItemStocker::Inventory() {
  if (!inventory) inventory = GetGameObject().GetComponent<CharacterInventory>();
  return inventory.Get();
}

void ItemStocker::Start() {
  CharacterInventory* items = Inventory();
  const ObjectPlacing* placing = GetComponent<ObjectPlacing>();
  *placed_ = placing && !placing->ItemUID.empty();
  if (*placed_) {
    // The unique ID replaces the authored StockID, so placed boxes made from one template do not
    // share a store key.
    StockID = placing->ItemUID;
  } else {
    // Nothing will be loaded for this box, so it counts as loaded at once; otherwise Update would
    // never publish its contents.
    stockLoaded = true;
  }
  // A pure client stops here: its contents come from DataText, and it must neither read the store
  // nor add starter items.
  if (!HoldsContents()) {
    stockLoaded = true;
    return;
  }
  LoadStock();
  if (AddStarterItem && items) items->SetupStarterItem();
}

void ItemStocker::LoadStock() {
  CharacterInventory* items = Inventory();
  if (!Placed() || !items) return;
  PreferenceStore& store = GetGameObject().GetRuntime()->Prefs();
  if (!store.HasKey(StockID)) {
    // Must come before SaveStock, which returns without writing while stockLoaded is false.
    stockLoaded = true;
    SaveStock();
    return;
  }
  // Returning with stockLoaded still false is what protects the stored text: both SaveStock and
  // the publishing step in Update check that flag.
  if (!items->SetItemsFromText(store.GetString(StockID))) {
    LogWarning("the stored contents of box '" + StockID + "' do not read; the box starts empty and keeps them");
    return;
  }
  stockLoaded = true;
  // The contents just read are what the store holds: publish them without writing them back.
  UpdateStock();
  // Takes the count as it stands after loading, so Update does not mistake the load itself for a
  // change and write the same text back.
  updateTemp = items->UpdateCount;
}

void ItemStocker::SaveStock() {
  CharacterInventory* items = Inventory();
  if (!Placed() || !items || !stockLoaded) return;
  UpdateStock();
  GetGameObject().GetRuntime()->Prefs().SetString(StockID, DataText);
}

void ItemStocker::Update() {
  CharacterInventory* items = Inventory();
  if (!items) return;
  // A difference in the counter is the only sign of a change: with updateTemp at 6 and UpdateCount
  // at 7, the box publishes, saves and then records 7, so the next frame does nothing.
  if (HoldsContents() && stockLoaded && items->UpdateCount != updateTemp) {
    UpdateStock();
    SaveStock();
    updateTemp = items->UpdateCount;
  }
  if (CharacterSystem* user = characterTemp.Get()) {
    // Offset shifts the user's position, not the box's. With the default limit of 2 and no offset,
    // a user 2.5 away leaves the box, while one exactly 2 away stays.
    Vec3 reach = user->GetTransform().Position() + Offset;
    if (glm::distance(GetTransform().Position(), reach) > DistanceLimit) OnExit();
  }
  // The flag keeps the removal from being scheduled again on each frame that passes during
  // DestroyDelay.
  if (DestroyIfEmpty && items->Items.empty() && HoldsContents() && !*destroying_) {
    *destroying_ = true;
    if (Runtime* runtime = GetGameObject().GetRuntime()) runtime->Destroy(&GetGameObject(), DestroyDelay);
  }
}

void ItemStocker::OnDestroy() {
  if (characterTemp) OnExit();
}

void ItemStocker::OnStartClient() {
  Base::OnStartClient();
  if (!HoldsContents()) GetUpdateStock();
}

void ItemStocker::Pickup(Component* character) {
  if (!character) {
    LogWarning("Pickup of '" + Name() + "' without a character");
    return;
  }
  character->GetGameObject().SendMessage("PickupStockCallback", this, SendMessageOptions::RequireReceiver);
}

void ItemStocker::GetInfo() {
  if (PlayerHUDCanvas* hud = Morkel::Hud())
    hud->GetGameObject().SendMessage("ShowInfo", HudInfo{ActiveText, GetTransform().Position()});
}

void ItemStocker::PickUpStock(CharacterSystem* character) {
  if (character && character->IsMine) {
    // The box's inventory becomes the peer before the HUD opens, so the pairing is in place when
    // the panel appears.
    if (CharacterInventory* own = character->inventory.Get()) own->PeerTrade = Inventory();
    if (!HoldsContents()) GetUpdateStock();
    if (PlayerHUDCanvas* hud = Morkel::Hud()) hud->OpenSecondInventory(Inventory(), "Stock");
  }
  characterTemp = character;
}

void ItemStocker::OnExit() {
  // Only the user's own machine shows the box; a box nobody here uses leaves the HUD alone.
  if (CharacterSystem* user = characterTemp.Get(); user && user->IsMine)
    if (PlayerHUDCanvas* hud = Morkel::Hud(); hud && hud->ShowsSecondInventory(Inventory())) hud->CloseSecondInventory();
  // The peer is cleared for whichever character is remembered, on any machine, while the HUD is
  // touched only for the local player's. The reference goes last because both steps read it.
  if (CharacterSystem* user = characterTemp.Get())
    if (CharacterInventory* own = user->inventory.Get()) own->PeerTrade = nullptr;
  characterTemp = nullptr;
}

void ItemStocker::UpdateStock() {
  CharacterInventory* items = Inventory();
  if (items && HoldsContents()) SetDataText(items->GetItemDataText());
}

void ItemStocker::GetUpdateStock() {
  if (CharacterInventory* items = Inventory()) items->SetItemsFromText(DataText);
}

void ItemStocker::OnStockChanged(std::string datatext) {
  // The text is stored first because GetUpdateStock reads DataText, not the argument.
  DataText = std::move(datatext);
  if (!HoldsContents()) GetUpdateStock();
}

}  // namespace morkel
