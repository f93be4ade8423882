/*
 * Sets the engine up and takes it down, switches between state objects and picks the language. The
 * calls build on one another: Setup finds the language files and resets the state, Init takes the
 * devices and connects the consoles to the log, StartLoop makes the sprite batcher on Init's
 * video, and Shutdown deletes the font and the batcher before that video. State changes go through
 * current_, last_ and stack_; the running MLP is held in current_ and not on the stack.
 */
#include "framework/core/engine.h"

#include "engine/files/file_system.h"
#include "engine/files/resource_factory.h"
#include "engine/input/input.h"
#include "engine/log/file_console.h"
#include "engine/platform/window.h"
#include "engine/sound/sound_source.h"
#include "engine/sound/sound_system.h"
#include "framework/console/gui_console.h"
#include "framework/core/engine_commands.h"
#include "render/models/mesh.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/video.h"
#include "sys/current_directory.h"

namespace {
qzEngine s_engine;
}  // namespace

qzEngine* g_engine = &s_engine;

qzWideString EngineLanguageText(int32_t key) { return g_engine->Language().GetString(key); }

// languageTable_ is declared ahead of language_ in the class, so it is already built when its
// address is passed here.
qzEngine::qzEngine(qzClockSource& clock) : clock_(clock), timer_(clock), language_(&languageTable_) {
  SetName(u"qzEngine");
  workingDirectory_ = qzWideFromUtf8(sysGetCurrentDirectory());
  // Sticky keys are a Windows accessibility feature; the desktops this runs
  // on have nothing the game's held Shift key could trigger.
}

qzEngine::~qzEngine() {
  // The handlers are unregistered while they are still alive; windowHandlers_ frees them after
  // this body.
  for (auto& handler : windowHandlers_) RemoveWindowHandler(handler.get());
  // The shared SLEEPTIME command must not keep a dead owner.
  if (SleepTimeCommand().Owner() == this) RemoveCommand(&SleepTimeCommand());
  // The program ends with these in place; an engine made by a test leaves
  // the log hub as it found it.
  if (console_) g_logHub->RemoveOutput(&console_->Output());
  DeleteAndNull(console_);
  if (fileConsole_) g_logHub->RemoveOutput(fileConsole_);
  DeleteAndNull(fileConsole_);
}

void qzEngine::Setup(int logLevel) {
  g_logHub->SetLevel(logLevel);

  languageFiles_.clear();
  for (const qzWideString& name : qzFileSystem::FindFiles(u"Misc\\*.QZL")) languageFiles_.push_back(u"Misc\\" + name);
  // The first file found serves until Init names a language; with no files found this changes
  // nothing.
  SelectLanguage(0);

  current_ = nullptr;
  window_ = nullptr;
  defaultFont_ = nullptr;
  frameTime_ = rawFrameTime_ = 0.0f;
  frameCounter_ = 0;
  timeScale_ = 1.0f;
  engineFlags |= kEngineRunning;
  ring_.fill(0.0f);
  ringIndex_ = 0;
  smoothingCount_ = 1;

  qzTextureFactory().AddFolder(u"Textures");
  qzTextureFactory().AddFolder(u"Menu");
  qzShaderFactory().AddFolder(u"Shaders");
  qzSoundFactory().AddFolder(u"Audio");
  RegisterSoundDecoders();
  qzModelFactory().AddFolder(u"Models");

  engineFlags |= kEngineStackProcessing;
  fpsAccumulator_ = 0.0f;
  fpsFrames_ = 0;
  fpsValue_ = 0.0f;
  InstallWindowHandlers();
}

void qzEngine::Init(qzVideo* video, qzSoundSystem* sound, qzInput* input, const qzWideString& languageName) {
  // A name that matches no file leaves Setup's choice in place.
  SetLanguage(languageName);
  video_ = video;
  // Fonts and meshes make their device resources on the engine's video.
  qzSetTextVideo(video);
  qzSetModelVideo(video);
  sound_ = sound;
  input_ = input;
  console_ = new qzGUIConsole;
  g_logHub->AddOutput(&console_->Output());
  fileConsole_ = new qzFileConsole(u"Console.RTF");
  g_logHub->AddOutput(fileConsole_);
  // Clears bits 2 to 8, the on-screen displays; the running and stack bits set by Setup stay.
  engineFlags &= ~static_cast<uint32_t>(kEngineStatistics);
  AddEngineCommands(*this, commands_);
}

void qzEngine::StartLoop() {
  spriteBatcher_ = new qzSpriteBatcher(video_);
  timer_.Reset();
}

void qzEngine::Shutdown() {
  // The hub must drop the console's output before the console that contains it is deleted. The
  // file console stays connected until the destructor.
  if (console_) g_logHub->RemoveOutput(&console_->Output());
  DeleteAndNull(console_);
  DeleteAndNull(defaultFont_);
  DeleteAndNull(spriteBatcher_);
  DeleteAndNull(sound_);
  if (qzTextVideo() == video_) qzSetTextVideo(nullptr);
  if (qzModelVideo() == video_) qzSetModelVideo(nullptr);
  DeleteAndNull(video_);
  DeleteAndNull(window_);
}

void qzEngine::SetRunning(bool running) {
  if (running) engineFlags |= kEngineRunning;
  else engineFlags &= ~static_cast<uint32_t>(kEngineRunning);
}

void qzEngine::SetMLP(MLP* mlp, bool enter) {
  last_ = current_;
  if (current_) current_->Leave();
  if (mlp) {
    mlp->timeInState = 0.0f;
    // current_ still names the old MLP while Leave and Enter run, so CurrentMLP() gives the new
    // one only after both.
    if (enter) mlp->Enter();
  }
  current_ = mlp;
}

void qzEngine::PushMLP(MLP* mlp, bool enter) {
  // With nothing running this stacks a null, so readers of the stack must expect one.
  stack_.push_back(current_);
  if (mlp) mlp->opacity = 0.0f;
  SetMLP(mlp, enter);
}

void qzEngine::OverlayMLP(MLP* mlp, bool fadeIn) {
  stack_.push_back(current_);
  last_ = current_;
  if (current_) current_->Leave();
  if (mlp) {
    mlp->opacity = fadeIn ? 0.0f : 1.0f;
    mlp->timeInState = 0.0f;
    mlp->Enter();
  }
  current_ = mlp;
}

void qzEngine::SelectLanguage(int index) {
  if (index < 0 || static_cast<size_t>(index) >= languageFiles_.size()) return;
  const qzWideString& path = languageFiles_[static_cast<size_t>(index)];
  language_ = qzLanguage::Load(path, &languageTable_);
  LogVerbose(g_logHub, "ENGINE: Language = %s", path);
}

bool qzEngine::SetLanguage(const qzWideString& name) {
  qzWideString wanted = name;
  qzWideUpper(wanted);
  for (size_t i = 0; i < languageFiles_.size(); ++i) {
    // The path is reduced to its bare upper-case name, so a file German.QZL in the Misc folder
    // becomes GERMAN and is found by german in whatever case it is written.
    qzWideString file = languageFiles_[i];
    const size_t slash = file.find_last_of(u"\\/");
    if (slash != qzWideString::npos) file.erase(0, slash + 1);
    const size_t dot = file.rfind(u'.');
    if (dot != qzWideString::npos) file.erase(dot);
    qzWideUpper(file);
    if (file == wanted) {
      SelectLanguage(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

void qzEngine::RestoreWorkingDirectory() { sysSetCurrentDirectory(qzWideToUtf8(workingDirectory_)); }
