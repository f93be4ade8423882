// Translations of HLSL programs kept on disk between runs: the glslang and
// SPIRV-Cross work (and glslang's process-wide set-up) is paid once per
// program, not once per start. An entry is one file named by a hash of what
// decides the translation (the translator's build, the stage, file name,
// entry point, defines and source bytes), holding all of that again, the
// includes the compile read, and the translation. An entry is used only when
// all of it matches and the includes still read the same; anything else is
// compiled afresh.
#pragma once

#include <string>

#include "sys/shader/hlsl_compiler.h"

// What befell the folder during one compile, each a line for the log.
struct sysHlslCacheNotes {
  // An entry that was refused (corrupt, truncated or out of date).
  std::string refused;
  // A translation that could not be kept (the folder is not writable).
  std::string unwritten;
};

// The translation of source: from the folder when an entry matches it,
// otherwise compiled and, when it compiles, kept there (written to a file of
// its own and renamed into place, so a reader sees a whole entry or none).
// An empty folder compiles without one.
sysCompiledShader sysCompileHlslCached(const sysHlslSource& source, const std::string& folder,
                                       sysHlslCacheNotes* notes);

// The user's folder for these entries: $XDG_CACHE_HOME/corvantis/shaders, or
// ~/.cache/corvantis/shaders; empty when neither variable is set.
std::string sysUserHlslCacheFolder();
