// The program's entry point: the arguments become the command line the
// start-up reads.
#include "app/startup.h"
#include "engine/core/command_line.h"

int main(int argc, char** argv) {
  qzEntryArguments arguments;
  arguments.commandLine = JoinArguments(argc, argv);
  return qzWinMain(arguments);
}
