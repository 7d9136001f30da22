// character_hud.cpp: the immediate-mode vitals rows.
#include "game/ui/character_hud.h"

#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas_internal.h"

#include <map>

namespace morkel {

// Draws the health, food and water rows of the player's own character along the bottom of the
// screen. Start looks up the components on the same object, OnGUI reads their values on each call,
// and DrwaIcon draws one row with textures that Load keeps by name.
MORKEL_REGISTER_COMPONENT(CharacterHUD);

namespace {

// A maximum of 0 gives an empty bar instead of a division by zero; 30 of 120 gives 0.25.
float Fraction(float value, float maximum) { return maximum > 0 ? value / maximum : 0; }

}  // namespace

void CharacterHUD::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Icon_HP", Icon_HP);
  v.Field("Icon_Food", Icon_Food);
  v.Field("Icon_Water", Icon_Water);
  v.Field("Icon_Armor", Icon_Armor);
  v.Field("Bg", Bg);
  v.Field("Bar_Health", Bar_Health);
  v.Field("Bar_Food", Bar_Food);
  v.Field("Bar_Water", Bar_Water);
  v.Field("Skin", Skin);
}

void CharacterHUD::Start() {
  character = GetComponent<CharacterSystem>();
  living = GetComponent<CharacterLiving>();
}

const Texture* CharacterHUD::Load(const std::string& name) {
  if (name.empty()) return nullptr;
  auto found = textures_->find(name);
  // The result is stored under its name, so later frames look it up instead of loading again.
  if (found == textures_->end()) found = textures_->emplace(name, LoadUiTexture(name)).first;
  return found->second.get();
}

void CharacterHUD::OnGUI() {
  if (Skin) GUI::SetSkin(Skin.Get());
  CharacterSystem* own = character.Get();
  if (!own || !own->IsMine) return;
  DrwaIcon(0, Icon_HP, std::to_string(own->HP) + " %", Fraction(own->HP, own->HPmax), Bar_Health);
  // Without the living component only the health row appears.
  if (CharacterLiving* needs = living.Get()) {
    DrwaIcon(1, Icon_Food, std::to_string(needs->Hungry) + " %", Fraction(needs->Hungry, needs->HungryMax), Bar_Food);
    DrwaIcon(2, Icon_Water, std::to_string(needs->Water) + " %", Fraction(needs->Water, needs->WaterMax), Bar_Water);
  }
}

void CharacterHUD::DrwaIcon(int32_t pos, const std::string& icon, const std::string& text, float percent,
                            const std::string& bar) {
  // Rows are 180 apart: row 1 has its icon at 220 and its bar at 280.
  const float x0 = static_cast<float>(pos) * 180;
  const float height = static_cast<float>(GUI::ScreenHeight());
  if (const Texture* picture = Load(icon)) GUI::DrawTexture(Rect(x0 + 40, height - 65, 50, 50), picture);
  const Texture* background = Load(Bg);
  const Texture* fill = Load(bar);
  // The bar needs both textures, but the text is drawn either way.
  if (background && fill) {
    GUI::DrawTexture(Rect(x0 + 100, height - 55, 100, 30), background);
    GUI::DrawTexture(Rect(x0 + 100, height - 55, percent * 100, 30), fill);
  }
  // This is a reference into the current skin, so the alignment and size set here stay for labels
  // drawn later with it.
  GUIStyle& label = GUI::Skin().label;
  label.alignment = TextAnchor::MiddleLeft;
  label.fontSize = 22;
  GUI::Label(Rect(x0 + 110, height - 55, 200, 30), text);
}

}  // namespace morkel
