// What the editor's window files ask of one another, without wx: the person
// at the screen, the Car Settings window and where the editor's pictures
// live in the game folder.
#pragma once

#include <cstdint>

#include "engine/core/wide_string.h"

class qzEditCanvas;
class qzEditUi;

// The interface whose dialogs and boxes appear on screen (modal, no owner).
qzEditUi& WindowEditUi();

// Loads the car catalogue (definitions only) and opens one more Car Settings
// window; it deletes itself when closed.
void OpenCarSettings();

// The picture of an icon number or a toolbar button, in the game folder.
qzWideString EditorIconPath(int32_t icon);
qzWideString EditorToolbarPath(const char* name);

// The canvas of the view the palette acts on, or null (for tests).
qzEditCanvas* ActiveEditorCanvas();
// Called once the editor's windows are up, inside its event loop (GUI tests
// run their cases from it).
void SetEditorStartedHook(void (*hook)());
