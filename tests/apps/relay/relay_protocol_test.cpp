// relay_protocol_test.cpp: the relay protocol's table: every message round-trips through writing and
// dispatch, the bytes stay those both ends already speak, and truncated messages or fields out of
// their declared ranges are dropped without running a handler.
#include "runtime/relay/relay_protocol.h"

#include <gtest/gtest.h>

#include <functional>

namespace morkel::relay {
namespace {

// Takes every message and keeps its name and its fields written again.
class Recorder final : public RequestHandler, public AnswerHandler {
 public:
  std::string name;
  std::vector<uint8_t> rewritten;
  Incoming incoming;

  void OnCreateMatch(const Incoming& in, const CreateMatch& m) override { Keep("CreateMatch", in, m); }
  void OnListMatches(const Incoming& in, const ListMatches& m) override { Keep("ListMatches", in, m); }
  void OnJoinMatch(const Incoming& in, const JoinMatch& m) override { Keep("JoinMatch", in, m); }
  void OnRegisterHost(const Incoming& in, const RegisterHost& m) override { Keep("RegisterHost", in, m); }
  void OnHeartbeat(const Incoming& in, const Heartbeat& m) override { Keep("Heartbeat", in, m); }
  void OnDropMatch(const Incoming& in, const DropMatch& m) override { Keep("DropMatch", in, m); }
  void OnMatchCreated(const Incoming& in, const MatchCreated& m) override { Keep("MatchCreated", in, m); }
  void OnMatchList(const Incoming& in, const MatchList& m) override { Keep("MatchList", in, m); }
  void OnMatchJoined(const Incoming& in, const MatchJoined& m) override { Keep("MatchJoined", in, m); }
  void OnHostRegistered(const Incoming& in, const HostRegistered& m) override { Keep("HostRegistered", in, m); }

 private:
  template <class M>
  void Keep(const char* messageName, const Incoming& in, const M& message) {
    name = messageName;
    incoming = in;
    NetWriter writer;
    message.Write(writer);
    rewritten = writer.Bytes();
  }
};

struct Decoded {
  bool ok = false;
  std::string why;
};

// Reads the header of `packet` and dispatches the rest to the side that takes `toRelay` messages.
Decoded Decode(const std::vector<uint8_t>& packet, Recorder& recorder, bool toRelay) {
  NetReader reader(packet);
  Header header;
  Decoded decoded;
  if (!header.Read(reader)) {
    decoded.why = "header";
    return decoded;
  }
  Incoming incoming{3, header.requestId, 1.5};
  decoded.ok = toRelay ? Dispatch(header, reader, static_cast<RequestHandler&>(recorder), incoming, decoded.why)
                       : Dispatch(header, reader, static_cast<AnswerHandler&>(recorder), incoming, decoded.why);
  return decoded;
}

struct Sample {
  const char* name;
  bool toRelay;
  std::function<void(NetWriter&)> write;  // the whole packet
  std::function<void(NetWriter&)> body;   // its fields only
};

template <class M>
Sample Make(const char* name, bool toRelay, M message) {
  return {name, toRelay, [message](NetWriter& w) { WritePacket(w, 42, message); },
          [message](NetWriter& w) { message.Write(w); }};
}

// An answer made whole by a function: GCC 12 warns falsely (maybe-uninitialized) on a nested brace
// temporary holding a string once the Release build inlines it.
Answer Said(bool success, std::string info = "") {
  Answer answer;
  answer.success = success;
  answer.extendedInfo = std::move(info);
  return answer;
}

std::vector<Sample> Samples() {
  MatchSnapshot row{77, "Forest \xc3\xa9t\xc3\xa9", 3, 8, true};
  morkel::MatchInfo info{"203.0.113.9", 65535, -5, 0xFFFFFFFFu};
  return {
      Make("CreateMatch", true, CreateMatch{"Camp", 8, false, "pw", "1.2.3.4:5", "10.0.0.1:6", -7, 9, true}),
      Make("ListMatches", true, ListMatches{3, kMaxPageSize, "camp", true, 1, -2}),
      Make("JoinMatch", true, JoinMatch{77, "secret", "a", "b", 0x7FFFFFFF, -0x7FFFFFFF - 1}),
      Make("RegisterHost", true, RegisterHost{77, 65535}),
      Make("Heartbeat", true, Heartbeat{77}),
      Make("DropMatch", true, DropMatch{77}),
      Make("MatchCreated", false, MatchCreated{Said(true, "made"), info}),
      Make("MatchList", false, MatchList{Said(true), std::vector<MatchSnapshot>(kMaxPageSize, row)}),
      Make("MatchJoined", false, MatchJoined{Said(false, "the match is full"), info}),
      Make("HostRegistered", false, HostRegistered{Said(true)}),
  };
}

TEST(RelayProtocol, EveryMessageRoundTripsToItsOwnHandler) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    NetWriter packet, body;
    sample.write(packet);
    sample.body(body);
    Recorder recorder;
    Decoded decoded = Decode(packet.Bytes(), recorder, sample.toRelay);
    ASSERT_TRUE(decoded.ok) << decoded.why;
    EXPECT_EQ(recorder.name, sample.name);
    EXPECT_EQ(recorder.rewritten, body.Bytes());
    EXPECT_EQ(recorder.incoming.requestId, 42u);
    EXPECT_EQ(recorder.incoming.peer, 3u);

    Recorder wrongSide;
    Decoded refused = Decode(packet.Bytes(), wrongSide, !sample.toRelay);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.why.find(sample.toRelay ? "not an answer" : "not a request"), std::string::npos) << refused.why;
    EXPECT_TRUE(wrongSide.name.empty());
  }
}

TEST(RelayProtocol, TheBytesAreThoseBothEndsSpeak) {
  NetWriter create;
  WritePacket(create, 7, CreateMatch{"Camp", 4, true, "pw", "", "", -1, 300});
  EXPECT_EQ(create.Bytes(), (std::vector<uint8_t>{0x01, 0x07, 0x04, 'C', 'a', 'm', 'p', 0x04, 0x01, 0x02, 'p', 'w',
                                                  0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xAC, 0x02, 0x00}))
      << "a host that plays is told from a dedicated one by the last field";
  NetWriter list;
  WritePacket(list, 7, MatchList{Said(true), {{5, "A", 1, 4, true}}});
  EXPECT_EQ(list.Bytes(), (std::vector<uint8_t>{0x04, 0x07, 0x01, 0x00, 0x01, 0x05, 0x01, 'A', 0x01, 0x04, 0x01}));
  NetWriter joined;
  WritePacket(joined, 9, MatchJoined{Said(true), {"h", 300, 0, 5}});
  EXPECT_EQ(joined.Bytes(), (std::vector<uint8_t>{0x06, 0x09, 0x01, 0x00, 0x01, 'h', 0xAC, 0x02, 0x00, 0x05}));
  NetWriter heartbeat;
  WritePacket(heartbeat, 0, Heartbeat{128});
  EXPECT_EQ(heartbeat.Bytes(), (std::vector<uint8_t>{0x09, 0x00, 0x80, 0x01}));
}

TEST(RelayProtocol, EveryTruncationOfEveryMessageIsDropped) {
  for (const Sample& sample : Samples()) {
    NetWriter packet;
    sample.write(packet);
    const std::vector<uint8_t>& bytes = packet.Bytes();
    for (size_t length = 0; length < bytes.size(); ++length) {
      Recorder recorder;
      Decoded decoded = Decode(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)),
                               recorder, sample.toRelay);
      EXPECT_FALSE(decoded.ok) << sample.name << " cut to " << length << " bytes";
      EXPECT_TRUE(recorder.name.empty()) << sample.name << " cut to " << length << " bytes";
    }
  }
}

// A packet written by hand, field by field, to put values where the table's own writer would not.
std::vector<uint8_t> Packet(MessageType type, const std::function<void(NetWriter&)>& fields) {
  NetWriter writer;
  writer.WritePacked(static_cast<uint32_t>(type));
  writer.WritePacked(1);
  fields(writer);
  return writer.Bytes();
}

TEST(RelayProtocol, FieldsOutOfTheirDeclaredRangesDropTheMessageAndNameTheField) {
  auto create = [](const std::string& name, uint32_t size, const std::string& password) {
    return Packet(MessageType::CreateMatch, [=](NetWriter& w) {
      w.WriteString(name);
      w.WritePacked(size);
      w.WriteBool(true);
      w.WriteString(password);
      w.WriteString("");
      w.WriteString("");
      w.WriteInt(0);
      w.WriteInt(0);
      w.WriteBool(false);
    });
  };
  auto list = [](uint32_t pageSize) {
    return Packet(MessageType::ListMatches, [=](NetWriter& w) {
      w.WritePacked(0);
      w.WritePacked(pageSize);
      w.WriteString("");
      w.WriteBool(false);
      w.WriteInt(0);
      w.WriteInt(0);
    });
  };
  auto rows = [](uint32_t count, int32_t currentSize) {
    return Packet(MessageType::MatchList, [=](NetWriter& w) {
      w.WriteBool(true);
      w.WriteString("");
      w.WritePacked(count);
      for (uint32_t i = 0; i < count; ++i) {
        w.WritePacked(i);
        w.WriteString("m");
        w.WriteInt(currentSize);
        w.WriteInt(4);
        w.WriteBool(false);
      }
    });
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> packet;
    bool toRelay;
    const char* why;
  };
  const Case cases[] = {
      {"size above the protocol's largest", create("ok", kMaxMatchSize + 1, ""), true,
       "CreateMatch.size: value out of range"},
      {"name longer than its field", create(std::string(kMaxNameBytes + 1, 'x'), 4, ""), true,
       "CreateMatch.name: string too long"},
      {"password longer than its field", create("ok", 4, std::string(kMaxPasswordBytes + 1, 'p')), true,
       "CreateMatch.password: string too long"},
      {"name not UTF-8", create("\xff", 4, ""), true, "CreateMatch.name: string not UTF-8"},
      {"empty page", list(0), true, "ListMatches.pageSize: value out of range"},
      {"page above the largest", list(kMaxPageSize + 1), true, "ListMatches.pageSize: value out of range"},
      {"port above 16 bits",
       Packet(MessageType::RegisterHost, [](NetWriter& w) {
         w.WritePacked(1);
         w.WritePacked(65536);
       }), true,
       "RegisterHost.gamePort: integer out of range"},
      {"a bool that is neither",
       Packet(MessageType::HostRegistered, [](NetWriter& w) {
         w.WritePacked(2);
         w.WriteString("");
       }), false,
       "HostRegistered.answer.success: bool neither 0 nor 1"},
      {"more rows than a page", rows(kMaxPageSize + 1, 1), false, "MatchList.matches: list too long"},
      {"a row's size out of range", rows(1, -1), false, "MatchList.matches.currentSize: value out of range"},
      {"a nested port out of range", Packet(MessageType::MatchJoined, [](NetWriter& w) {
         w.WriteBool(true);
         w.WriteString("");
         w.WriteString("h");
         w.WritePacked(70000);
         w.WriteInt(0);
         w.WritePacked(1);
       }), false, "MatchJoined.match.port: integer out of range"},
      {"a byte after the last field", Packet(MessageType::Heartbeat, [](NetWriter& w) {
         w.WritePacked(1);
         w.WriteBool(false);
       }),
       true, "Heartbeat: bytes after the last field"},
      {"an unknown message", Packet(static_cast<MessageType>(42), [](NetWriter&) {}), true, "unknown message 42"},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    Decoded decoded = Decode(c.packet, recorder, c.toRelay);
    EXPECT_FALSE(decoded.ok) << c.what;
    EXPECT_EQ(decoded.why, c.why) << c.what;
    EXPECT_TRUE(recorder.name.empty()) << c.what;
  }

  // The edges of the ranges are in them.
  Recorder recorder;
  EXPECT_TRUE(Decode(create(std::string(kMaxNameBytes, 'x'), kMaxMatchSize, ""), recorder, true).ok);
  EXPECT_TRUE(Decode(list(1), recorder, true).ok);
  EXPECT_TRUE(Decode(rows(kMaxPageSize, 0), recorder, false).ok);
}

TEST(RelayProtocol, ARefusalIsTheRequestsAnswerWithTheReasonAndEmptyFields) {
  NetWriter packet;
  ASSERT_TRUE(WriteRefusal(packet, Header{MessageType::ListMatches, 12}, "too many requests"));
  NetReader reader(packet.View());
  Header header;
  Answer answer;
  std::vector<MatchSnapshot> matches{{1, "stale", 1, 2, false}};
  ASSERT_TRUE(header.Read(reader) && answer.Read(reader) && ReadMatchList(reader, matches));
  EXPECT_EQ(header.type, MessageType::MatchList);
  EXPECT_EQ(header.requestId, 12u);
  EXPECT_FALSE(answer.success);
  EXPECT_EQ(answer.extendedInfo, "too many requests");
  EXPECT_TRUE(matches.empty());
  EXPECT_TRUE(reader.AtEnd());

  for (MessageType silent : {MessageType::Heartbeat, MessageType::DropMatch, MessageType::MatchCreated,
                             static_cast<MessageType>(42)}) {
    NetWriter none;
    EXPECT_FALSE(WriteRefusal(none, Header{silent, 1}, "no")) << NameOf(silent);
    EXPECT_EQ(none.Size(), 0u);
  }
}

}  // namespace
}  // namespace morkel::relay
