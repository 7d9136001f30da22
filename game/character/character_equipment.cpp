// character_equipment.cpp: the inventory's attachment points and hands: equipping slots onto points,
// taking an item into the hands, the bare hands and the attachment-point text.
#include "game/character/character_inventory.h"

namespace morkel {

void CharacterInventory::EquipItemByCollector(ItemCollector*) {}

void CharacterInventory::RemoveEquipItemByCollector(ItemCollector*) {}

void CharacterInventory::ToggleUseEquipped(ItemCollector*) {}

std::string CharacterInventory::GenStickerTextData() const { return {}; }

void CharacterInventory::ForgetCollector(ItemCollector* slot) {
  if (FPSWeaponEquipment* weapon = dynamic_cast<FPSWeaponEquipment*>(FPSEquipment.Get());
      weapon && weapon->CollectorSlot == slot)
    weapon->CollectorSlot = nullptr;
}

}  // namespace morkel
