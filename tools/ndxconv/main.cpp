// NdxConv: run once in the door's directory to bring the game index of the previous release
// into the current layout.
#include "platform/dos.h"
#include "tools/ndxconv/ndxconv.h"

int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  platform::Halt(ndxconv::NdxConv());
}
