// NdxConv: run once in the door's directory to bring the game index of the previous release
// into the current layout.
#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "tools/ndxconv/ndxconv.h"

// Answers a lone help or version option on standard output before any prompt, lock or file access;
// otherwise runs the converter and ends with its exit code.
int main(int argc, char** argv) {
  // The count is tested before argv[1] is read; a lone unknown option still goes on to the
  // confirmation prompt.
  const std::string option = argc == 2 ? argv[1] : "";
  if (option == "-h" || option == "--help") {
    std::fputs("Usage:  ndxconv\n"
               "\n"
               "Run in the door's directory: converts the game index LexiGam.Ndx of Lexicade\n"
               "v3.0e to the v3.0f layout after asking \"Continue? [y/N]\". Without a terminal\n"
               "the answer is read from standard input and the messages go to standard error.\n"
               "It takes the doors' lock on their files, waiting as a door does (five seconds).\n"
               "Exit code 0; 1 when doors kept the files busy (nothing was changed); or the\n"
               "number of a run-time error.\n",
               stdout);
    return 0;
  }
  if (option == "-V" || option == "--version") {
    std::fputs("Lexicade v3.0f\n", stdout);
    return 0;
  }
  platform::SetCommandLine(argc, argv);
  // The result is 0 also when the user declines or the index is left unconverted, and 1 when busy;
  // read and write errors end the program inside NdxConv.
  platform::Halt(ndxconv::NdxConv());
}
