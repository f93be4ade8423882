// Collects every line the log hub prints while it lives (all levels).
#pragma once

#include <string>
#include <vector>

#include "engine/log/log_hub.h"

class LogCapture : public qzConsoleOutput {
 public:
  LogCapture() {
    g_logHub->AddOutput(this);
    SetLevel(3);
    lines.clear();  // what the hub kept from before any output, if anything
  }
  ~LogCapture() override { g_logHub->RemoveOutput(this); }
  void Print(const qzWideString& line) override { lines.push_back(qzWideToUtf8(line)); }
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  bool Saw(const std::string& text) const { return Count(text) > 0; }

  std::vector<std::string> lines;
};
