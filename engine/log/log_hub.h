// The log hub: every line the program reports goes through one qzLogHub,
// which hands it to its outputs (the graphical console, the file console)
// according to each output's warning level 0 (always) to 3 (verbose).
#pragma once

#include <vector>

#include "engine/core/format.h"
#include "engine/core/lock.h"
#include "engine/core/wide_string.h"

class qzLogHub;

class qzConsoleOutput {
 public:
  qzConsoleOutput();
  virtual ~qzConsoleOutput();
  // Stores the level and, when attached, lets the hub recompute its own.
  virtual void SetLevel(int level);
  virtual int GetLevel() const { return level_; }
  virtual void Print(const qzWideString& line) = 0;

  const qzWideString& Name() const { return name_; }

 protected:
  qzWideString name_;

 private:
  friend class qzLogHub;
  int level_ = 0;
  qzLogHub* hub_ = nullptr;
};

// Lines logged before any output is attached (the data archive and the
// language file are read before the consoles exist) are kept, up to
// kKeptLines, and handed to every output attached before the next line is
// logged; the first line logged with an output attached ends the keeping.
class qzLogHub {
 public:
  static constexpr size_t kKeptLines = 256;

  qzLogHub();
  virtual ~qzLogHub();
  virtual void RecomputeLevel();
  virtual void AddOutput(qzConsoleOutput* output);
  virtual void RemoveOutput(qzConsoleOutput* output);
  virtual void SetLevel(int level);
  virtual void Printf(int level, const char* format, qzFormatArgs args);
  virtual void Print(int level, const qzWideString& line);

  int Level() const { return level_; }
  // Held while an output prints; the graphical console also holds it to draw.
  qzLock& Lock() { return lock_; }

 private:
  struct KeptLine {
    int level;
    qzWideString text;
  };

  int level_ = 0;
  qzLock lock_;
  std::vector<qzConsoleOutput*> outputs_;
  bool keeping_ = true;
  std::vector<KeptLine> kept_;
};

// The process-wide hub, created before main runs and never destroyed.
extern qzLogHub* g_logHub;

template <class... A>
void ConsolePrintf(qzLogHub* hub, const char* format, const A&... a) {
  const qzFormatArg list[] = {qzFormatArg(a)..., qzFormatArg(0)};
  hub->Printf(0, format, qzFormatArgs{list, sizeof...(A)});
}

template <class... A>
void LogWarning(qzLogHub* hub, const char* format, const A&... a) {
  if (hub->Level() < 0) return;
  const qzFormatArg list[] = {qzFormatArg(a)..., qzFormatArg(0)};
  hub->Printf(1, format, qzFormatArgs{list, sizeof...(A)});
}

template <class... A>
void LogNotice(qzLogHub* hub, const char* format, const A&... a) {
  if (hub->Level() < 1) return;
  const qzFormatArg list[] = {qzFormatArg(a)..., qzFormatArg(0)};
  hub->Printf(2, format, qzFormatArgs{list, sizeof...(A)});
}

template <class... A>
void LogVerbose(qzLogHub* hub, const char* format, const A&... a) {
  if (hub->Level() < 2) return;
  const qzFormatArg list[] = {qzFormatArg(a)..., qzFormatArg(0)};
  hub->Printf(3, format, qzFormatArgs{list, sizeof...(A)});
}
