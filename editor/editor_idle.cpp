// The editor's coupling to the running game that needs no window: the console
// command, the idle turn and the command line's file.
#include "editor/editor_app.h"
#include "editor/editor_state.h"
#include "engine/core/command_line.h"
#include "engine/platform/window.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"

namespace {

struct qzKeptArguments {
  void* instance = nullptr;
  void* previousInstance = nullptr;
  qzWideString commandLine;
  int showCommand = 1;
};

qzKeptArguments& KeptArguments() {
  static qzKeptArguments kept;
  return kept;
}

}  // namespace

void KeepEditorArguments(void* instance, void* previousInstance, const qzWideString& commandLine, int showCommand) {
  KeptArguments() = {instance, previousInstance, commandLine, showCommand};
}

void qzMissionEditorCommand::Execute(const qzWideString&) {
  qzEditorRunning = !qzEditorRunning;
  if (g_editorStarted) return;
  g_editorStarted = true;
  qzWindow* window = g_engine ? g_engine->Window() : nullptr;
  if (window) window->Acquire();
  const qzKeptArguments& kept = KeptArguments();
  AfxWinMain(kept.instance, kept.previousInstance, kept.commandLine, kept.showCommand);
  if (window) window->Release();
}

qzEditorIdle EditorIdleTurn() {
  qzWindow* window = g_engine ? g_engine->Window() : nullptr;
  if (!window) return qzEditorIdle::Alone;
  if (!g_engine->IsRunning()) return qzEditorIdle::GameQuit;
  // The game window learns that it came back in front, and takes its keys,
  // only from its own messages: they are pumped every turn, frame or not.
  window->PumpMessages();
  if (!g_engine->IsRunning()) return qzEditorIdle::GameQuit;
  qzSoundSystem* sound = g_engine->Sound();
  if (window->HasFocus()) {
    if (sound) sound->SetFocusVolume(1.0f);
    g_engine->Frame();
    return qzEditorIdle::Frame;
  }
  if (sound) sound->SetFocusVolume(0.0f);
  g_engine->ResetFrameTimer();
  return qzEditorIdle::Background;
}

int32_t& EditorDialogsOpen() {
  static int32_t open = 0;
  return open;
}

qzWideString CommandLineFile(const qzWideString& commandLine) {
  for (const qzWideString& argument : SplitArguments(commandLine))
    if (!argument.empty() && argument[0] != u'-') return argument;
  return {};
}
