// players_manager.cpp: the registry's rows, their text and its parsing.
#include "game/network/players_manager.h"

#include <charconv>

namespace morkel {

// Holds the registry both as lists and as one text, and converts between them. Server changes edit
// the lists and end in rewritePlayersData, which builds the text, hands it to the synchronized
// variable and parses it back. Clients reach the same parser, ReadData, through OnStartClient and
// OnDataChanged. ReadData refills both lists from nothing, so no iterator or reference into them
// survives a rewrite.
MORKEL_REGISTER_COMPONENT(PlayersManager);
MORKEL_NET_TABLE(PlayersManager, NetSync("PlayersData", &PlayersManager::PlayersData, &PlayersManager::OnDataChanged));

namespace {

// Empty pieces are kept: "1,2," gives "1", "2" and "". That keeps the columns aligned by position
// when a player has no team or name.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

// The whole text must be one number that fits: "12x", an empty text and 99999999999 all give 0.
int32_t ParseInt(std::string_view text) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The fallback is static because a reference to it is returned.
const std::string& At(const std::vector<std::string>& list, size_t index) {
  static const std::string kNone;
  return index < list.size() ? list[index] : kNone;
}

// In UTF-8 the later bytes of a character have the form 10xxxxxx, so any other byte begins one.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string PlayersManager::CleanText(std::string_view text, size_t maxLength) {
  std::string clean;
  size_t characters = 0;
  for (char byte : text) {
    if (byte == '|' || byte == ',' || byte == '<' || byte == '>' || byte == '\n' || byte == '\r') continue;
    // The cut falls only where a character starts, so a multi-byte one is never split: a limit of
    // 2 turns "aéb" into "aé", which is three bytes. Dropped separators do not count towards the
    // limit.
    if (StartsCharacter(byte) && ++characters > maxLength) break;
    clean += byte;
  }
  return clean;
}

std::string PlayersManager::RegistryText(const std::vector<PlayerData>& rows, const std::vector<std::string>& teams) {
  std::string ids, teamColumn, scores, deaths, names;
  for (const PlayerData& row : rows) {
    if (row.ID == -1) continue;
    ids += std::to_string(row.ID) + ",";
    teamColumn += row.Team + ",";
    scores += std::to_string(row.Score) + ",";
    deaths += std::to_string(row.Dead) + ",";
    names += row.Name + ",";
  }
  std::string teamList;
  for (const std::string& team : teams) teamList += team + ",";
  return ids + "|" + teamColumn + "|" + scores + "|" + deaths + "|" + names + "|" + teamList;
}

void PlayersManager::OnStartClient() {
  if (!IsServer()) LogInfo("registry: " + PlayersData);
  ReadData(PlayersData);
}

void PlayersManager::ClearPlayers() {
  PlayerList.clear();
  TeamsList.clear();
}

void PlayersManager::AddPlayer(int32_t id) {
  PlayerData row;
  row.ID = id;
  PlayerList.push_back(row);
}

void PlayersManager::AddTeam(const std::string& team) {
  for (const std::string& known : TeamsList)
    if (known == team) return;
  TeamsList.push_back(team);
}

void PlayersManager::RemovePlayer(int32_t id) {
  LogInfo(std::to_string(id) + " Removed");
  for (auto row = PlayerList.begin(); row != PlayerList.end(); ++row) {
    if (row->ID != id) continue;
    PlayerList.erase(row);
    rewritePlayersData();
    // Leaves at once, because the rewrite has refilled PlayerList and `row` no longer points into
    // it. AddScore returns from its loop for the same reason.
    return;
  }
}

void PlayersManager::UpdatePlayerInfo(int32_t id, int32_t, int32_t, const std::string& name, const std::string& team,
                                      const std::string&, bool) {
  // Cleaned once, so that the row and TeamsList hold the identical text.
  const std::string cleanTeam = CleanText(team);
  if (!HasPlayer(id)) AddPlayer(id);
  AddTeam(cleanTeam);
  for (PlayerData& row : PlayerList) {
    if (row.ID != id) continue;
    row.Team = cleanTeam;
    row.Name = CleanText(name);
    break;
  }
  rewritePlayersData();
}

void PlayersManager::AddScore(int32_t id, int32_t score, int32_t dead) {
  for (PlayerData& row : PlayerList) {
    if (row.ID != id) continue;
    row.Score += score;
    row.Dead += dead;
    rewritePlayersData();
    return;
  }
}

PlayerData PlayersManager::GetPlayerData(int32_t ID) const {
  for (const PlayerData& row : PlayerList)
    if (row.ID == ID) return row;
  return {};
}

bool PlayersManager::HasPlayer(int32_t id) const {
  for (const PlayerData& row : PlayerList)
    if (row.ID == id) return true;
  return false;
}

void PlayersManager::rewritePlayersData() {
  std::string text = RegistryText(PlayerList, TeamsList);
  if (text != PlayersData) LogInfo("registry: " + text);
  SetSyncVar(&PlayersManager::PlayersData, text);
  // The setter's hook parses it on a server; outside a session it does not run. Parsing here too
  // leaves the same rows either way.
  PlayersData = text;
  ReadData(text);
}

void PlayersManager::ReadData(const std::string& data) {
  ClearPlayers();
  std::vector<std::string> parts = Split(data, '|');
  // An empty registry, "|||||", still splits into six parts; it passes here and simply yields no
  // rows.
  if (parts.size() < 6) return;
  std::vector<std::vector<std::string>> lists;
  for (size_t i = 0; i < 6; ++i) lists.push_back(Split(parts[i], ','));
  const std::vector<std::string>& ids = lists[0];
  for (size_t i = 0; i < ids.size(); ++i) {
    // The comma after the last id leaves an empty final piece, which is not a player. `i` counts
    // it all the same, since it also indexes the other columns.
    if (ids[i].empty()) continue;
    PlayerList.push_back({.ID = ParseInt(ids[i]), .Score = ParseInt(At(lists[2], i)), .Team = At(lists[1], i),
                          .Dead = ParseInt(At(lists[3], i)), .Name = At(lists[4], i)});
  }
  for (const std::string& team : lists[5]) AddTeam(team);
}

void PlayersManager::OnDataChanged(std::string data) {
  // A server has already logged the text in rewritePlayersData, and a client skips one it already
  // holds.
  if (!IsServer() && data != PlayersData) LogInfo("registry: " + data);
  PlayersData = data;
  ReadData(data);
}

}  // namespace morkel
