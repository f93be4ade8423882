// Temporary stand-in for the mission editor's windows (see editor_standin.h).
#include "editor/editor_standin.h"

#include "engine/log/log_hub.h"

int AfxWinMain(void*, void*, const qzWideString&, int) {
  ConsolePrintf(g_logHub, "VantoralEditor: the mission editor is not built yet");
  return 1;
}

void qzMissionEditorCommand::Execute(const qzWideString&) {
  ConsolePrintf(g_logHub, "VantoralEditor: the mission editor is not built yet");
}
