// vehicle_wire_test.cpp: the state bytes of a vehicle (after its damage manager's) and of a car's physics.
#include "game/vehicles/car.h"
#include "game/vehicles/car_control.h"

#include <gtest/gtest.h>

#include <vector>

namespace morkel::test {
namespace {

// Writes a car and its CarControl as full states and as masked updates and compares the exact
// bytes, so a change in field order, width or mask bit fails here. Each write uses a fresh
// NetWriter, so the expected bytes start from nothing.
TEST(VehicleWire, StateBytesOfAVehicleAndItsCarPhysics) {
  Runtime runtime({.name = "t", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  GameObject& object = runtime.CreateGameObject("Van");
  auto& car = object.AddComponent<Car>();
  car.VehicleID = "3";
  car.SeatsData = "7,-1,";
  car.positionSync = Vec3(1, -2, 0.5f);

  NetWriter full;
  WriteFullState(car, full, false);
  EXPECT_EQ(full.Bytes(), (std::vector<uint8_t>{
                              0x64, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F,  // damage
                              0x01, '3', 0x05, '7', ',', '-', '1', ',',                                  // id, seats
                              0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,    // position
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))  // the zero rotation, four floats
      << "no mask in the full state";
  NetWriter update;
  // Bits 7 and 8 make 0x180, or 384; in groups of seven bits, low group first, that is 0x80 0x03.
  // VehicleID is set but not written, because its bit is not in the mask.
  WriteUpdate(car, update, (1u << 7) | (1u << 8));
  EXPECT_EQ(update.Bytes(), (std::vector<uint8_t>{0x80, 0x03, 0x80, 0x03, 0x05, '7', ',', '-', '1', ',', 0x00, 0x00,
                                                  0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F}))
      << "each level writes the mask; the seats are bit 7, the position bit 8";

  auto& physics = object.AddComponent<CarControl>();
  // -10 and 1.5 are exact as floats (0xC1200000 and 0x3FC00000), so the bytes, lowest first, can
  // be compared without a tolerance.
  physics.steerAngleTemp = -10;
  physics.audiopitch = 1.5f;
  NetWriter carFull;
  WriteFullState(physics, carFull);
  EXPECT_EQ(carFull.Bytes(), (std::vector<uint8_t>{0x00, 0x00, 0x20, 0xC1, 0x00, 0x00, 0xC0, 0x3F}));
  NetWriter carUpdate;
  WriteUpdate(physics, carUpdate, 0x2);
  EXPECT_EQ(carUpdate.Bytes(), (std::vector<uint8_t>{0x02, 0x00, 0x00, 0xC0, 0x3F})) << "the pitch is bit 1";
}

}  // namespace
}  // namespace morkel::test
