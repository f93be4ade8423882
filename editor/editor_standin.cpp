// Temporary stand-in for the mission editor (see editor_standin.h).
#include "editor/editor_standin.h"

#include "engine/log/log_hub.h"

qzScene* qzEditorScene = nullptr;
std::vector<int32_t> qzEditorSelection;
bool qzEditorRunning = false;

int AfxWinMain(void*, void*, const qzWideString&, int) {
  ConsolePrintf(g_logHub, "VantoralEditor: the mission editor is not built yet");
  return 1;
}

void qzMissionEditorCommand::Execute(const qzWideString&) {
  ConsolePrintf(g_logHub, "VantoralEditor: the mission editor is not built yet");
}
