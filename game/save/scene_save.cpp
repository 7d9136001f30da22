// scene_save.cpp: writing the level's placed objects into the store and placing them again.
#include "game/save/scene_save.h"

#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "game/items/object_placing.h"
#include "game/save/unique_id.h"
#include "runtime/core/script_text.h"
#include "runtime/math/number_text.h"
#include "runtime/prefs/prefs.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace morkel {

// Saves the placed objects of a level as four parallel texts and places them again when the client
// side starts. Update saves at intervals on the server, and LevelIsLoaded either loads or clears.
// Entry i of each text belongs to the same object, so the writer appends to all four together and
// the reader uses one index for all. The item ID list leads: its entries decide how many objects
// are considered.
MORKEL_REGISTER_COMPONENT(SceneSave);
MORKEL_NET_TABLE(SceneSave);

namespace {

using script_text::SplitAt;

// A stored number: 0 for a part that does not read, and for one that reads as NaN or an infinity.
float StoredNumber(std::string_view text) {
  float value = ParseFloat(text);
  return std::isfinite(value) ? value : 0;
}

}  // namespace

void SceneSave::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("AutoSave", AutoSave);
  v.Field("SaveInterval", SaveInterval);
  v.Field("ClearEveryplay", ClearEveryplay);
}

// Counts the interval from here, so the first save waits a full SaveInterval.
void SceneSave::Start() { timeTemp = Time::Now(); }

void SceneSave::OnStartClient() {
  Base::OnStartClient();
  LevelIsLoaded();
}

void SceneSave::Update() {
  // With an interval of 3 and a last save at 10, the next save falls in the first frame later than
  // 13.
  if (IsServer() && AutoSave && Time::Now() > timeTemp + SaveInterval) {
    SaveObjectPlacing();
    timeTemp = Time::Now();
  }
}

std::string SceneSave::KeyOf(const char* literal) const {
  // Scene "Town" and "OBJID" give "TownOBJID"; an empty literal gives the bare scene name, which
  // the warnings below use.
  return GetGameObject().GetRuntime()->ActiveSceneName() + literal;
}

void SceneSave::SaveObjectPlacing() {
  if (!IsServer()) return;
  std::string ids, uids, positions, rotations;
  for (const ObjectPlacing* placed : GetGameObject().GetRuntime()->FindObjectsOfType<ObjectPlacing>()) {
    if (NetIdOf(&placed->GetGameObject()) == 0) continue;  // a local copy, not a placement
    const Transform& pose = placed->GetTransform();
    const Vec3 p = pose.Position();
    const Quat r = pose.Rotation();
    // All four texts grow in the same pass, after the skip above, which keeps their entries
    // aligned.
    ids += placed->ItemID + ",";
    uids += placed->ItemUID + ",";
    positions += FormatFloat(p.x) + "," + FormatFloat(p.y) + "," + FormatFloat(p.z) + "|";
    rotations += FormatFloat(r.x) + "," + FormatFloat(r.y) + "," + FormatFloat(r.z) + "," + FormatFloat(r.w) + "|";
  }
  PreferenceStore& store = GetGameObject().GetRuntime()->Prefs();
  // Each save replaces the whole texts, so an object no longer in the world drops out of them.
  store.SetString(KeyOf(kIDKey), ids);
  store.SetString(KeyOf(kUIDKey), uids);
  store.SetString(KeyOf(kPositionKey), positions);
  store.SetString(KeyOf(kRotationKey), rotations);
}

void SceneSave::LoadObjectPlacing() {
  ItemManager* catalogue = Morkel::itemManager();
  if (!IsServer() || !catalogue) return;
  const PreferenceStore& store = GetGameObject().GetRuntime()->Prefs();
  const std::string idText = store.GetString(KeyOf(kIDKey));
  const std::string uidText = store.GetString(KeyOf(kUIDKey));
  const std::string positionText = store.GetString(KeyOf(kPositionKey));
  const std::string rotationText = store.GetString(KeyOf(kRotationKey));
  // The pieces are views into the four strings above, which must live until the loop ends.
  const std::vector<std::string_view> ids = SplitAt(idText, ',');
  const std::vector<std::string_view> uids = SplitAt(uidText, ',');
  const std::vector<std::string_view> positions = SplitAt(positionText, '|');
  const std::vector<std::string_view> rotations = SplitAt(rotationText, '|');
  for (size_t i = 0; i < ids.size(); ++i) {
    // The closing comma leaves an empty last piece. Skipping it does not disturb i, so later
    // entries would still match.
    if (ids[i].empty()) continue;
    const std::string id(ids[i]);
    std::vector<std::string_view> p = i < positions.size() ? SplitAt(positions[i], ',') : std::vector<std::string_view>{};
    if (p.size() < 3) {
      LogWarning("saved object " + std::to_string(i) + " ('" + id + "') of '" + KeyOf("") +
                 "' has no position and is not placed");
      continue;
    }
    const Vec3 position(StoredNumber(p[0]), StoredNumber(p[1]), StoredNumber(p[2]));
    Quat rotation = morkel::Identity();
    if (i < rotations.size()) {
      std::vector<std::string_view> r = SplitAt(rotations[i], ',');
      if (r.size() >= 4) {
        // The text holds x,y,z,w but the constructor takes w first, hence r[3] in front.
        Quat stored(StoredNumber(r[3]), StoredNumber(r[0]), StoredNumber(r[1]), StoredNumber(r[2]));
        float length = glm::length(stored);
        // Scales to unit length, so "0,0,0,2" becomes 0,0,0,1. A length near zero, as when all
        // four parts fail to read, cannot be divided by and leaves the object unturned.
        if (length > 1e-6f) rotation = stored / length;
      }
    }
    // A shorter ID list gives an empty text here, handled the same as an empty entry.
    std::string uid = i < uids.size() ? std::string(uids[i]) : std::string();
    if (uid.empty()) {
      uid = GetUniqueID();
      LogWarning("saved object " + std::to_string(i) + " ('" + id + "') of '" + KeyOf("") +
                 "' has no unique ID; it gets " + uid);
    }
    catalogue->DirectPlacingObject(id, uid, position, rotation);
  }
}

void SceneSave::ClearObjectPlacing() {
  PreferenceStore& store = GetGameObject().GetRuntime()->Prefs();
  // Emptying the IDs is already enough to make LoadObjectPlacing place nothing, since its loop
  // runs over them.
  store.SetString(KeyOf(kIDKey), "");
  store.SetString(KeyOf(kPositionKey), "");
  store.SetString(KeyOf(kRotationKey), "");
}

void SceneSave::LevelIsLoaded() {
  if (ClearEveryplay) {
    ClearObjectPlacing();
  } else {
    // On a client that is not also the server this returns at the IsServer check.
    LoadObjectPlacing();
  }
}

}  // namespace morkel
