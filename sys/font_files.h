// The process's registry of loose font files: the files the game registers
// at start-up, which face-name lookup searches before the system's fonts.
#pragma once

#include <string>
#include <vector>

// Records a font file named by a game path when it exists and holds a
// TrueType or OpenType font (or a collection); returns whether it did.
// Registering the same file twice records it once.
bool sysAddFontFile(const std::string& utf8Path);

// Host paths of the registered font files, in registration order.
std::vector<std::string> sysRegisteredFontFiles();
