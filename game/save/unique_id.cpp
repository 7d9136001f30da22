// unique_id.cpp: making unique IDs.
#include "game/save/unique_id.h"

#include "runtime/core/core.h"
#include "runtime/math/number_text.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>

namespace morkel {

namespace {
std::atomic<uint32_t> calls{0};

// Rounds half to even and keeps the low 32 bits of the result as a signed value.
int32_t RoundToLow32(double value) {
  double rounded = std::nearbyint(value);  // the default rounding mode rounds ties to even
  if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(rounded))));
}
}  // namespace

std::string GetUniqueID() {
  using namespace std::chrono;
  constexpr double kEpochOffset = 8 * 3600;  // 1970-01-01 08:00:00 UTC
  double seconds = duration<double>(system_clock::now().time_since_epoch()).count() - kEpochOffset;
  int32_t partA = RoundToLow32(seconds);

  Runtime* runtime = Runtime::CurrentOrNull();
  float gameTime = runtime ? static_cast<float>(runtime->GetClock().time) : 0.0f;
  int32_t partB = RoundToLow32(static_cast<double>(gameTime * 1000000.0f));

  // The clocks alone give two programs started in the same millisecond the same ID (two players
  // launched together, then refused as one user): the random part also takes the system's entropy.
  auto ticks = static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  std::random_device entropy;
  std::seed_seq seed{static_cast<uint32_t>(ticks), calls++, entropy(), entropy()};
  std::mt19937 generator(seed);
  int32_t partC = std::uniform_int_distribution<int32_t>(0, 999999999)(generator);

  return FormatHex(partA) + "-" + FormatHex(partB) + "-" + FormatHex(partC);
}

}  // namespace morkel
