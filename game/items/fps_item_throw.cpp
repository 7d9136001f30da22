// fps_item_throw.cpp: throwing the item in the hands.
#include "game/items/fps_item_throw.h"

#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/items/item_data.h"
#include "game/items/view_holder.h"
#include "runtime/audio/audio.h"

namespace morkel {

// Turns the two fire inputs into throws of different strength. Each trigger records its kind in
// throwType before the shared Use runs, because OnAction follows within the same call and picks
// the force from it.
MORKEL_REGISTER_COMPONENT(FPSItemThrow, Receive("OnAction", &FPSItemThrow::OnAction));

void FPSItemThrow::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Force1", Force1);
  v.Field("Force2", Force2);
  v.Field("SoundThrow", SoundThrow);
}

void FPSItemThrow::Trigger() {
  throwType = 0;
  FPSItemAction::Trigger();
}

void FPSItemThrow::Trigger2() {
  throwType = 1;
  // Both inputs share timeTemp and FireRate, so a throw with one also delays the other; only the
  // press flags are separate.
  if (character && fpsController && TriggerDue(HoldFire, OnFire2, timeTemp, FireRate)) Use();
  OnFire2 = true;
}

void FPSItemThrow::OnAction() {
  CharacterSystem* holder = character.Get();
  Transform* pointer = RayPointerOf(holder, fpsController.Get());
  if (Item && holder && pointer) {
    // With the default forces and a pointer facing (0, 0, 1), the primary throw gives (0, 0, 15)
    // and the secondary (0, 0, 5).
    const Vec3 force = pointer->Forward() * (throwType == 1 ? Force2 : Force1);
    holder->CallCommand(&CharacterSystem::CmdRequestThrowObject, pointer->Position(), pointer->Rotation(), ItemID,
                        force);
    PlayOnce(audioSource.Get(), SoundThrow);
  }
  ConsumeOne();
}

}  // namespace morkel
