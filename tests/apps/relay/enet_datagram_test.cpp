// enet_datagram_test.cpp: the relay finds a disconnect among an ENet datagram's commands, and nothing
// in data that merely looks like one.
#include "apps/morkel-relay/enet_datagram.h"

#include <gtest/gtest.h>

#include <vector>

namespace morkel::relay {
namespace {

// Runs hand-built datagrams through CarriesDisconnect. The rows expected to be true put the
// disconnect first, behind a sent time and behind a send with data, so the search has to step over
// what precedes it by the right length. Lookalike data, compressed, cut short and empty datagrams
// must all give false.
TEST(EnetDatagram, ADisconnectIsFoundAmongTheCommandsAndNotInsideTheirData) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool disconnect;
  } cases[] = {
      {"a lone disconnect", {0x00, 0x00, 0x84, 0xFF, 0x00, 0x01, 0, 0, 0, 0}, true},
      {"after the sent time", {0x80, 0x00, 0x12, 0x34, 0x84, 0xFF, 0x00, 0x01, 0, 0, 0, 0}, true},
      {"after a reliable send with data",
       {0x80, 0x00, 0, 0, 0x86, 0x00, 0x00, 0x01, 0x00, 0x03, 'a', 'b', 'c', 0x84, 0xFF, 0, 2, 0, 0, 0, 0},
       true},
      {"a send whose data holds the disconnect's number", {0x00, 0x00, 0x86, 0, 0, 1, 0x00, 0x02, 0x04, 0x04}, false},
      {"an acknowledgement", {0x00, 0x00, 0x01, 0xFF, 0, 1, 0, 1, 0, 0}, false},
      {"a compressed datagram", {0x40, 0x00, 0x84, 0xFF, 0, 1, 0, 0, 0, 0}, false},
      {"a send cut short", {0x00, 0x00, 0x86, 0, 0, 1}, false},
      {"nothing", {}, false},
  };
  // The rows share this one check, so the description tells which of them failed.
  for (const auto& c : cases) EXPECT_EQ(CarriesDisconnect(c.bytes), c.disconnect) << c.what;
}

}  // namespace
}  // namespace morkel::relay
