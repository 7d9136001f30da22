// command_budget.h: how many of a client's requests the server still takes: a burst that refills at
// a steady rate (a token bucket). The server keeps one per client and kind of request, so a client
// that floods a command is held to the rate a player could reach, while a few arriving together
// after a network stall still pass.
#pragma once

#include <algorithm>

namespace morkel {

struct CommandBudget {
  double budget = -1;      // requests it takes now; negative: full (no request yet)
  double refilledAt = 0;   // when the budget was last refilled

  // Refills for the time since the last request (`perSecond`, never above `burst`), then takes one
  // request: true when there was one to take.
  bool Take(double now, double perSecond, double burst) {
    budget = budget < 0 ? burst : std::min(burst, budget + (now - refilledAt) * perSecond);
    refilledAt = now;
    if (budget < 1) return false;
    budget -= 1;
    return true;
  }
};

}  // namespace morkel
