// vehicle.cpp: seats and the seat text, entering and leaving, the per-frame seat step and the pose that
// other machines follow.
#include "game/vehicles/vehicle.h"

#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/network/player_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "game/vehicles/character_driver.h"
#include "game/vehicles/seat.h"
#include "runtime/physics/physics.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace morkel {

// Keeps the seats, their passengers and the pose of a vehicle in step between the server and the
// clients. PassengerID on each seat is the shared state: getting in and out only change that
// number, and the seat step in UpdatePassengerOnSeats turns it into parented bodies or cleaned
// seats. On the server the step ends by writing the numbers into SeatsData, whose hook on clients
// parses them back into the seats. VehicleStep runs the seat step first, then publishes or follows
// the pose, then updates incontrol.
MORKEL_REGISTER_COMPONENT(Vehicle, Receive("Pickup", &Vehicle::Pickup), Receive("GetInfo", &Vehicle::GetInfo),
                          Receive("OnDestroying", &Vehicle::OnDestroying));
MORKEL_NET_TABLE(Vehicle,
                 NetSync("VehicleID", &Vehicle::VehicleID),
                 NetSync("SeatsData", &Vehicle::SeatsData, &Vehicle::OnSeatDataChanged),
                 NetSync("positionSync", &Vehicle::positionSync).Pose(),
                 NetSync("rotationSync", &Vehicle::rotationSync).Pose());

void Vehicle::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("VehicleName", VehicleName);
  v.Field("CameraOffset", CameraOffset);
}

std::vector<Seat*> Vehicle::LiveSeats() const {
  std::vector<Seat*> seats;
  seats.reserve(Seats.size());
  // Seats that no longer exist are left out, which moves later ones down an index. Seat ids and
  // the pieces of the seat text are positions in this shortened list, so code that handles either
  // must go through it.
  for (const Ref<Seat>& seat : Seats)
    if (Seat* live = seat.Get()) seats.push_back(live);
  return seats;
}

// ---------------- entering and leaving ----------------

void Vehicle::Pickup(Component* character) {
  if (!character) return;
  character->GetGameObject().SendMessage("PickupCarCallback", this, SendMessageOptions::RequireReceiver);
}

void Vehicle::GetInfo() {
  // Seated, the player looks at the inside of a car, not at one to get into.
  PlayerManager* players = Morkel::playerManager();
  CharacterSystem* player = players ? players->PlayingCharacter.Get() : nullptr;
  CharacterDriver* driver = player ? player->GetComponent<CharacterDriver>() : nullptr;
  if (driver && driver->DrivingSeat) return;
  if (PlayerHUDCanvas* hud = Morkel::Hud())
    hud->GetGameObject().SendMessage("ShowInfo", HudInfo{"Get in\n" + VehicleName, GetTransform().Position()});
}

int32_t Vehicle::FindOpenSeatID() const {
  std::vector<Seat*> seats = LiveSeats();
  // Only -1 counts as free. A seat holding 0, from an unreadable piece of text, is passed over.
  for (size_t index = 0; index < seats.size(); ++index)
    if (seats[index]->PassengerID == -1) return static_cast<int32_t>(index);
  return -1;
}

void Vehicle::GetInTheVehicle(CharacterDriver* driver, int32_t seatID) {
  std::vector<Seat*> seats = LiveSeats();
  if (!driver || seatID < 0 || static_cast<size_t>(seatID) >= seats.size()) return;
  driver->CurrentVehicle = this;
  // Whatever id the seat held is overwritten, so the caller must pass a free seat, as
  // FindOpenSeatID gives. The body itself is moved by the next seat step.
  seats[static_cast<size_t>(seatID)]->PassengerID = static_cast<int32_t>(driver->NetId());
  seats[static_cast<size_t>(seatID)]->passenger = driver;
}

void Vehicle::GetOutTheVehicle(CharacterDriver* driver) {
  if (!driver) return;
  auto id = static_cast<int32_t>(driver->NetId());
  LogInfo("Get out this car " + std::to_string(id));
  for (Seat* seat : LiveSeats()) {
    if (seat->PassengerID != id) continue;
    // seat->passenger and the body's parent stay as they are here; the next seat step sees -1 and
    // releases both through CleanSeat.
    seat->PassengerID = -1;
    break;
  }
}

Seat* Vehicle::SeatOf(uint32_t driverID) const {
  for (Seat* seat : LiveSeats())
    if (seat->PassengerID == static_cast<int32_t>(driverID)) return seat;
  return nullptr;
}

float Vehicle::DistanceTo(Vec3 point) const {
  // The distance to the origin is the starting value, so a vehicle without enabled solid colliders
  // still has an answer.
  float nearest = Magnitude(point - GetTransform().Position());
  for (Collider* collider : GetComponentsInChildren<Collider>()) {
    if (!collider->Enabled() || collider->IsTrigger()) continue;
    Bounds box = collider->GetBounds();
    // Clamping each coordinate gives the closest point of the box. With x from -1 to 1, a point at
    // x = 3 level with the box clamps to 1 and lies 2 away; a point inside is its own closest
    // point, at distance 0.
    Vec3 closest(std::clamp(point.x, box.min.x, box.max.x), std::clamp(point.y, box.min.y, box.max.y),
                 std::clamp(point.z, box.min.z, box.max.z));
    nearest = std::min(nearest, Magnitude(point - closest));
  }
  return nearest;
}

// ---------------- the seat text ----------------

std::string Vehicle::SeatsText(const std::vector<Seat*>& seats) {
  std::string text;
  for (const Seat* seat : seats) text += std::to_string(seat->PassengerID) + ",";
  return text;
}

void Vehicle::GenSeatsData() { SetSeatsData(SeatsText(LiveSeats())); }

void Vehicle::OnSeatDataChanged(std::string seatsdata) {
  SetSeatsData(seatsdata);
  std::vector<std::string_view> pieces;
  // The pieces are views into the SeatsData member, not copies, so SeatsData must not change until
  // the loop over the seats is done.
  std::string_view rest = SeatsData;
  while (true) {
    size_t comma = rest.find(',');
    pieces.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  std::vector<Seat*> seats = LiveSeats();
  // The closing comma leaves an empty last piece: "5,-1," splits into "5", "-1" and "", three
  // pieces for two seats. The test is therefore for too few pieces, not for an equal count.
  if (seats.empty() || pieces.size() < seats.size()) return;
  for (size_t index = 0; index < seats.size(); ++index) {
    int32_t id = 0;
    std::string_view piece = pieces[index];
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
    // from_chars stops at the first character that is no digit and reports success, so "12x" would
    // read as 12 without the check of the end.
    if (error != std::errc() || end != piece.data() + piece.size()) id = 0;
    seats[index]->PassengerID = id;
  }
}

// ---------------- the frame ----------------

void Vehicle::UpdatePassengerOnSeats() {
  hasDriver = false;
  if (!IsAlive) {
    // A wreck holds nobody, whatever a seat text not yet updated says.
    for (Seat* seat : LiveSeats()) {
      // Clients keep their number until the server's text arrives, but their seats are cleaned
      // each frame all the same.
      if (IsServer()) seat->PassengerID = -1;
      seat->CleanSeat();
    }
    if (IsServer()) GenSeatsData();
    return;
  }
  NetworkIdentity* identity = Identity();
  Network* network = identity ? identity->GetNetwork() : nullptr;
  for (Seat* seat : LiveSeats()) {
    if (seat->PassengerID == -1) {
      seat->CleanSeat();
      continue;
    }
    // Only positive ids are looked up; the cast would turn a negative one into a large unsigned
    // id.
    GameObject* object = seat->PassengerID > 0 ? FindNetworkObject(network, static_cast<uint32_t>(seat->PassengerID)) : nullptr;
    CharacterDriver* driver = object ? object->GetComponent<CharacterDriver>() : nullptr;
    if (!driver) {
      // A passenger who is gone (disconnected) frees the seat, by the server's word only: a client may
      // hold the text before the passenger's object reaches it.
      if (!object && IsServer()) seat->PassengerID = -1;
      continue;
    }
    Transform& body = object->GetTransform();
    Transform& place = seat->GetTransform();
    if (body.Parent() != &place) body.SetParent(&place);
    // Repeated every frame, and position only: the body's rotation is not set here.
    body.SetPosition(place.Position());
    driver->CurrentVehicle = this;
    driver->DrivingSeat = seat;
    seat->passenger = driver;
    // Set for a passenger on any seat, whether or not IsDriver is true for it.
    hasDriver = true;
    CharacterSystem* character = driver->character.Get();
    if (character && character->controller) character->controller->SetEnabled(false);
    // The dead passenger stays on the seat for the rest of this step; the next one finds -1 and
    // CleanSeat lets the body go.
    if (character && !character->IsAlive) seat->PassengerID = -1;
  }
  // Built after the loop, so seats freed during this step are already in the text.
  if (IsServer()) GenSeatsData();
}

void Vehicle::UpdateDriver() {
  for (Seat* seat : LiveSeats())
    if (seat->IsDriver && seat->passenger) return;
  incontrol = false;
}

void Vehicle::Drive(Vec2, bool) {}

void Vehicle::VehicleStep() {
  UpdatePassengerOnSeats();
  Transform& transform = GetTransform();
  if (IsServer()) {
    SetPositionSync(transform.Position());
    SetRotationSync(transform.Rotation());
  } else if (IsClient()) {
    // An all-zero quaternion is no rotation but the initial value of rotationSync, so it means
    // that no pose has come yet. Without this test the vehicle would be drawn toward the world
    // origin.
    bool known = rotationSync.w != 0 || rotationSync.x != 0 || rotationSync.y != 0 || rotationSync.z != 0;
    if (known) {
      // A gap of 8 shrinks to 4, 2 and 1 over three frames. The server's own body never takes this
      // branch, as it is the source of the pose.
      transform.SetPositionAndRotation(Lerp(transform.Position(), positionSync, kFollowShare),
                                       Lerp(transform.Rotation(), rotationSync, kFollowShare));
    }
  }
  UpdateDriver();
}

void Vehicle::Update() {
  VehicleStep();
  DamageManager::Update();
}

// ---------------- lifecycle ----------------

void Vehicle::Awake() {
  // A list that is already filled is kept, and its order then decides the seat indexes.
  if (Seats.empty())
    for (Seat* seat : GetComponentsInChildren<Seat>(true)) Seats.emplace_back(seat);
  Base::Awake();
}

void Vehicle::OnStartServer() {
  SetVehicleID(std::to_string(NetId()));
  Base::OnStartServer();
}

void Vehicle::OnStartClient() {
  if (IsServer()) SetVehicleID(std::to_string(NetId()));
  OnSeatDataChanged(SeatsData);
  DamageManager::OnStartClient();
}

void Vehicle::SetEnable(bool enable) {
  // A wrecked vehicle drops its passengers before it hides them with itself.
  IsAlive = enable;
  // IsAlive has to be false by now: that sends the seat step into its wreck branch, which empties
  // the seats instead of placing passengers again.
  if (!enable) UpdatePassengerOnSeats();
  DamageManager::SetEnable(enable);
}

void Vehicle::OnDestroying() {
  // The passengers sit in the vehicle's tree: they leave it before it goes, on foot, and the seat step
  // of the frame left does not seat them again.
  for (Seat* seat : LiveSeats()) {
    seat->PassengerID = -1;
    seat->CleanSeat();
  }
}

void Vehicle::OnDestroyed() {
  // Runs before the base class handles the destruction. Seats already emptied by OnDestroying have
  // nothing left to release.
  for (Seat* seat : LiveSeats()) seat->CleanSeat();
  DamageManager::OnDestroyed();
}

}  // namespace morkel
