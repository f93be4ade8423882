// Temporary stand-in for the graphical console (see gui_console.h).
#include "engine/core/engine.h"
#include "engine/log/gui_console.h"

qzGUIConsole::qzGUIConsole() { SetName(u"qzGUIConsole"); }

// The hub deletes outputs it still holds, but output_ is a member, so it has to leave the hub
// first.
qzGUIConsole::~qzGUIConsole() { g_logHub->RemoveOutput(&output_); }

void qzGUIConsole::Enter() {
  open_ = true;
  if (qzInput* input = g_engine->Input()) input->PushTextTarget(&inputLine_);
}

void qzGUIConsole::Leave() {
  open_ = false;
  if (qzInput* input = g_engine->Input()) input->RemoveTextTarget(&inputLine_);
}

void qzGUIConsole::HandleInput() {
  qzInput* input = g_engine->Input();
  if (!input) return;
  if (!input->PressedOrRepeat(kKeyReturn, 0.25f, 0.05f) && !input->PressedOrRepeat(kKeyNumpadEnter, 0.25f, 0.05f))
    return;
  // The queue gets the trimmed, upper-case copy, while the log echoes the text as typed.
  qzWideString command = qzWideTrim(inputLine_.text);
  qzWideUpper(command);
  g_logHub->Print(0, inputLine_.text);
  inputLine_.text.clear();
  inputLine_.count = 0;
  queue_.push_back(command);
}

void qzGUIConsole::Render() {}

void qzGUIConsole::Update(float) {
  // Lines are newest first, so shrinking drops the oldest. Cutting 160 to 128 leaves room for 32
  // more lines before the next trim.
  if (output_.lines.size() >= 160) output_.lines.resize(128);
}

qzWideString qzGUIConsole::TakeCommand() {
  if (queue_.empty()) return qzWideString();
  qzWideString line = queue_.front();
  queue_.pop_front();
  return line;
}
