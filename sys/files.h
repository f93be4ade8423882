// File access by game path: opening files named with the engine's paths.
#pragma once

#include <cstdio>
#include <string>

// Opens a file given as a UTF-8 host path; mode as for fopen.
FILE* sysOpenFile(const std::string& utf8Path, const char* mode);
