// Temporary stand-in for the mission editor's windows: its entry and its
// console command. The editor's windows replace this file.
#pragma once

#include "engine/core/mlp.h"
#include "engine/core/wide_string.h"

// The editor's own main function; its result is the program's exit code.
int AfxWinMain(void* instance, void* previousInstance, const qzWideString& commandLine, int showCommand);

// "MISSIONEDITOR": would open the editor over the running game.
class qzMissionEditorCommand : public qzConsoleCommand {
 public:
  qzMissionEditorCommand() : qzConsoleCommand(u"MISSIONEDITOR") {}
  void Execute(const qzWideString& arguments) override;
};
