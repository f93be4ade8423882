// The language table writer: reads a text source of (key, text) lines and
// writes the ".QZL" file the engine's qzLanguage loads.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/wide_string.h"

// A source holds one entry per line: the decimal key, one tab, the text to
// the end of the line (UTF-8; "\n", "\t" and "\\" stand for a line break, a
// tab and a backslash). Blank lines and lines starting with "#" are skipped.
// On a fault, returns false with "name:line: reason" in error.
bool ParseLanguageSource(const std::string& utf8, const std::string& name, std::map<int32_t, qzWideString>& texts,
                         std::string& error);

// The stored form of a text: the text and one zero unit, scrambled so that
// qzLanguage::UnscrambleWide gives the text back.
qzWideString ScrambleWide(const qzWideString& text);

// Writes a wide-text language file with the entries in key order; false when
// the file cannot be written.
bool WriteLanguageFile(const qzWideString& path, const std::map<int32_t, qzWideString>& texts);
