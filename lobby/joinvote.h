// Joining a game that has not started and voting on when it should start (menu command J).
// A join that the votes allow starts the game at once.
#pragma once

namespace lobby {

void JoinGame();

}  // namespace lobby
