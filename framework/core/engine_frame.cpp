// The engine's frame step: timing, the state objects' update and render with
// the stack rules, the on-screen statistics and the queued console commands.
#include "engine/maths/random.h"
#include "engine/platform/window.h"
#include "engine/sound/sound_system.h"
#include "framework/console/gui_console.h"
#include "framework/core/engine.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/video.h"

// Weighted mean of the newest count samples, count held to 1..10; each older sample weighs half
// the one after it. The slot before next is the newest. With count 2, newest 0.02 and the one
// before 0.05: (0.02 + 0.025) / 1.5 = 0.03.
float SmoothFrameTime(const std::array<float, 10>& ring, int32_t next, int32_t count) {
  const int32_t n = count < 1 ? 1 : count > 10 ? 10 : count;
  float weighted = 0.0f, weights = 0.0f, w = 1.0f;
  for (int32_t j = 0; j < n; ++j) {
    // Adding 10 before the second remainder keeps the index positive: next 0 and j 0 give -1,
    // which becomes 9.
    weighted += w * ring[static_cast<size_t>(((next - 1 - j) % 10 + 10) % 10)];
    weights += w;
    w *= 0.5f;
  }
  return weighted / weights;
}

// Takes the entry out before calling Removed, so that call no longer finds the object on the
// stack. A null entry is just dropped.
void qzEngine::RemoveStacked(size_t index) {
  MLP* mlp = stack_[index];
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(index));
  if (mlp) mlp->Removed();
}

void qzEngine::Frame() {
  bool noMLP = false;
  UpdatePhase(noMLP);
  RenderPhase(noMLP);
  RunQueuedCommands();
}

// With stack processing on, a change of current_ during input or update runs the whole pass again,
// timing included, so the new MLP is updated before RenderPhase draws it.
void qzEngine::UpdatePhase(bool& noMLP) {
  const bool stacking = (engineFlags & kEngineStackProcessing) != 0;
  for (bool repeat = true; repeat;) {
    repeat = false;
    const float dt = timer_.Elapsed();
    ring_[static_cast<size_t>(ringIndex_)] = dt;
    ringIndex_ = (ringIndex_ + 1) % 10;
    // ringIndex_ has already moved on, so the sample just stored is the newest one. The time scale
    // goes into both times, but only frameTime_ is smoothed.
    frameTime_ = timeScale_ * SmoothFrameTime(ring_, ringIndex_, smoothingCount_);
    rawFrameTime_ = timeScale_ * dt;

    // A window in the background gets at most about twenty frames a second.
    if (frameTime_ < 0.1f && !sysIsForeground(window_ ? window_->NativeHandle() : nullptr)) clock_.Sleep(0.05f);
    if (sleepTime_ >= 0.0f) clock_.Sleep(sleepTime_);

    // Taken before input runs. Without stack processing, an MLP that input makes current is
    // neither updated nor rendered this frame; with it, the repeated pass sets this anew.
    noMLP = current_ == nullptr;
    if (noMLP) {
      if (console_) console_->Output().Print(u"qzEngine: No MLP loaded!");
      clock_.Sleep(0.1f);
    } else {
      LogVerbose(g_logHub, "qzEngine: Using %s for %.2f seconds", current_->Name(), current_->timeInState);
      current_->timeInState += frameTime_;
    }
    timeInState += frameTime_;

    MLP* beforeInput = current_;
    // kMLPOwnInput skips the whole input step, console and screenshot keys included. With no MLP
    // the step still runs, so the console can be opened.
    if (!current_ || !(current_->flags & kMLPOwnInput)) ProcessInput(frameTime_);
    if (stacking && current_ != beforeInput) {
      // An opaque MLP set during input empties the stack, even of entries flagged kMLPKeepOnStack;
      // one set during Update, below, spares those.
      if (current_ && current_->opacity >= 1.0f)
        while (!stack_.empty()) RemoveStacked(0);
      repeat = true;
    }

    if (!noMLP && current_) {
      // Update may replace current_, so the old pointer is kept for the comparison after it.
      MLP* updated = current_;
      if (stacking)
        for (size_t i = 0; i < stack_.size(); ++i)
          if (stack_[i] && (stack_[i]->flags & kMLPUpdateWhenStacked)) stack_[i]->Update();
      updated->Update();
      if (stacking && current_ != updated) {
        if (current_ && current_->opacity >= 1.0f) {
          // The index moves on only past a kept entry, since a removal shifts the next one into
          // place i.
          for (size_t i = 0; i < stack_.size();) {
            if (stack_[i] && (stack_[i]->flags & kMLPKeepOnStack)) ++i;
            else RemoveStacked(i);
          }
        }
        repeat = true;
      }
    }

    if (console_) console_->Update(frameTime_);
    if (sound_) sound_->Update(frameTime_);
  }
}

// Needs a current MLP. Stacked MLPs are drawn, bottom first, only when the current one is
// translucent; under an opaque one the entries not flagged to stay are removed.
void qzEngine::RenderStack() {
  if (current_->opacity < 1.0f) {
    // The topmost opaque stacked MLP hides everything below it.
    size_t top = 0;
    // Without an opaque entry top stays 0 and nothing is removed.
    for (size_t i = stack_.size(); i-- > 0;)
      if (stack_[i] && stack_[i]->opacity >= 1.0f) {
        top = i;
        break;
      }
    // For A (kept), B and opaque C, top is 2: A stays, B goes and top drops to 1, where C now
    // lies. A is still drawn below C.
    for (size_t i = 0; i < top;) {
      if (stack_[i] && (stack_[i]->flags & kMLPKeepOnStack)) {
        ++i;
      } else {
        RemoveStacked(i);
        // The opaque entry has moved down by one with the removal.
        --top;
      }
    }
    for (size_t i = 0; i < stack_.size(); ++i)
      if (stack_[i]) stack_[i]->Render();
  } else {
    for (size_t i = 0; i < stack_.size();) {
      if (stack_[i] && (stack_[i]->flags & kMLPKeepOnStack)) ++i;
      else RemoveStacked(i);
    }
  }
  current_->Render();
}

void qzEngine::RenderPhase(bool noMLP) {
  if (video_) video_->BeginScene();
  if (sound_) sound_->PreRender();
  if (noMLP || !current_) {
    if (video_) video_->Clear(qzClearTarget | qzClearDepth | qzClearStencil, qzColour{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
  } else if (!(engineFlags & kEngineStackProcessing)) {
    current_->Render();
  } else {
    RenderStack();
  }
  if (console_) console_->Render();

  fpsAccumulator_ += rawFrameTime_;
  ++fpsFrames_;
  // The excess is carried over: 51 frames in 1.02 seconds show 50 and leave 0.02 for the next
  // count. These seconds include the time scale.
  if (fpsAccumulator_ >= 1.0f) {
    fpsValue_ = static_cast<float>(fpsFrames_) / fpsAccumulator_;
    fpsFrames_ = 0;
    fpsAccumulator_ -= 1.0f;
  }
  DrawStatistics();

  if (video_) {
    video_->EndScene();
    video_->Present();
  }
  if (sound_) sound_->PostRender();
  ++frameCounter_;
  // The shared random sequence advances once per frame, drawn or not.
  qzRand();
}

void qzEngine::DrawStatistics() {
  if (!(engineFlags & kEngineStatistics) || !video_ || !spriteBatcher_) return;
  const qzVideoStatistics& s = video_->Statistics();
  // Skipped shader-variable sets are the uploads whose bytes equalled the
  // shadow; an upload stopped because the variable's version had not changed
  // counts nothing anywhere, so there is no second count to add.
  const int32_t values[] = {s.Primitives,      s.Vertices,      s.DrawCalls,
                            s.ConstantUploads, s.ConstantSkips, s.TextureSwitches};
  // Bit 2 is the frame rate; bits 3 to 8 pick values[0] to values[5]. Each has its own row, from y
  // 20 to y 140, so a switched-off figure leaves a gap.
  for (int bit = 2; bit <= 8; ++bit) {
    if (!(engineFlags & (1u << bit))) continue;
    qzWideString text;
    if (bit == 2) qzWideFormat(text, u"%.4f", fpsValue_);
    else qzWideFormat(text, u"%d", values[bit - 3]);
    const float y = 20.0f * static_cast<float>(bit - 1);
    spriteBatcher_->DrawTextAligned(text, defaultFont_, qzVector2{-180.0f, y}, 33, qzColour{1.0f, 1.0f, 1.0f, 1.0f},
                                    spriteBatcher_->AlphaShader(), true);
  }
}

// Runs until the console reports no more commands, so one queued by a running command is still
// taken this frame.
void qzEngine::RunQueuedCommands() {
  while (console_ && console_->HasCommands()) {
    const qzWideString line = console_->TakeCommand();
    const size_t blank = line.find(u' ');
    const qzWideString name = line.substr(0, blank);
    // Only the first blank splits the line: "a b c" gives the name "a" and the arguments "b c".
    const qzWideString arguments = blank == qzWideString::npos ? qzWideString() : line.substr(blank + 1);
    Dispatch(name, arguments);
  }
}

// The engine, then the console, are asked only when no MLP knew the command. console_ must be set;
// the caller tests it before each line.
void qzEngine::Dispatch(const qzWideString& name, const qzWideString& arguments) {
  bool known = false;
  // Every stacked MLP that knows the command runs it, bottom first.
  for (size_t i = 0; i < stack_.size(); ++i)
    if (stack_[i] && stack_[i]->TryCommand(name, arguments)) known = true;
  if (current_ && current_->TryCommand(name, arguments)) known = true;
  if (known) return;
  if (TryCommand(name, arguments)) return;
  if (console_->TryCommand(name, arguments)) return;
  console_->Output().Print(u"Command not recognized");
}
