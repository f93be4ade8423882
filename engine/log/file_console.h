// The file console: a log output that keeps "Console.RTF" a complete Rich Text
// document with one coloured paragraph per logged line.
#pragma once

#include "engine/files/write_stream.h"
#include "engine/log/log_hub.h"

class qzFileConsole : public qzConsoleOutput {
 public:
  // Replaces any old file with the RTF header, colour table and closing brace.
  explicit qzFileConsole(const qzWideString& path);
  ~qzFileConsole() override;
  void Print(const qzWideString& line) override;

 private:
  qzFileWriteStream stream_;
};

// The RTF paragraph of one line: colour codes become \cfN switches, braces and
// backslashes are escaped, and a caret before anything other than 0-7 or
// a caret writes nothing.
std::string qzRtfLine(const qzWideString& line);
