// crosshair.cpp: drawing the cross and the hit marker.
#include "game/ui/crosshair.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/character/mouse_lock.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas_internal.h"

namespace morkel {

// Draws the cross and hit marker from OnGUI, using textures that Load keeps by name. LocalHit
// finds the Crosshair on the local shooter's held item and calls Hit, which stamps timeTemp.
// HitShown then compares that stamp with the clock on each draw, so nothing has to switch the
// marker off.
MORKEL_REGISTER_COMPONENT(Crosshair);

void Crosshair::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("CrosshairImg", CrosshairImg);
  v.Field("CrosshairZoomImg", CrosshairZoomImg);
  v.Field("CrosshairHit", CrosshairHit);
  v.Field("HitDuration", HitDuration);
}

void Crosshair::Start() { fpsController = GetGameObject().Root().GetComponent<FPSController>(); }

void Crosshair::Hit() { timeTemp = Time::Now(); }

// Each link from shooter to inventory, held item and Crosshair may be missing, and then no marker
// is shown.
void Crosshair::LocalHit(CharacterSystem& shooter) {
  if (!shooter.IsMine) return;
  CharacterInventory* inventory = shooter.inventory.Get();
  FPSItemEquipment* held = inventory ? inventory->FPSEquipment.Get() : nullptr;
  if (Crosshair* cross = held ? held->GetComponent<Crosshair>() : nullptr) cross->Hit();
}

const Texture* Crosshair::Load(const std::string& name) {
  if (name.empty()) return nullptr;
  auto found = textures_->find(name);
  // The result is stored under its name whatever it is, so a name is loaded once for each
  // Crosshair; a changed file is not picked up while the entry exists.
  if (found == textures_->end()) found = textures_->emplace(name, LoadUiTexture(name)).first;
  return found->second.get();
}

// Both halves are integer divisions: a 33 wide texture on a 1281 wide screen starts at 640 - 16 =
// 624, keeping it on whole pixels.
void Crosshair::DrawCentred(const Texture& texture) {
  const int width = texture.Width();
  const int height = texture.Height();
  const int left = GUI::ScreenWidth() / 2 - width / 2;
  const int top = GUI::ScreenHeight() / 2 - height / 2;
  GUI::DrawTexture(Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                        static_cast<float>(height)),
                   &texture);
}

void Crosshair::OnGUI() {
  // Only the local player aims, and only while the pointer is locked to the view (not over a menu).
  const CharacterSystem* owner = GetGameObject().Root().GetComponent<CharacterSystem>();
  // A root without a CharacterSystem counts as local here, so only the mouse lock decides.
  if ((owner && !owner->IsMine) || !MouseLock::MouseLocked()) return;
  const FPSController* controller = fpsController.Get();
  const bool aiming = controller && controller->zooming;
  if (const Texture* cross = Load(aiming ? CrosshairZoomImg : CrosshairImg)) DrawCentred(*cross);
  if (HitShown(Time::Now()))
    if (const Texture* marker = Load(CrosshairHit)) DrawCentred(*marker);
}

}  // namespace morkel
