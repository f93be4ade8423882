/*
 * Gives the editor's program-wide state its one storage, initially off, null or empty.
 */
#include "editor/editor_state.h"

bool qzEditorRunning = false;
qzScene* qzEditorScene = nullptr;
std::vector<int32_t> qzEditorSelection;

bool g_editorStarted = false;
std::vector<qzWideString> g_editorPedTypes;
