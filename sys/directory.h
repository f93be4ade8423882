// Directory search with the game's wildcards ("*" any run, "?" one
// character), matched without regard to letter case, and the listing cache
// that game-path resolution shares.
#pragma once

#include <string>
#include <vector>

// Appends the names of the entries (files and folders, never "." or "..") in
// the folder of a game-path pattern such as "Misc\*.QZL" whose names match
// its last component. Names come in case-insensitive order. Returns whether
// any matched. Served from the same per-folder cache as the lookup below, so
// an entry added or removed is seen by the next search.
bool sysFindFiles(const std::string& utf8Pattern, std::vector<std::string>& names);

// Case-insensitive wildcard match of one file name (ASCII letters fold). A
// pattern ending in ".*" also matches names without an extension, as "*.*"
// matches every name; one ending in a bare "." matches only names without an
// extension ("Explosion*." lists the explosion folders).
bool sysWildcardMatch(const std::string& pattern, const std::string& name);

// The name on disk of the entry of folder dir (a host path, "" for the
// current folder) equal to name but for letter case; empty when none. Served
// from a per-folder cache that is read again whenever the folder changes.
std::string sysFindEntryIgnoreCase(const std::string& dir, const std::string& name);
