// The mission editor's application as the game sees it: its entry, the
// console command that opens it over the running game, and the idle turn that
// keeps the game going while the editor's event loop runs. The windows behind
// them live in editor/'s window files (wxWidgets); nothing here needs wx.
#pragma once

#include <cstdint>

#include "engine/core/mlp.h"
#include "engine/core/wide_string.h"

// Runs the editor's application once with the program's saved arguments; its
// result is the program's exit code when the editor runs instead of the game.
int AfxWinMain(void* instance, void* previousInstance, const qzWideString& commandLine, int showCommand);

// The program's entry keeps its arguments here too, for the console command's
// start of the editor over the game.
void KeepEditorArguments(void* instance, void* previousInstance, const qzWideString& commandLine, int showCommand);

// "MISSIONEDITOR" (test mode): toggles the game's drawing of the editor's
// nodes; the first one opens the editor over the game and returns when it
// closes. The editor cannot start twice in one process.
class qzMissionEditorCommand : public qzConsoleCommand {
 public:
  qzMissionEditorCommand() : qzConsoleCommand(u"MISSIONEDITOR") {}
  void Execute(const qzWideString& arguments) override;
};

// What one idle turn of the editor's event loop did for the game.
enum class qzEditorIdle {
  Alone,       // no game window: the editor runs instead of the game
  GameQuit,    // the game was told to quit: the editor's loop ends
  Frame,       // the game window is in front: one engine frame ran
  Background,  // the game stood still, muted, its frame timer held
};

// One idle turn: with the game window in front, full volume, one engine frame
// and its window's messages; otherwise silence and a held frame timer, so the
// time spent behind the editor never enters a frame as one long step.
qzEditorIdle EditorIdleTurn();

// The editor's own dialogs and message boxes open now. The quit a game asks
// for waits until none is, since their event loops run inside the editor's.
int32_t& EditorDialogsOpen();

// The file the command line names, if any: the first argument that is not a
// switch ("-X"; one that begins with '/' is an absolute path), split as
// Windows splits a command line (a path with blanks comes in double quotes,
// as JoinArguments writes it).
qzWideString CommandLineFile(const qzWideString& commandLine);
