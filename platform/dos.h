// What the door and its utilities get from DOS: files found whatever the letter case, the
// end-of-program handler chain with run-time errors, the clock, delays, the command line and
// the random generator. The Linux build and the test build provide the same operations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Run-time error numbers, used as exit codes.
inline constexpr int ErrFileNotFound = 2;
inline constexpr int ErrPathNotFound = 3;
inline constexpr int ErrAccessDenied = 5;
inline constexpr int ErrDiskRead = 100;  // also reading past the end of a file
inline constexpr int ErrDiskWrite = 101; // also disk full
inline constexpr int ErrFileNotOpen = 103;
inline constexpr int ErrInvalidNumeric = 106;
inline constexpr int ErrHeapOverflow = 203;
inline constexpr int ErrInvalidPointer = 204;

// ---- End-of-program chain --------------------------------------------------------------
// As under DOS: ExitProc is the head of the chain. At every way out (normal end, Halt,
// RunError, SIGTERM, SIGINT, SIGHUP in local mode) the platform takes the head, clears it and
// calls it, again and again until the head stays empty; a handler that wants the chain to go
// on puts the handler it replaced back into ExitProc.
using ExitProcedure = void (*)();
extern ExitProcedure ExitProc;
extern int ExitCode;        // the code the program ends with
extern uint32_t ErrorAddr;  // non-zero while ending through a run-time error
// One line that tells the sysop more than the number of the run-time error raised next (a save
// stopped half-way, a journal that cannot be completed), or empty. "Errors.Dat" keeps it below
// the error's line and the console shows it.
extern std::string ErrorText;

[[noreturn]] void Halt(int code);      // orderly end with an exit code
[[noreturn]] void RunError(int code);  // run-time error: ErrorAddr := the caller's address
// For helpers that detect an error on behalf of their caller (the large-block allocator).
[[noreturn]] void RunErrorAt(int code, uint32_t address);
uint32_t CallerAddress(const void* returnAddress);  // 32-bit code location of a return address

// ---- Command line -------------------------------------------------------------------------
void SetCommandLine(int argc, char** argv);  // called by main() before anything else
int ParamCount();                            // arguments after the program name
std::string ParamStr(int i);                 // 1..ParamCount

// ---- Files --------------------------------------------------------------------------------
// Paths: a backslash is a separator; each component that does not exist as spelled is
// matched case-insensitively in its directory (the exact spelling wins where both exist); a
// file created takes the spelling given, in the directory found.
std::string ResolvePath(const std::string& path);

// Read opens nothing but a regular file (a FIFO, a device or a socket is refused without
// waiting on it); ReadOwn is Read for a file the door itself writes, where a symbolic link
// is refused too.
enum class OpenMode { Read, ReadWrite, Create /* create or truncate */, Append /* create if missing */,
                      ReadOwn };

struct DosFile {
  int Handle = -1;  // -1: not open
  std::string Path; // the resolved path
};

// Each returns 0 on success or a run-time error number; callers decide whether it is fatal.
int OpenFile(DosFile& f, const std::string& path, OpenMode mode);
int ReadFile(DosFile& f, void* buffer, std::size_t count, std::size_t& got);  // got < count at end
int WriteFile(DosFile& f, const void* data, std::size_t count);
int SeekFile(DosFile& f, long position);
// Reads at a position without moving the file's own position (one system call).
int ReadFileAt(DosFile& f, long position, void* buffer, std::size_t count, std::size_t& got);
long FilePosition(const DosFile& f);
long FileSize(const DosFile& f);
int CloseFile(DosFile& f);
bool IsDevice(const DosFile& f);  // a character device rather than a disk file
bool FileExists(const std::string& path);
int DeleteFile(const std::string& path);

// Makes path the current directory: 0, ErrPathNotFound or ErrAccessDenied.
int ChangeDirectory(const std::string& path);

// Why the last open or read that failed refused its file ("PATH is not a regular file", "...
// is a symbolic link ...", "... is longer than ..."), for the sysop; empty when it failed
// for another reason. A refusal is ErrAccessDenied, a file too long ErrDiskRead.
std::string FileRefusal();

// The largest file read whole unless the caller names its own limit.
inline constexpr std::size_t WholeFileLimit = std::size_t{16} << 20;

// The whole file at once: 0, ErrFileNotFound when missing, or another error number; a file
// longer than limit is not read (ErrDiskRead).
int ReadWholeFile(const std::string& path, std::string& contents,
                  std::size_t limit = WholeFileLimit);
// The first count bytes of a record file the door writes (fewer when it is shorter; what lies
// past them is never read), opened as ReadOwn.
int ReadRecordFile(const std::string& path, std::string& contents, std::size_t count);
// A file rewritten whole goes to a temporary file in the same directory that is then renamed
// over the old one, so a crash or a full disk never leaves a half-written file behind. A
// symbolic link at the path is replaced, not followed.
int SaveFileAtomic(const std::string& path, const void* data, std::size_t count);
// The whole old file (none when missing) followed by the bytes given, replaced as above; the
// old file is read as ReadOwn.
int AppendFileAtomic(const std::string& path, const void* data, std::size_t count);

// ---- Clock --------------------------------------------------------------------------------
uint32_t BiosTicks();  // timer ticks since local midnight, 1193180/65536 a second
void GetDate(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& dayOfWeek);
void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& hundredths);
void Delay(unsigned milliseconds);

// ---- Random numbers -----------------------------------------------------------------------
// Seeded from the system's random source, or from LEXIDOOR_SEED when it is set, so a game can
// be replayed.
void Randomize();
int Random(int range);  // 0 .. range-1; 0 when range <= 0

}  // namespace platform
