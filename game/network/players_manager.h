// players_manager.h: the players registry of the session object: who plays, their team, score and
// deaths. The server keeps the rows and copies them to every client as one synchronized text, which
// each machine parses back into the same rows.
//
// Registry text (PlayersData): six lists joined by "|": ids, teams, scores, deaths, names, team list.
// Each of the first five has one entry per row, in joining order, each followed by ","; the sixth has
// one entry per team text, each followed by ",". Numbers are decimal; rows with ID -1 are left out.
// Two rows (1, 3, Red, 1, P1) and (2, 0, Blue, 2, P2) with teams Red, Blue read
//   1,2,|Red,Blue,|3,0,|1,2,|P1,P2,|Red,Blue,
// and an empty registry is "|||||". Nothing is escaped: the server takes names and teams only through
// CleanText, which leaves no "|", ",", line break, "<" or ">" in them (they also enter rich text).
//
// Every machine logs "registry: <text>" for each text it takes, so the logs of a match can be compared.
//
// Wire: state with dirty bit 0: PlayersData (string). A client parses every text it receives, the
// full state of a late joiner included, so its rows are right at once.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

// One registry row.
struct PlayerData {
  int32_t ID = 0;
  int32_t Score = 0;
  std::string Team;
  int32_t Dead = 0;
  std::string Name;

  bool operator==(const PlayerData&) const = default;
};

class PlayersManager : public NetworkBehaviour {
  MORKEL_COMPONENT(PlayersManager, NetworkBehaviour)
  MORKEL_NETWORKED(PlayersManager)
 public:
  static constexpr size_t kMaxNameLength = 32;  // characters of a name or team text the server keeps

  // `text` without "|", ",", line breaks, "<" and ">", cut to `maxLength` characters.
  static std::string CleanText(std::string_view text, size_t maxLength = kMaxNameLength);
  // The registry text of `rows` and `teams` (see the top of this file).
  static std::string RegistryText(const std::vector<PlayerData>& rows, const std::vector<std::string>& teams);

  void Awake() override { ClearPlayers(); }
  void OnStartClient() override;

  void ClearPlayers();
  // A row for `id` with no score, deaths, team or name.
  void AddPlayer(int32_t id);
  // Appends `team` to TeamsList unless it is there.
  void AddTeam(const std::string& team);
  // Server: logs "<id> Removed" and removes the row of `id` (only logs for an unknown id).
  void RemovePlayer(int32_t id);
  // Server, from the connector's announcement: the row of `id` (made when new) takes the cleaned name
  // and team; the server's own score and deaths stay (the announced ones, the game key and the flag
  // are not taken).
  void UpdatePlayerInfo(int32_t id, int32_t score, int32_t dead, const std::string& name, const std::string& team,
                        const std::string& gameKey, bool isconnected);
  // Server: adds to the row of `id`; nothing without one.
  void AddScore(int32_t id, int32_t score, int32_t dead);
  // The row of `ID`, or an empty row with ID 0.
  PlayerData GetPlayerData(int32_t ID) const;
  // True when a row has `id`.
  bool HasPlayer(int32_t id) const;

  // Rebuilds PlayersData from the lists (and the lists from it, so every machine holds the same).
  void rewritePlayersData();
  // Rebuilds the lists from a registry text; a text of fewer than six parts leaves them empty, a
  // number that does not parse reads 0, and a list shorter than the ids reads as empty entries.
  void ReadData(const std::string& data);
  // The hook of PlayersData: stores and parses it.
  void OnDataChanged(std::string data);

  std::string PlayersData;
  std::vector<std::string> TeamsList;
  std::vector<PlayerData> PlayerList;
};

}  // namespace morkel
