// Collects every line the log hub prints while it lives, at every level up
// to the one given (all of them by default). The one helper tests use to
// check what was logged.
#pragma once

#include <string>
#include <vector>

#include "engine/log/log_hub.h"

class LogCapture : public qzConsoleOutput {
 public:
  explicit LogCapture(int level = 3) {
    g_logHub->AddOutput(this);
    SetLevel(level);
    lines.clear();  // what the hub kept from before any output, if anything
  }
  ~LogCapture() override {
    g_logHub->RemoveOutput(this);
    g_logHub->RecomputeLevel();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Print(const qzWideString& line) override { lines.push_back(qzWideToUtf8(line)); }
  // How many lines hold the text.
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  bool Saw(const std::string& text) const { return Count(text) > 0; }
  // Every line, one a line, for a failure message.
  std::string All() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }

  std::vector<std::string> lines;
};
