// relay_protocol.cpp: writing and reading the relay's messages.
#include "runtime/relay/relay_protocol.h"

namespace morkel::relay {

namespace {
bool ReadPort(NetReader& reader, uint16_t& port) {
  uint32_t value = 0;
  if (!reader.ReadPacked(value)) return false;
  if (value > 65535) {
    reader.Fail("port out of range");
    return false;
  }
  port = static_cast<uint16_t>(value);
  return true;
}
}  // namespace

void Header::Write(NetWriter& writer) const {
  writer.WritePacked(static_cast<uint32_t>(type));
  writer.WritePacked(requestId);
}

bool Header::Read(NetReader& reader) {
  uint32_t raw = 0;
  reader.ReadPacked(raw);
  reader.ReadPacked(requestId);
  if (raw < static_cast<uint32_t>(MessageType::CreateMatch) || raw > static_cast<uint32_t>(MessageType::DropMatch))
    reader.Fail("unknown relay message");
  type = static_cast<MessageType>(raw);
  return reader.Ok();
}

void CreateMatch::Write(NetWriter& writer) const {
  writer.WriteString(name);
  writer.WritePacked(size);
  writer.WriteBool(advertise);
  writer.WriteString(password);
  writer.WriteString(publicClientAddress);
  writer.WriteString(privateClientAddress);
  writer.WriteInt(eloScore);
  writer.WriteInt(requestDomain);
}

bool CreateMatch::Read(NetReader& reader) {
  reader.ReadString(name, kMaxNameBytes);
  reader.ReadPacked(size);
  reader.ReadBool(advertise);
  reader.ReadString(password, kMaxPasswordBytes);
  reader.ReadString(publicClientAddress, kMaxTextBytes);
  reader.ReadString(privateClientAddress, kMaxTextBytes);
  reader.ReadInt(eloScore);
  reader.ReadInt(requestDomain);
  return reader.Ok() && reader.AtEnd();
}

std::string MatchInfo::Text() const {
  return address + ":" + std::to_string(port) + " domain:" + std::to_string(domain) + " id:" +
         std::to_string(networkId);
}

void MatchInfo::Write(NetWriter& writer) const {
  writer.WriteString(address);
  writer.WritePacked(port);
  writer.WriteInt(domain);
  writer.WritePacked(networkId);
}

bool MatchInfo::Read(NetReader& reader) {
  reader.ReadString(address, kMaxTextBytes);
  ReadPort(reader, port);
  reader.ReadInt(domain);
  reader.ReadPacked(networkId);
  return reader.Ok();
}

void Answer::Write(NetWriter& writer) const {
  writer.WriteBool(success);
  writer.WriteString(extendedInfo);
}

bool Answer::Read(NetReader& reader) {
  reader.ReadBool(success);
  reader.ReadString(extendedInfo, kMaxTextBytes);
  return reader.Ok();
}

void ListMatches::Write(NetWriter& writer) const {
  writer.WritePacked(page);
  writer.WritePacked(pageSize);
  writer.WriteString(nameFilter);
  writer.WriteBool(dropPrivate);
  writer.WriteInt(eloScore);
  writer.WriteInt(requestDomain);
}

bool ListMatches::Read(NetReader& reader) {
  reader.ReadPacked(page);
  reader.ReadPacked(pageSize);
  reader.ReadString(nameFilter, kMaxNameBytes);
  reader.ReadBool(dropPrivate);
  reader.ReadInt(eloScore);
  reader.ReadInt(requestDomain);
  return reader.Ok() && reader.AtEnd();
}

void MatchSnapshot::Write(NetWriter& writer) const {
  writer.WritePacked(networkId);
  writer.WriteString(name);
  writer.WriteInt(currentSize);
  writer.WriteInt(maxSize);
  writer.WriteBool(isPrivate);
}

bool MatchSnapshot::Read(NetReader& reader) {
  reader.ReadPacked(networkId);
  reader.ReadString(name, kMaxNameBytes);
  reader.ReadInt(currentSize);
  reader.ReadInt(maxSize);
  reader.ReadBool(isPrivate);
  return reader.Ok();
}

void JoinMatch::Write(NetWriter& writer) const {
  writer.WritePacked(networkId);
  writer.WriteString(password);
  writer.WriteString(publicClientAddress);
  writer.WriteString(privateClientAddress);
  writer.WriteInt(eloScore);
  writer.WriteInt(requestDomain);
}

bool JoinMatch::Read(NetReader& reader) {
  reader.ReadPacked(networkId);
  reader.ReadString(password, kMaxPasswordBytes);
  reader.ReadString(publicClientAddress, kMaxTextBytes);
  reader.ReadString(privateClientAddress, kMaxTextBytes);
  reader.ReadInt(eloScore);
  reader.ReadInt(requestDomain);
  return reader.Ok() && reader.AtEnd();
}

void RegisterHost::Write(NetWriter& writer) const {
  writer.WritePacked(networkId);
  writer.WritePacked(gamePort);
}

bool RegisterHost::Read(NetReader& reader) {
  reader.ReadPacked(networkId);
  ReadPort(reader, gamePort);
  return reader.Ok() && reader.AtEnd();
}

void MatchId::Write(NetWriter& writer) const { writer.WritePacked(networkId); }

bool MatchId::Read(NetReader& reader) {
  reader.ReadPacked(networkId);
  return reader.Ok() && reader.AtEnd();
}

void WriteMatchList(NetWriter& writer, const std::vector<MatchSnapshot>& matches) {
  writer.WritePacked(static_cast<uint32_t>(matches.size()));
  for (const MatchSnapshot& match : matches) match.Write(writer);
}

bool ReadMatchList(NetReader& reader, std::vector<MatchSnapshot>& matches) {
  uint32_t count = 0;
  if (!reader.ReadPacked(count) || count > kMaxPageSize) {
    reader.Fail("match list too long");
    return false;
  }
  matches.resize(count);
  for (MatchSnapshot& match : matches)
    if (!match.Read(reader)) return false;
  return reader.Ok();
}

}  // namespace morkel::relay
