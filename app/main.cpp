// The program's entry point.
#include "engine/log/file_console.h"
#include "engine/log/log_hub.h"

int main() {
  g_logHub->AddOutput(new qzFileConsole(u"Console.RTF"));
  ConsolePrintf(g_logHub, "Shutting down...");
  return 0;
}
