// The call log "Lexicade.Log" of the door directory: one line a call, appended when the call
// ends, saying when it was, on which node, who called, how the call ended and which games
// changed. Program entry reports the ordinary ends; an end handler reports the rest (run-time
// errors, start-up problems, signals). A log that cannot be written never stops a call.
#pragma once
#include <cstdint>
#include <string>

namespace session {

inline constexpr const char* CallLogName = "Lexicade.Log";
// The opening screens: a directory that holds one is a door directory.
inline constexpr const char* OpeningScreenColour = "openscr.ans";
inline constexpr const char* OpeningScreenPlain = "openscr.asc";

enum class CallEnding { Quit, CarrierLoss, IdleTimeout, TimeUsedUp };

// Called first by program entry: a fresh record of the call, and the end handler in the chain.
// changedGames is the mask of the games changed (bit n for game n) that the line lists, read
// when the line is written; the games are kept above the call log, which knows no game.
void StartCallLog(const uint16_t* changedGames);
// The node the call came in on: "local" for the sysop at the console, else the drop file's.
void SetCallNode(const std::string& node);
// The call reached the main menu: an orderly stop after this is no start-up problem.
void NoteCallUnderway();
// The configuration file was there: with the opening screen in the current directory, that
// makes it a door directory, where the log may be created.
void NoteConfigurationFound();
// The message of an orderly stop (a start-up problem) just before the door halts.
void NoteStopMessage(const std::string& message);
// Writes the call's line for one of the ordinary ends.
void LogCallEnd(CallEnding how);
// A line of its own for one action of a run with no caller (the nightly event), under the
// node set by SetCallNode: who it was done to ("-" for nobody), what, and the games changed.
void LogCallAction(const std::string& who, const std::string& what, uint16_t games);
// The closing line of such a run, in place of a call's ending.
void LogRunEnd(const std::string& ending);

// The node of a drop file: the digit in the file name for the layouts named by node
// (DorInfo3.Def, ExtInfo3.QBS), else the digits that end the directory's name (node3/), else 1.
std::string NodeOfDropFile(char doorType, const std::string& path);
// One line of the log, its CR LF included: "2026-12-24 01:35:31 | node 1 | Mary Jones |
// quit | games 3 5"; games is a mask with bit n for game n ("games -" for none). The line is
// UTF-8: node and caller are converted from CP437, the ending too unless it is UTF-8 already;
// a control character becomes "?" and a "|" in a field the broken bar U+00A6, so the line
// always splits at " | " into its five fields.
std::string CallLogLine(const std::string& when, const std::string& node,
                        const std::string& caller, const std::string& ending, uint16_t games);

}  // namespace session
