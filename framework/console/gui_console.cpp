/*
 * Runs the console's opening and closing, its line editing and its drawing. Enter and Leave switch
 * open_ and the text target; Update then moves slide_ toward open or closed, and Render goes by
 * slide_, so the panel stays visible while it slides away. HandleInput turns a typed line into a
 * log echo, a history entry and a queued command, which TakeCommand hands out in order. The log
 * lines in output_ are shared with other threads, so Update and Render touch them under the hub's
 * lock.
 */
#include "framework/console/gui_console.h"

#include <algorithm>
#include <cmath>

#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"

namespace {

// The line without leading and trailing blanks and NULs.
qzWideString TrimmedLine(const qzWideString& line) {
  size_t first = 0, last = line.size();
  while (first < last && (line[first] == u' ' || line[first] == 0)) ++first;
  while (last > first && (line[last - 1] == u' ' || line[last - 1] == 0)) --last;
  // A line of nothing but blanks ends with first equal to last and gives an empty string.
  return line.substr(first, last - first);
}

}  // namespace

qzGUIConsole::qzGUIConsole() { SetName(u"qzGUIConsole"); }

qzGUIConsole::~qzGUIConsole() {
  // The hub knows this member by its address, so it must let go before the member is destroyed.
  g_logHub->RemoveOutput(&output_);
  delete background_;
}

void qzGUIConsole::PlayToggleSound() {
  if (qzSoundSystem* sound = g_engine->Sound()) sound->PlaySound(u"Console.WAV", g_engine->ConsoleVolume().GetVolume());
}

void qzGUIConsole::Enter() {
  if (!background_ && g_engine->Video()) background_ = g_engine->Video()->LoadTexture(u"Console.QZT");
  open_ = true;
  PlayToggleSound();
  if (qzInput* input = g_engine->Input()) input->PushTextTarget(&inputLine_);
}

void qzGUIConsole::Leave() {
  open_ = false;
  PlayToggleSound();
  if (qzInput* input = g_engine->Input()) input->RemoveTextTarget(&inputLine_);
}

void qzGUIConsole::Update(float frameTime) {
  runningTime_ += frameTime;
  // Positive for half of each period of about 0.63 seconds, so the cursor shows and hides for
  // about 0.31 seconds in turn.
  blink_ = std::sin(10.0f * runningTime_);
  // slide_ moves by the frame's seconds, so a full opening or closing takes one second.
  slide_ = open_ ? std::min(slide_ + frameTime, 1.0f) : std::max(slide_ - frameTime, 0.0f);
  // Trimmed in steps, not on every line, so a burst of lines costs one cut.
  qzLockGuard hold(g_logHub->Lock());
  // The cut comes at 160 lines and goes back to 128; the history likewise goes from 10 to 8. New
  // entries are at the front, so resize drops the oldest.
  if (output_.lines.size() * 4 >= static_cast<size_t>(kLineLimit) * 5) output_.lines.resize(kLineLimit);
  if (history_.size() * 4 >= static_cast<size_t>(kHistoryLimit) * 5) history_.resize(kHistoryLimit);
}

void qzGUIConsole::SetInput(const qzWideString& text) {
  inputLine_.text = text;
  inputLine_.count = static_cast<int32_t>(text.size());
  cursor_ = inputLine_.count;
}

void qzGUIConsole::HandleInput() {
  qzInput* input = g_engine->Input();
  if (!input) return;
  const int32_t historySize = static_cast<int32_t>(history_.size());
  if (input->PressedOrRepeat(kKeyUp, kMenuRepeatDelay, kMenuRepeatRate)) {
    // With three entries, repeated presses go from -1 to 0, 1, 2 and stay there. An empty history
    // gives -1, so nothing is recalled.
    historyIndex_ = std::min(std::min(kHistoryLimit, historySize) - 1, historyIndex_ + 1);
    if (historyIndex_ != -1) SetInput(history_[historyIndex_]);
  }
  if (input->PressedOrRepeat(kKeyDown, kMenuRepeatDelay, kMenuRepeatRate)) {
    historyIndex_ = std::max(historyIndex_ - 1, 0);
    if (!history_.empty()) SetInput(history_[std::min(historyIndex_, historySize - 1)]);
  }
  qzFont* font = g_engine->DefaultFont();
  qzVideo* video = g_engine->Video();
  if (font && video) {
    const float room = static_cast<float>(video->BackBufferWidth() - 30);
    while (!inputLine_.text.empty() && font->Measure(inputLine_.text) > room) inputLine_.text.pop_back();
    inputLine_.count = std::min<int32_t>(inputLine_.count, static_cast<int32_t>(inputLine_.text.size()));
  }
  if (input->PressedOrRepeat(kKeyReturn, kMenuRepeatDelay, kMenuRepeatRate) ||
      input->PressedOrRepeat(kKeyNumpadEnter, kMenuRepeatDelay, kMenuRepeatRate)) {
    qzWideString command = TrimmedLine(inputLine_.text);
    qzWideUpper(command);
    const qzWideString typed = inputLine_.text;
    g_logHub->Print(0, typed);
    history_.insert(history_.begin(), typed);
    historyIndex_ = -1;
    SetInput(qzWideString());
    queue_.push_back(command);
  }
}

void qzGUIConsole::Render() {
  if (slide_ <= 0.0f) return;
  qzVideo* video = g_engine->Video();
  qzSpriteBatcher* batcher = g_engine->SpriteBatcher();
  qzFont* font = g_engine->DefaultFont();
  if (!video || !batcher) return;
  // Lines arrive from the sound threads too, under the hub's lock, and from
  // drawing itself (a new glyph page logs its texture): the lines are drawn
  // from a copy taken under the lock, never from the list they may join.
  std::vector<qzWideString> lines;
  {
    qzLockGuard hold(g_logHub->Lock());
    lines = output_.lines;
  }
  const qzColour colour{1.0f, 1.0f, 1.0f, 0.3f + 0.7f * slide_};
  const float width = static_cast<float>(video->BackBufferWidth());
  const float height = static_cast<float>(video->BackBufferHeight());
  // At a slide_ of 0.25 and a height of 600 the shift is 450, so the panel's bottom edge is at
  // 150. The cast keeps it on whole pixels.
  const float shift = static_cast<float>(static_cast<int32_t>(height * (1.0f - slide_)));
  const qzRect panel{0.0f, -shift, width, height - shift};
  qzShaderInstance* shader = batcher->AlphaShader();
  if (background_) {
    batcher->DrawSpriteStretched(background_, background_->GetFullRect(), panel, colour, shader);
  }
  if (!font) return;
  const float lineHeight = font->Height();
  const float inputY = static_cast<float>(static_cast<int32_t>(panel.bottom - 2.0f * lineHeight));
  qzWideString prompt;
  qzFormat(prompt, "> %s", inputLine_.text);
  batcher->DrawTextAligned(prompt, font, qzVector2{10.0f, inputY}, qzAnchorTopLeft, colour, shader, true);
  if (blink_ > 0.0f)
    batcher->DrawTextAligned(u"_", font, qzVector2{font->Measure(prompt) + 10.0f, inputY}, qzAnchorTopLeft, colour,
                             shader, true);

  const float room = width - 20.0f;
  const float step = lineHeight + 2.0f;
  float y = inputY - 2.0f * lineHeight;
  std::vector<qzRange> pieces;
  for (const qzWideString& line : lines) {
    pieces.clear();
    const int32_t length = static_cast<int32_t>(line.size());
    int32_t start = 0;
    // The body runs once even for an empty line, which therefore takes one blank row.
    do {
      int32_t end = font->FitIndex(line, room, qzRange{start, length - start});
      // A character wider than the screen still takes a row of its own.
      if (end <= start) end = start + 1;
      end = std::min(end, length);
      pieces.push_back(qzRange{start, end - start});
      start = end;
    } while (start < length);
    // Lines are stacked upwards, but the rows of one line run downwards: with y at 520 and a step
    // of 22, a line of two rows is drawn at 476 and 498.
    y -= static_cast<float>(pieces.size()) * step;
    for (size_t i = 0; i < pieces.size(); ++i) {
      batcher->DrawTextRangeAligned(line, pieces[i], font, qzVector2{10.0f, y + static_cast<float>(i) * step},
                                    qzAnchorTopLeft, colour, shader, true);
    }
    if (y < 0.0f) break;
  }
}

qzWideString qzGUIConsole::TakeCommand() {
  // Return on a blank line queues an empty command, so an empty result does not prove that the
  // queue was empty; HasCommands tells the two apart.
  if (queue_.empty()) return qzWideString();
  qzWideString line = queue_.front();
  queue_.pop_front();
  return line;
}
