/*
 * Distributes log lines to the attached outputs whose level is at least the line's own. Lines
 * printed before an output exists are kept, up to kKeptLines, and replayed to outputs as they are
 * added. The lock must be re-entrant, because AddOutput and SetLevel hold it while RecomputeLevel
 * takes it again.
 */
#include "engine/log/log_hub.h"

#include <algorithm>

qzLogHub* g_logHub = new qzLogHub;

qzConsoleOutput::qzConsoleOutput() : name_(u"qzEngine default console") {}

qzConsoleOutput::~qzConsoleOutput() {
  if (hub_) hub_->RemoveOutput(this);
}

void qzConsoleOutput::SetLevel(int level) {
  level_ = level;
  if (hub_) hub_->RecomputeLevel();
}

qzLogHub::qzLogHub() { RecomputeLevel(); }

qzLogHub::~qzLogHub() {
  qzLockGuard hold(lock_);
  std::vector<qzConsoleOutput*> outputs;
  outputs.swap(outputs_);
  for (qzConsoleOutput* output : outputs) {
    // Clearing hub_ first stops the output's destructor from calling back into RemoveOutput.
    output->hub_ = nullptr;
    delete output;
  }
}

void qzLogHub::RecomputeLevel() {
  qzLockGuard hold(lock_);
  int level = 0;
  for (const qzConsoleOutput* output : outputs_) level = std::max(level, output->level_);
  level_ = level;
}

void qzLogHub::AddOutput(qzConsoleOutput* output) {
  qzLockGuard hold(lock_);
  outputs_.push_back(output);
  output->hub_ = this;
  // The output takes over the hub's level before the replay below, which filters by it.
  output->SetLevel(level_);
  if (!keeping_) return;
  for (const KeptLine& line : kept_)
    if (output->level_ >= line.level) output->Print(line.text);
}

void qzLogHub::RemoveOutput(qzConsoleOutput* output) {
  qzLockGuard hold(lock_);
  auto it = std::find(outputs_.begin(), outputs_.end(), output);
  if (it == outputs_.end()) return;
  outputs_.erase(it);
  output->hub_ = nullptr;
}

void qzLogHub::SetLevel(int level) {
  qzLockGuard hold(lock_);
  level_ = level;
  // Each output's SetLevel recomputes the hub's level from the outputs, so
  // with outputs attached the result is the level just given to all of them.
  for (qzConsoleOutput* output : outputs_) output->SetLevel(level);
  level_ = level;
}

void qzLogHub::Printf(int level, const char* format, qzFormatArgs args) {
  qzWideString line;
  qzFormatV(line, format, args);
  Print(level, line);
}

void qzLogHub::Print(int level, const qzWideString& line) {
  qzLockGuard hold(lock_);
  if (outputs_.empty()) {
    if (keeping_ && kept_.size() < kKeptLines) kept_.push_back({level, line});
    return;
  }
  // The first line to reach an output ends keeping for good: later outputs get no replay, and
  // lines printed with none attached are dropped.
  if (keeping_) {
    keeping_ = false;
    std::vector<KeptLine>().swap(kept_);
  }
  for (qzConsoleOutput* output : outputs_)
    if (output->level_ >= level) output->Print(line);
}
