// fuzz_targets.h: the fuzz targets over every parser that reads another machine's bytes or a stored
// text. Each takes one input, must log and drop what it cannot use and never crash; scripts/fuzz runs
// each under libFuzzer, and the corpus replay test runs each one's seeds from tests/fuzz/corpus/<name>.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morkel::fuzz {

using FuzzFunction = int (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
  const char* name;  // also the folder of its seed corpus
  FuzzFunction run;
};

// Packets arriving at a host from a joined client's peer (commands) or at a client from its server
// (RPCs, state, spawns), through the game's real message tables: first byte side and channel.
int FuzzGameMessages(const uint8_t* data, size_t size);
// A relay request (the relay's side) and the same bytes as an answer (the client's side).
int FuzzRelayProtocol(const uint8_t* data, size_t size);
// Content JSON: first byte even a template, odd a scene.
int FuzzContent(const uint8_t* data, size_t size);
int FuzzBotScript(const uint8_t* data, size_t size);
// A character's item list text (set or added) and attachment-point text: first byte which.
int FuzzInventoryTexts(const uint8_t* data, size_t size);
// A character's save text as a client sends it to its host (parsed, stored and read back).
int FuzzSaveText(const uint8_t* data, size_t size);
// The network layer's own dispatch over its test classes (tests/runtime/net/fuzz_dispatch.cpp).
int FuzzNetDispatch(const uint8_t* data, size_t size);

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"game_messages", FuzzGameMessages}, {"relay_protocol", FuzzRelayProtocol},
    {"content", FuzzContent},            {"bot_script", FuzzBotScript},
    {"inventory_texts", FuzzInventoryTexts}, {"net_dispatch", FuzzNetDispatch},
    {"save_text", FuzzSaveText},
};

}  // namespace morkel::fuzz
