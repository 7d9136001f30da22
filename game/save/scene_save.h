// scene_save.h: the level keeps what players built. While this device hosts the level, its server
// writes the item ID, unique ID and pose of every placed object into the preference store every
// SaveInterval seconds; when the level's client side starts on the host, they are placed again with
// the same unique IDs (so a placed box finds its stored contents). Per device and per level; nothing
// of it travels over the network.
//
// Store layout, four string values under the scene's name followed by a literal, one entry per object
// in the same order, each entry closed by its separator (numbers in FormatFloat's form):
//   <scene>OBJID   item IDs,         "MK13,MK14,"
//   <scene>OBJUID  unique IDs,       "5F1A-3D-9C2,5F1A-4E-1B7,"
//   <scene>OBJPOS  positions x,y,z,  "1,0.5,2|3,0.5,2|"
//   <scene>OBJROT  rotations x,y,z,w "0,0,0,1|0,0.7071068,0,0.7071068|"
// With no placed objects all four are empty text.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <string>

namespace morkel {

class SceneSave : public NetworkBehaviour {
  MORKEL_COMPONENT(SceneSave, NetworkBehaviour)
  MORKEL_NETWORKED(SceneSave)
 public:
  static constexpr const char* kIDKey = "OBJID";
  static constexpr const char* kUIDKey = "OBJUID";
  static constexpr const char* kPositionKey = "OBJPOS";
  static constexpr const char* kRotationKey = "OBJROT";

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  // LevelIsLoaded(), on the host's client side too.
  void OnStartClient() override;
  // On the server with AutoSave: SaveObjectPlacing() once the interval has passed (strictly).
  void Update() override;

  // Server: writes the four values from the placed objects now in the world (those spawned on the
  // network, in the order the engine lists them).
  void SaveObjectPlacing();
  // Server, with a catalogue: places the stored objects again. Every entry with an item ID and a
  // position is placed; one without a rotation stands unturned, one without a unique ID gets a new one
  // (logged), and an entry without a position is logged and skipped.
  void LoadObjectPlacing();
  // Any peer: empties the stored IDs, positions and rotations (the unique IDs stay).
  void ClearObjectPlacing();
  // ClearObjectPlacing() with ClearEveryplay, else LoadObjectPlacing().
  void LevelIsLoaded();

  // The store key of `literal` for the active scene.
  std::string KeyOf(const char* literal) const;

  bool AutoSave = true;
  float SaveInterval = 3;
  bool ClearEveryplay = false;
  double timeTemp = 0;  // time of the last save
};

}  // namespace morkel
