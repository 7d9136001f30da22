// link_active_test.cpp: a link item opens its address only on its picker's machine, never on the host
// that runs the pick-up, and only an http:// or https:// address; anything else is refused and logged.
#include "game/world/link_active.h"
#include "game/world/link_opener.h"
#include "tests/game/world/world_session.h"

#include <utility>
#include <vector>

namespace morkel::test {
namespace {

class LinkActiveTest : public WorldSession {
 protected:
  void SetUp() override {
    WorldSession::SetUp();
    SetLinkOpener([this](const std::string& address) {
      opened.emplace_back(Runtime::CurrentOrNull(), address);
      return true;
    });
  }
  void TearDown() override {
    SetLinkOpener(nullptr);
    WorldSession::TearDown();
  }
  // A link item ahead of the players with `address` on every machine.
  uint32_t PlaceLink(const std::string& address) {
    uint32_t id = Spawn("world/Link", Vec3(0, 1, 1));
    for (Runtime* machine : {host, client})
      if (LinkActive* link = CopyOf<LinkActive>(*machine, id)) link->Link = address;
    return id;
  }

  std::vector<std::pair<Runtime*, std::string>> opened;  // the machine and the address of each opening
};

TEST_F(LinkActiveTest, AClientsPickUpOpensTheLinkOnThatClientOnly) {
  uint32_t id = PlaceLink("https://example.org/morkel");
  Use(*client, *own);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front().first, client) << "never on the host";
  EXPECT_EQ(opened.front().second, "https://example.org/morkel");
  EXPECT_EQ(Net(*host).FindObject(id), nullptr) << "then it goes as a world item does";

  PlaceLink("http://example.org/");
  Use(*host, *hostPlayer);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened.back().first, host) << "the host's own player";
}

TEST_F(LinkActiveTest, OnlyWebAddressesOpen) {
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "https://", "http://a b",
                              "HTTPS-ish://x", "https://x\n--y"}) {
    SCOPED_TRACE(address);
    PlaceLink(address);
    Use(*client, *own);
    EXPECT_TRUE(Logged(*client, "Link refused"));
    client->GetLog().ClearCapture();
  }
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace morkel::test
