// The end of a game: racks settled against the scores, the winner's line in "Winners.Blt",
// the sysop's F and the callers' W, and the exit bulletin in its colour and plain files.
#include "lobby/finalscores.h"

#include <cstdlib>
#include <string>

#include "lobby/dialogue.h"
#include "lobby/freshfiles.h"
#include "lobby/gamechanges.h"
#include "lobby/leaving.h"
#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "session/config.h"
#include "session/console.h"
#include "session/session.h"
#include "store/commit.h"
#include "store/gamechange.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "store/tiles.h"

namespace lobby {

namespace {

const std::string CrLf = "\r\n";

void Check(int result) {
  if (result != 0) platform::RunError(result);
}

// Creates (or replaces) a text file with the given contents through a temporary file, so a
// reader or a full disk never meets it half-written; any failure, a path in a directory that
// does not exist included, is a run-time error.
void WriteWholeFile(const std::string& path, const std::string& contents) {
  Check(platform::SaveFileAtomic(path, contents.data(), contents.size()));
}

int RackRest(const store::GamePlayer& player) {
  int rest = 0;
  for (int s = 1; s <= store::RackSize; ++s) {
    if (player.Rack[s].empty()) continue;
    const int value = std::atoi(store::LetterValue(player.Rack[s]).c_str());
    if (value > 0) rest += value;
  }
  return rest;
}

// The question F asks before it ends a game for good, worded as K's.
bool SureToFinish(int game) {
  const std::string n = std::to_string(game);
  At(22, 1);
  ClearLine();
  if (session::DoorSession.AnsiGraphics) {
    Out(std::string(BoldRed) + "Finish Game # " + Yellow + n + BoldRed + "  Are you Sure? [Y/N] ");
  } else {
    Out("Finish Game # " + n + "  Are you Sure? [Y/N] ");
  }
  const uint8_t key = WaitForKey("YN");
  At(22, 1);
  ClearLine();
  return key == 'Y';
}

// F's word on what it did or why it did nothing, on the message row; the pause follows on the
// same row where both fit.
void Report(const std::string& text, bool refused) {
  At(22, 1);
  ClearLine();
  if (text.size() + 2 + std::string("Press Any Key...").size() < 80) {
    Out(text + "  ");
  } else {
    OutLine(text);
    ClearLine();
  }
  if (refused) RefusalPause();
  else Pause();
}

std::string BulletinRow(int game) {
  const store::GameIndexRecord& record = store::GameIndex[game];
  return "  " + record.GameNumber + std::string(14, ' ') +
         (record.Completed ? std::string("Completed!") : record.CurrentPlayer);
}

}  // namespace

void ApplyFinalScores(int outSeat) {
  ApplyFinalScores(store::CurrentGame, outSeat);
  store::GameCompleted = true;
  session::DoorSession.GamesChanged = true;
}

void ApplyFinalScores(store::GameFileRecord& game, int outSeat) {
  // Who went out is known only to the play that ended the game: a rack worth 0 points may
  // still hold blanks, and a player who holds them has not gone out.
  const int out = outSeat >= 1 && outSeat <= game.PlayerCount ? outSeat : NobodyOut;
  for (int i = 1; i <= game.PlayerCount; ++i) {
    if (i == out) continue;
    const int rest = RackRest(game.Players[i]);
    game.Players[i].Score = static_cast<int16_t>(game.Players[i].Score - rest);
    if (out != NobodyOut) {
      game.Players[out].Score = static_cast<int16_t>(game.Players[out].Score + rest);
    }
  }
}

int WinningSeat() { return WinningSeat(store::CurrentGame); }

int WinningSeat(const store::GameFileRecord& game) {
  // Seat 1 stands until a later seat scores strictly more: a tie goes to the earlier seat.
  int winner = 1;
  for (int i = 2; i <= game.PlayerCount; ++i) {
    if (game.Players[i].Score > game.Players[winner].Score) winner = i;
  }
  return winner;
}

std::string WinnerText(int game) {
  if (store::CurrentGame.PlayerCount < 1 || !store::GameIndex[game].Started) return "";
  const store::GamePlayer& winner = store::CurrentGame.Players[WinningSeat()];
  const bool one = winner.Score == 1 || winner.Score == -1;
  return winner.Name + " won with " + std::to_string(winner.Score) + (one ? " point." : " points.");
}

bool WinnersFromHostOnly = false;

void RecordHighScorer() {
  if (WinnersFromHostOnly) return;
  if (store::CurrentGame.PlayerCount < 1) return;  // nobody left to name
  const int winner = WinningSeat();
  const std::string& name = store::CurrentGame.Players[winner].Name;
  std::string line = name;
  if (name.size() <= 30) line += std::string(31 - name.size(), ' ');
  line += std::to_string(store::CurrentGame.Players[winner].Score) + CrLf;

  // The whole file is replaced with the line added, so the line lands with the game's save.
  std::string text;
  if (!platform::FileExists(WinnersFileName)) {
    text = "Lexicade High Scorers" + CrLf + CrLf + session::DoorConfig.BulletinTitle + CrLf +
           CrLf + "Name               Winning Score" + CrLf + std::string(32, '-') + CrLf;
  }
  text += line;
  Check(platform::AppendFileAtomic(WinnersFileName, text.data(), text.size()));
}

void SysopFinalScore() {
  const char digit = AskGameNumber();
  if (digit == 'Q') return;
  const int game = digit - '0';
  store::SelectedGame = static_cast<int16_t>(game);
  if (!ReadFreshFiles(game)) return;
  // A game is finished only once, and a slot nobody has joined holds no game to finish:
  // neither is asked about, and the sysop is told why.
  if (const store::GameChange asked = FinalScoreChange(store::HeldGame(game)); asked.Refused()) {
    Report(asked.Refusal, true);
    return;
  }
  if (!SureToFinish(game)) return;
  // Decided again on the files as they are now: another line may have finished the game, or
  // its last players left it, while the sysop answered.
  if (!LockForChange(game)) return;
  const store::GameChange change = FinalScoreChange(store::HeldGame(game));
  std::string done;
  if (!change.Refused()) {
    store::HoldGame(change.Game);
    session::DoorSession.GamesChanged = true;
    // A game that never started has no winner, only players who waited for it.
    if (store::GameIndex[game].Started) RecordHighScorer();
    store::SaveGame(game);
    const std::string winner = WinnerText(game);
    done = "Game #" + std::to_string(game) + " has been Finished!" +
           (winner.empty() ? std::string(" It never started: nobody won it.") : " " + winner);
  }
  store::CommitDoorFiles();
  EndChange();
  if (!change.Refused()) Report(done, false);
  else Report(change.Refusal, true);
}

void ShowWinners() {
  Clear();
  if (platform::FileExists(WinnersFileName)) {
    session::SendFile(session::DoorSession.ComPort, session::DoorSession.LocalEcho,
                      WinnersFileName, true);
  } else {
    OutLine("There are no scores available at this time!");
    OutLine(" ");
  }
  Pause();
}

void WriteDoorBulletin() {
  // The bulletin shows the games as they are now, the other lines' changes included. At the
  // end of the call there is nobody to tell that the files stayed busy: the door tries a
  // second time, then leaves the bulletin to the line that kept it out.
  if (!platform::LockDoorFiles(platform::DoorLock::Exclusive) &&
      !platform::LockDoorFiles(platform::DoorLock::Exclusive))
    return;
  store::LoadGameIndex();
  const std::string reset = session::ColourReset;
  const std::string hyphens(36, '-');
  std::string colour = reset + CrLf + BoldCyan + "Lexicade Door Bulletin!" + CrLf + CrLf +
                       BoldGreen + "Game Number     Current Player" + CrLf + hyphens + CrLf +
                       reset;
  std::string plain = CrLf + "Lexicade Door Bulletin!" + CrLf + CrLf +
                      "Game Number     Current Player" + CrLf + hyphens + CrLf;
  for (int g = 1; g <= store::GameCount; ++g) {
    colour += BulletinRow(g) + CrLf;
    plain += BulletinRow(g) + CrLf;
  }
  colour += CrLf;
  plain += CrLf;
  WriteWholeFile(session::DoorConfig.AnsiBulletinPath, colour);
  WriteWholeFile(session::DoorConfig.AsciiBulletinPath, plain);
  store::CommitDoorFiles();
  platform::UnlockDoorFiles();
}

}  // namespace lobby
