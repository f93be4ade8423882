// Temporary stand-in for the mission editor: its entry, its console command
// and the editor state the game session reads (its scene, its selection and
// whether it runs over the game). The real editor replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/mlp.h"
#include "engine/core/wide_string.h"

class qzScene;

// The editor's own main function; its result is the program's exit code.
int AfxWinMain(void* instance, void* previousInstance, const qzWideString& commandLine, int showCommand);

// "MISSIONEDITOR": would open the editor over the running game.
class qzMissionEditorCommand : public qzConsoleCommand {
 public:
  qzMissionEditorCommand() : qzConsoleCommand(u"MISSIONEDITOR") {}
  void Execute(const qzWideString& arguments) override;
};

// The editor's scene of its open mission, null when there is none.
extern qzScene* qzEditorScene;
// The entity IDs of the selected editor nodes.
extern std::vector<int32_t> qzEditorSelection;
// Set while the editor runs over the game.
extern bool qzEditorRunning;
