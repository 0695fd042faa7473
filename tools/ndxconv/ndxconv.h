// The index converter: rewrites a game index of the previous release (nine 142-byte records,
// no last-played dates) in the current 226-byte layout, keeping every game as it was.
#pragma once
#include <cstddef>
#include <string>

namespace ndxconv {

inline constexpr std::size_t OldIndexRecordSize = 142;
inline constexpr std::size_t OldIndexFileSize = 1278;  // nine old records
inline constexpr const char* IndexFileName = "LexiGam.Ndx";
// The exit code when doors kept the files busy for the whole wait: nothing was changed.
inline constexpr int BusyExitCode = 1;

// The nine records of an old index (OldIndexFileSize bytes) as the nine of the current layout.
std::string ConvertIndex(const std::string& oldIndex);

// The whole program: the banner, the confirmation, the conversion and its messages on the
// local console. Returns the exit code.
int NdxConv();

}  // namespace ndxconv
