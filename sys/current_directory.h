// The process's current directory, which game paths are relative to.
#pragma once

#include <string>

// UTF-8; empty when it cannot be read.
std::string sysGetCurrentDirectory();
bool sysSetCurrentDirectory(const std::string& utf8Path);
