// qzGUIConsole, the in-game console: a translucent panel that slides down
// over the screen with the newest log lines and a command line whose entered
// lines queue up for the engine to run after the frame. It is an MLP whose
// operations the engine calls directly; its command map is the last one a
// line is offered to.
#pragma once

#include <deque>
#include <vector>

#include "engine/core/mlp.h"
#include "engine/input/input.h"
#include "engine/log/log_hub.h"

class qzTexture;

class qzGUIConsole : public MLP {
 public:
  static constexpr int32_t kLineLimit = 128;
  static constexpr int32_t kHistoryLimit = 8;

  qzGUIConsole();
  ~qzGUIConsole() override;

  // Enter opens the console (typed characters go to its line), Leave closes it.
  void Enter() override;
  void Leave() override;
  // History keys, and Return or keypad Enter queue the typed line trimmed
  // and upper-cased after echoing it as typed.
  void HandleInput() override;
  void Render() override;
  // The console slides with the frame's time; the screens' own Update stays callable.
  using MLP::Update;
  void Update(float frameTime);

  bool IsOpen() const { return open_; }
  float Slide() const { return slide_; }
  qzConsoleOutput& Output() { return output_; }
  // Newest first.
  const std::vector<qzWideString>& Lines() const { return output_.lines; }
  const std::vector<qzWideString>& History() const { return history_; }
  int32_t HistoryIndex() const { return historyIndex_; }
  const qzWideString& InputLine() const { return inputLine_.text; }
  int32_t Cursor() const { return cursor_; }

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

  void PlayToggleSound();
  void SetInput(const qzWideString& text);

  qzTexture* background_ = nullptr;
  LineOutput output_;
  std::vector<qzWideString> history_;  // newest first
  qzTextTarget inputLine_;
  int32_t cursor_ = 0;
  float runningTime_ = 0.0f;
  float blink_ = 0.0f;
  float slide_ = 0.0f;
  int32_t historyIndex_ = -1;
  std::deque<qzWideString> queue_;
  bool open_ = false;
};
