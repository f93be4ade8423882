// The program's start-up, main loop and shut-down: it reads the command line,
// registers the file sources, sets up the engine, window, video, sound and
// input, hands over to the editor, the test start or the intro movies and
// main menu, and runs the frame loop until the engine stops running.
#pragma once

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"

// The four arguments the program was started with, kept for the editor.
struct qzEntryArguments {
  void* instance = nullptr;
  void* previousInstance = nullptr;
  qzWideString commandLine;
  int showCommand = 1;
};

extern qzEntryArguments g_entryArguments;

// Returns the process's exit code.
int qzWinMain(const qzEntryArguments& arguments);

// The window's client area: (0, 0)-(800, 600) in full screen, else 800 x 600
// centred on the desktop.
qzIntRect GameWindowRect(bool fullScreen, int desktopWidth, int desktopHeight);

// "-TEST": four players (one human, three AI) straight into the autoload
// mission.
void StartTestMission();

// Counts the deferred settings save down by the frame time and saves when it
// runs out.
void CountDownSettingsSave(float frameTime);
