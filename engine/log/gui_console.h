// qzGUIConsole, the in-game console: the log output that collects lines for
// the screen, the command line typed into it and the queue of entered
// commands the engine runs after each frame. It is an MLP whose operations
// the engine calls directly; its command map is the last one a line is
// offered to.
//
// Temporary stand-in: it keeps lines, reads the typed line and queues it, but
// draws nothing and has no history; the full console replaces this file.
#pragma once

#include <deque>
#include <vector>

#include "engine/core/mlp.h"
#include "engine/input/input.h"
#include "engine/log/log_hub.h"

class qzGUIConsole : public MLP {
 public:
  qzGUIConsole();
  ~qzGUIConsole() override;

  // Enter opens the console (typed characters go to its line), Leave closes it.
  void Enter() override;
  void Leave() override;
  // Return queues the typed line, trimmed and upper-cased, and echoes it.
  void HandleInput() override;
  void Render() override;
  void Update(float frameTime);

  bool IsOpen() const { return open_; }
  qzConsoleOutput& Output() { return output_; }
  const std::vector<qzWideString>& Lines() const { return output_.lines; }

  bool HasCommands() const { return !queue_.empty(); }
  qzWideString TakeCommand();
  void QueueCommand(const qzWideString& line) { queue_.push_back(line); }

 private:
  class LineOutput : public qzConsoleOutput {
   public:
    LineOutput() { name_ = u"qzEngine default graphical console"; }
    void Print(const qzWideString& line) override { lines.insert(lines.begin(), line); }
    std::vector<qzWideString> lines;  // newest first
  };

  LineOutput output_;
  qzTextTarget inputLine_;
  std::deque<qzWideString> queue_;
  bool open_ = false;
};
