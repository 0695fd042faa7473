// The door's process entry: hands the command line to the platform, then runs the call.
#include "platform/dos.h"
#include "door/doormain.h"

int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  platform::Halt(session::DoorMain());
}
