// The program-wide file system: an ordered list of file sources (the loose
// folder first, the data archive second) through which every loader opens
// its files by game path, such as "Textures\Road.QZT".
#pragma once

#include <vector>

#include "engine/core/wide_string.h"
#include "engine/files/read_stream.h"
#include "engine/maths/array.h"

// One place files come from.
class qzFileSource {
 public:
  virtual ~qzFileSource() = default;
  virtual bool Exists(const qzWideString& path) const = 0;
  virtual bool CanRead(const qzWideString& path) const = 0;
  virtual bool CanWrite(const qzWideString& path) const = 0;
  // A new stream the caller owns, or null when this source lacks the path.
  virtual qzReadStream* Open(const qzWideString& path) const = 0;
  // Deletes a stream this source handed out; null is ignored.
  virtual void Close(qzReadStream* stream) const = 0;
  // Appends the names matching pattern, with the pattern's folder in front
  // when withFolder is set and in ascending order when sorted is set (where
  // the source honours it). True when names holds at least one name after.
  virtual bool List(std::vector<qzWideString>& names, const qzWideString& pattern, bool withFolder,
                    bool sorted) const = 0;
};

class qzFileSystem {
 public:
  // Appends a source, which the file system owns from then on. Sources are
  // added at start-up in precedence order, before other threads exist.
  static void AddSource(qzFileSource* source);
  static bool HasSources();
  // Deletes every source (tests, and the end of the program).
  static void RemoveAllSources();

  static bool Exists(const qzWideString& path);
  static bool CanRead(const qzWideString& path);
  // Never null: a path no source has gives a qzEmptyReadStream of size -1
  // named with the path. The caller deletes the stream.
  static qzReadStream* Open(const qzWideString& path);
  // The first source that reports names answers alone: lists of later
  // sources are hidden, never merged.
  static bool List(std::vector<qzWideString>& names, const qzWideString& pattern, bool withFolder, bool sorted);
  // List without folders, sorted.
  static qzStringArray FindFiles(const qzWideString& pattern);
  // Makes a loose font file known to the font layer for this process; archive
  // members cannot be registered. True when the file holds a font.
  static bool AddFontFile(const qzWideString& path);
};
