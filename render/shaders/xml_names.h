// Small helpers of the shader XML readers: case-insensitive name matching
// over Expat's UTF-8 strings and the shared parse driver.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/wide_string.h"
#include "engine/files/refusal.h"

// ASCII case-insensitive tests.
bool qzXmlStartsWith(const char* text, const char* prefix);
bool qzXmlContains(const char* text, const char* part);
// An attribute's whole number, read as qzWideToInt reads it.
int32_t qzXmlInt(const char* value);

using qzXmlStartHandler = void (*)(void* user, const char* element, const char** attributes);
// Parses one buffer with Expat, calling start for every start tag; false when
// the document is not well-formed (what came before the error was handled),
// with Expat's reason, its line and the byte offset noted in why.
bool qzXmlParse(const char* data, size_t size, void* user, qzXmlStartHandler start, qzRefusal& why);
