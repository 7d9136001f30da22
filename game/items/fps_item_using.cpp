// fps_item_using.cpp: using up the item in the hands.
#include "game/items/fps_item_using.h"

#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/items/item_data.h"
#include "game/items/view_holder.h"
#include "runtime/audio/audio.h"

namespace morkel {

// Spends the held item by spawning its effect object, with the trigger, stock check and
// consumption left to the base.
MORKEL_REGISTER_COMPONENT(FPSItemUsing, Receive("OnAction", &FPSItemUsing::OnAction));

void FPSItemUsing::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("SoundUse", SoundUse);
}

void FPSItemUsing::Use() {
  // Logged ahead of the stock check, so the line appears even when the inventory holds no unit and
  // nothing is used.
  LogInfo("Use item");
  FPSItemAction::Use();
}

void FPSItemUsing::OnAction() {
  if (GameObject* effect = Item.Get()) {
    CharacterSystem* holder = character.Get();
    // Trigger needs a holder, but OnAction can also arrive as a message; with no holder the effect
    // gets no parent.
    Instantiate(*effect, GetTransform().Position(), GetTransform().Rotation(), holder ? &holder->GetGameObject() : nullptr);
    PlayOnce(audioSource.Get(), SoundUse);
  }
  ConsumeOne();
}

}  // namespace morkel
