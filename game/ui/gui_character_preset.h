// gui_character_preset.h: the row of character models to create a character from. The loader draws
// one item per catalogue entry once it starts, centred in its view when the row is narrower; an item
// picks its model for the next creation and, when hovered, shows its description.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <cstdint>
#include <string>

namespace morkel {

class CharacterCreatorCanvas;

class GUICharacterPresetLoader : public Component {
  MORKEL_COMPONENT(GUICharacterPresetLoader, Component)
 public:
  static constexpr float kGap = 5;

  // Fields "CharacterPresetPrefab", "Canvas", "View", "Description", "Creator".
  void VisitFields(FieldVisitor& v) override;
  void Start() override { DrawPresets(); }
  // The row (nothing without Canvas, the template, View or the character manager).
  void DrawPresets();
  // The left margin that centres `count` items of width `itemWidth` in a view `viewWidth` wide; 0
  // when they do not fit.
  static float Margin(float viewWidth, float itemWidth, size_t count);

  Ref<GameObject> CharacterPresetPrefab;  // item template (a GUICharacterPreset)
  Ref<RectTransform> Canvas;              // the row's rectangle
  Ref<RectTransform> View;                // the visible area
  Ref<Text> Description;                  // shows the hovered model's description
  Ref<CharacterCreatorCanvas> Creator;    // the roster screen; the first in the scene when unset
};

class GUICharacterPreset : public Component {
  MORKEL_COMPONENT(GUICharacterPreset, Component)
 public:
  // Fields "GUIImage", "Name".
  void VisitFields(FieldVisitor& v) override;
  // Opens "NewCharacter" and picks this model for the next creation.
  void Select();
  // The loader's description label shows this model's.
  void Hover();

  Ref<Image> GUIImage;
  Ref<Text> Name;
  std::string Description;
  int32_t Index = 0;  // catalogue position
  Ref<GUICharacterPresetLoader> Loader;
};

}  // namespace morkel
