// Temporary stand-in for the mission editor's entry; the real editor
// replaces this file.
#pragma once

#include "engine/core/wide_string.h"

// The editor's own main function; its result is the program's exit code.
int AfxWinMain(void* instance, void* previousInstance, const qzWideString& commandLine, int showCommand);
