// vehicles_bench.cpp: what driving cars cost the server. A server with N of the Forest's cars on flat
// ground, each with a driver at the wheel giving throttle and a slowly changing steer, stepped at the
// physics rate (one physics step a frame). Prints the server's CPU per car and physics step: the seat
// steps, the car physics on four wheel colliders, the anti-roll bars, the visible wheels and the world's
// own step, all divided by the cars.
//
//   morkel_vehicles_bench [--cars 20] [--seconds 10]
#include "game/vehicles/car.h"
#include "game/vehicles/character_driver.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"
#include "runtime/physics/physics.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace morkel;

constexpr double kFrame = 0.02;
constexpr const char* kDriver = R"({"name": "Driver", "components": [
  {"type": "NetworkIdentity"}, {"type": "CharacterController", "height": 1.8, "radius": 0.3, "center": [0, 0.9, 0]},
  {"type": "CharacterSystem", "DestroyOnDead": false}, {"type": "CharacterDriver"}]})";

struct Options {
  int cars = 20;
  double seconds = 10;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&] { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
    if (arg == "--cars") options.cars = static_cast<int>(next());
    else if (arg == "--seconds") options.seconds = next();
    else {
      std::printf("usage: morkel_vehicles_bench [--cars N] [--seconds S]\n");
      std::exit(arg == "--help" ? 0 : 2);
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  Runtime host(RuntimeOptions{.name = "server", .randomSeed = 1, .echoLog = false});
  RuntimeScope scope(host);
  host.Templates().AddFromText("bench/Driver", kDriver);
  GameObject* carTemplate = host.Templates().Get("world/ParkedCar");
  if (!carTemplate) {
    std::printf("no world/ParkedCar in %s\n", host.ContentDir().c_str());
    return 1;
  }
  Network& server = Network::Of(host);
  server.RegisterSpawnable("world/ParkedCar");
  server.RegisterSpawnable("bench/Driver");
  if (!server.StartServer({"127.0.0.1", 0, 1})) return 1;
  GameObject& ground = host.CreateGameObject("Ground");
  ground.GetTransform().SetPosition(Vec3(0, -0.5f, 0));
  ground.AddComponent<BoxCollider>().SetSize(Vec3(2000, 1, 2000));

  std::vector<Car*> cars;
  for (int i = 0; i < options.cars; ++i) {
    Vec3 place(static_cast<float>(i % 10) * 40 - 180, 0, static_cast<float>(i / 10) * 40 - 180);
    GameObject& object = host.Instantiate(*carTemplate, place, Identity());
    server.Spawn(object);
    GameObject& body = host.Instantiate(*host.Templates().Get("bench/Driver"), place + Vec3(-2, 0, 0), Identity());
    server.Spawn(body);
    auto* car = object.GetComponent<Car>();
    car->GetInTheVehicle(body.GetComponent<CharacterDriver>(), 0);
    cars.push_back(car);
  }
  for (int frame = 0; frame < 50; ++frame) host.Step(kFrame);

  int frames = static_cast<int>(options.seconds / kFrame);
  double serverSeconds = 0;
  for (int frame = 0; frame < frames; ++frame) {
    float t = static_cast<float>(frame) * static_cast<float>(kFrame);
    for (size_t i = 0; i < cars.size(); ++i)
      cars[i]->Drive(Vec2(std::sin(t * 0.5f + static_cast<float>(i)), 1), false);
    auto start = std::chrono::steady_clock::now();
    host.Step(kFrame);
    serverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  float meanSpeed = 0;
  for (Car* car : cars)
    if (auto* body = car->GetComponent<Rigidbody>()) meanSpeed += Magnitude(body->Velocity());
  meanSpeed /= static_cast<float>(std::max<size_t>(cars.size(), 1));
  std::printf("cars: %d driving, %d physics steps, mean speed at the end %.1f m/s\n", options.cars, frames, meanSpeed);
  std::printf("server: %.1f us per frame, %.1f us per car-step\n", serverSeconds / frames * 1e6,
              serverSeconds / frames / std::max(options.cars, 1) * 1e6);
  server.StopServer();
  return 0;
}
