// What the mission editor shares with the game session (the scene of the
// mission being edited, the entity IDs of the selected nodes, and whether
// the game draws and places them), and the editor's own program-wide state.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"

class qzScene;

// Toggled by every "MISSIONEDITOR": while set, the game draws the nodes of
// qzEditorScene and places the selected ones.
extern bool qzEditorRunning;
// The scene of the document the user works on; null when there is none.
extern qzScene* qzEditorScene;
// The entity IDs of the game parts of the selected nodes, in selection order.
extern std::vector<int32_t> qzEditorSelection;

// Set when the console command first starts the editor; never cleared (the
// editor cannot start twice in one process).
extern bool g_editorStarted;
// The names matching "Pedestrians\*", offered by the pedestrian dialogs.
extern std::vector<qzWideString> g_editorPedTypes;
