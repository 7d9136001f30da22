// item_stocker.h: a storage box: a networked object with an inventory of its own that players open
// and trade with. The server's inventory holds the contents; it publishes them as an item list text
// (DataText) whenever they change, and every client rebuilds its copy from that text. Opening pairs the
// box's and the user's inventories as trade peers; walking away past DistanceLimit closes the box.
// Trades reach the server's inventory only through the user's own inventory commands, which the server
// bounds and, for units taken out, grants (CharacterInventory); each change goes out with the next
// publication.
//
// Wire: state with dirty bit 0: DataText (string; change hook OnStockChanged).
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstdint>
#include <string>

namespace morkel {

class CharacterInventory;
class CharacterSystem;

class ItemStocker : public NetworkBehaviour {
  MORKEL_COMPONENT(ItemStocker, NetworkBehaviour)
  MORKEL_NETWORKED(ItemStocker)
 public:
  // The name of the HUD panel that shows an open box's inventory beside the player's.
  static constexpr const char* kStockPanel = "InventoryTrade";

  void VisitFields(FieldVisitor& v) override;
  // Finds the inventory, loads the contents (server) and fills the box from the inventory's starter
  // items when AddStarterItem is set (server: clients take the contents from DataText).
  void Start() override;
  // With an inventory: the server publishes changed contents; the user who walked away past
  // DistanceLimit leaves the box (OnExit); an empty box with DestroyIfEmpty is removed, by the
  // server, DestroyDelay seconds later.
  void Update() override;
  // A user still in the box leaves it.
  void OnDestroy() override;
  // A client's copy of the inventory starts from the contents it found (a late joiner's too).
  void OnStartClient() override;

  // The box's inventory on its own object, found on first use; nullptr when it has none.
  CharacterInventory* Inventory();

  // Receiver of "Pickup" (on the server, from the character using the box): sends
  // "PickupStockCallback" with this box to the character's object; a receiver is required.
  void Pickup(Component* character);
  // Receiver of "GetInfo": ActiveText on the HUD at the box's position.
  void GetInfo();
  // On the machine of the character's owner, once the server has paired the inventories: for the
  // local player's character, makes the box's inventory its trade peer, reads the contents from
  // DataText (a client's copy; the server's inventory is the contents) and opens it on the HUD
  // (OpenSecondInventory, kind "Stock", on kStockPanel), which frees the pointer. characterTemp :=
  // character in every case.
  void PickUpStock(CharacterSystem* character);
  // Closes the HUD's second inventory (on the user's own machine), ends the user's trade (its inventory's trade peer := none) and forgets it.
  void OnExit();

  // A placed box (one with an ObjectPlacing and a unique ID) keeps its contents in the preference
  // store under StockID, its unique ID; other boxes neither load nor save.
  // LoadStock (server): a stored text fills the inventory; without one the empty box is saved. A text
  // that does not read is logged and left in the store: the box starts empty and never saves over it.
  void LoadStock();
  // SaveStock (server): DataText := the inventory's item list text, stored under StockID.
  void SaveStock();
  // Server: DataText := the inventory's item list text.
  void UpdateStock();
  // Reads the inventory from DataText.
  void GetUpdateStock();
  void OpenStock() { GetUpdateStock(); }
  // Change hook of DataText: stores the text and, on a client, rebuilds the inventory's copy from it.
  // The server never reads its own text back into the inventory that made it.
  void OnStockChanged(std::string datatext);

  void SetDataText(const std::string& text) { SetSyncVar(&ItemStocker::DataText, text); }

  std::string StockID = "mybox";  // the preference-store key of a placed box's contents
  Ref<CharacterInventory> inventory;
  int32_t updateTemp = 0;    // the inventory's UpdateCount when the contents were last published
  bool stockLoaded = false;  // the contents are loaded, or there is nothing to load
  float DistanceLimit = 2;
  Vec3 Offset{0, 0, 0};      // added to the user's position for the distance test
  std::string ActiveText = "Interactive";
  Ref<CharacterSystem> characterTemp;  // the character using the box on this machine
  std::string DataText;
  bool AddStarterItem = false;
  bool DestroyIfEmpty = false;
  float DestroyDelay = 1;

 private:
  // The server, or a box outside any session (which is its own server).
  bool HoldsContents() const { return IsServer() || !IsClient(); }
  // Whether the box keeps its contents in the store (see LoadStock).
  bool Placed() const { return *placed_; }

  Transient<bool> placed_;

  Transient<bool> destroying_;  // the removal of the empty box is scheduled
};

}  // namespace morkel
