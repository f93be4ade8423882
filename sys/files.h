// File access by game path. The game names files with "\" and does not care
// about letter case; these functions map such a path (UTF-8) onto the host's
// files, resolving each component case-insensitively against what exists.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The host path for a game path: "\" becomes "/", and every component that
// exists under another letter case takes the name found on disk. Components
// that do not exist stay as written, so the result also names a file to create.
std::string sysResolveGamePath(const std::string& utf8Path);

// Opens a file named by a game path; mode as for fopen. Directories never
// open: a folder read as a file would hand its loader nonsense bytes.
FILE* sysOpenFile(const std::string& utf8Path, const char* mode);

// Reads up to size bytes at offset without moving the file's position, so
// threads may read one open file at once; the bytes read, -1 on an error.
int64_t sysReadFileAt(FILE* file, int64_t offset, void* buffer, size_t size);

// Whether the game path names a regular file (after resolution).
bool sysIsFile(const std::string& utf8Path);

// Whether anything at all has the game path's name (after resolution): a
// file of any kind, readable or not, a folder, or a link, even one that
// leads nowhere. False only where a new file could take the name.
bool sysPathTaken(const std::string& utf8Path);

// Whether the file could be opened for writing: an existing writable regular
// file, or a missing one in a writable folder. Nothing is created or changed.
bool sysCanWriteFile(const std::string& utf8Path);

// The host path made absolute against the current directory, whatever its
// length.
std::string sysAbsolutePath(const std::string& hostPath);

// Replaces the file a game path names with the given bytes, whole or not at
// all: they are written to "<file>.tmp", flushed to the disk, renamed over the
// file and the folder is flushed too. Missing folders on the way are created.
// On failure nothing but a leftover copy may change, and error holds the
// system's reason.
bool sysReplaceFile(const std::string& utf8Path, const void* data, size_t size, std::string& error);

// Tests only: called with the copy's host path after it is written and
// flushed, before the rename (a crash test kills the process there).
void sysSetReplaceFileHook(void (*hook)(const std::string& copyPath));

// Benchmarks only: false skips the flushes of sysReplaceFile.
void sysSetReplaceFileSync(bool sync);

// Renames a file without ever replacing another: false with exists set when
// the new name is taken, false with error for any other failure.
bool sysRenameFileNoReplace(const std::string& utf8From, const std::string& utf8To, bool& exists, std::string& error);

// Tests only: false makes sysRenameFileNoReplace take its hard-link way, as
// where the kernel or the file system cannot rename without replacing.
void sysSetRenameNoReplace(bool use);
