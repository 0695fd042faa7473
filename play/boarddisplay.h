// The game screen's picture: the board file ("gamebrd.ans" or "gamebrd.asc") and the live
// content written into it by cursor positioning (tiles, players, scores, game number, current
// player, bag count and rack). Serves the game screen and the menu's read-only view.
#pragma once

namespace play {

// The character that marks a blank tile on the board, right of the letter it stands for.
inline constexpr unsigned char BlankMarker = 254;

void ShowBoardScreen();
// DrawBoardTiles, DrawScores, DrawRack and DrawBagCount, in this order.
void DrawGameState(int game, int seat);
void DrawBoardTiles();
void DrawScores(int game);
void DrawRack(int seat);  // the rack of that player entry of the loaded game
void DrawBagCount();
// Moves the cursor onto the letter cell of board square (row, column).
void PlaceCursor(int row, int column);

// The main menu's V command: any game, board and history only, no rack.
void ViewGame();
// The game screen's H command: the help file, paged.
void ShowHelp();

}  // namespace play
