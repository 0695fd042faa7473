// The game index: who sits in each of the nine games, whose turn it is, the votes and the
// dates of the last turns. Held in memory for the whole call and rewritten whole at each save.
#pragma once
#include "store/indexrecord.h"

namespace store {

extern GameIndexRecord GameIndex[GameCount + 1];  // entries 1..9, as the games are numbered
extern int16_t SelectedGame;
extern int16_t PlayerPosition;

inline constexpr const char* GameIndexFileName = "Lexigam.Ndx";

void LoadGameIndex();
void CreateGameIndex();
void SaveGameIndex();
void ClearGameIndexRecord(int game);
// Nine empty games in memory and no game chosen, as at the start of a call; nothing is written.
void ResetGameIndex();
// True when the index tells of no game in the slot: no name seated, neither started nor
// completed. Such a slot is free for a new game and needs no game file.
bool IsEmptySlot(int game);
bool IsEmptySlot(const GameIndexRecord& record);
// The seat (1..4) of the name in the record, 0 when it has none (an empty name has none).
int SeatOf(const GameIndexRecord& record, const std::string& name);
bool FindPlayerInGame(char gameDigit, const std::string& name);
void AdvanceCurrentPlayer(const std::string& name);
// The same for a game's record with playerCount players seated in its file.
void AdvanceCurrentPlayer(GameIndexRecord& record, int playerCount, const std::string& name);

}  // namespace store
