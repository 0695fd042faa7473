// The play history listing: one line per play of the loaded game with the player's name and
// the words scored with their points, or the kind of move (pass, discard, bonus, concession).
#pragma once
#include <string>

namespace play {

// The caption of a code entry ("$" "#" "%" "^"), or empty for a scored word.
std::string HistoryCaption(const std::string& word);

// The L command of the game screen and of the read-only view. The caller redraws afterwards.
void ShowHistory();

}  // namespace play
