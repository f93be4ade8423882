// Reading a refusal back from logged lines: readers end the line that
// refuses a file with ": <reason> (at byte <offset>)".
#pragma once

#include <string>
#include <vector>

// The offset the first refusal among the lines names; -1 when none names one.
inline long RefusedAt(const std::vector<std::string>& lines) {
  const std::string mark = " (at byte ";
  for (const std::string& line : lines) {
    const size_t at = line.find(mark);
    if (at != std::string::npos) return std::stol(line.substr(at + mark.size()));
  }
  return -1;
}
