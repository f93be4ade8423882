// qzEngine, the one engine object: it owns the video, sound, input and window
// objects, the console and the default font, keeps the stack of state objects
// (MLP), measures and smooths the frame time and runs one frame at a time.
// The main loop and the mission editor drive it through Frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/mlp.h"
#include "engine/core/timer.h"
#include "engine/core/type_record.h"
#include "engine/files/language.h"
#include "engine/sound/volume_group.h"

class qzFileConsole;
class qzFont;
class qzGUIConsole;
class qzInput;
class qzSoundSystem;
class qzSpriteBatcher;
class qzVideo;
class qzWindow;
class qzWindowMessageHandler;

// Statistics shown on screen, switched by console commands.
enum : uint32_t {
  kEngineRunning = 1u << 0,
  kEngineStackProcessing = 1u << 1,
  kEngineShowFps = 1u << 2,
  kEngineShowPolygons = 1u << 3,
  kEngineShowVertices = 1u << 4,
  kEngineShowDrawCalls = 1u << 5,
  kEngineShowShaderVariables = 1u << 6,
  kEngineShowShaderVariableSkips = 1u << 7,
  kEngineShowTextureSwitches = 1u << 8,
  kEngineStatistics = 0x1FCu,
};

class qzEngine : public MLP {
 public:
  // The clock is the frame timer's; tests give their own.
  explicit qzEngine(qzClockSource& clock = qzSystemClock());
  ~qzEngine() override;

  void Setup(int logLevel);
  void Init(qzVideo* video, qzSoundSystem* sound, qzInput* input, const qzWideString& languageName);
  void StartLoop();
  void Frame();
  // Runs the input step with the given frame time in place of the smoothed
  // one; the game session calls it from its fixed step.
  void ProcessInput(float frameTime);
  void Shutdown();

  void SetMLP(MLP* mlp, bool enter);
  void PushMLP(MLP* mlp, bool enter);
  void OverlayMLP(MLP* mlp, bool fadeIn);

  void SelectLanguage(int index);
  bool SetLanguage(const qzWideString& name);
  void RestoreWorkingDirectory();

  float FrameTime() const { return frameTime_; }
  float RawFrameTime() const { return rawFrameTime_; }
  int32_t FrameCounter() const { return frameCounter_; }
  bool IsRunning() const { return (engineFlags & kEngineRunning) != 0; }
  void SetRunning(bool running);
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale; }
  float SleepTime() const { return sleepTime_; }
  void SetSleepTime(float seconds) { sleepTime_ = seconds; }
  // How many of the newest frame times are averaged, 1 to 10.
  int32_t SmoothingCount() const { return smoothingCount_; }
  void SetSmoothingCount(int32_t count) { smoothingCount_ = count; }
  void ResetFrameTimer() { timer_.Reset(); }
  // The frame timer's clock, for work that shares a frame's time out.
  qzClockSource& Clock() const { return clock_; }
  float FpsValue() const { return fpsValue_; }

  MLP* CurrentMLP() const { return current_; }
  MLP* LastMLP() const { return last_; }
  const std::vector<MLP*>& MLPStack() const { return stack_; }

  qzVideo* Video() const { return video_; }
  qzSpriteBatcher* SpriteBatcher() const { return spriteBatcher_; }
  qzInput* Input() const { return input_; }
  qzSoundSystem* Sound() const { return sound_; }
  qzWindow* Window() const { return window_; }
  void SetWindow(qzWindow* window) { window_ = window; }
  qzGUIConsole* Console() const { return console_; }
  qzFont* DefaultFont() const { return defaultFont_; }
  void SetDefaultFont(qzFont* font) { defaultFont_ = font; }
  // The menus' sounds (the effects volume) and the console's, set apart so
  // the game display can mute the one and leave the other.
  qzVolumeGroup& EffectsVolume() { return effectsVolume_; }
  qzVolumeGroup& ConsoleVolume() { return consoleVolume_; }
  qzLanguage& Language() { return language_; }
  const std::vector<qzWideString>& LanguageFiles() const { return languageFiles_; }
  const qzWideString& WorkingDirectory() const { return workingDirectory_; }

  uint32_t engineFlags = 0;

 private:
  // The frame step's phases.
  void UpdatePhase(bool& noMLP);
  void RenderPhase(bool noMLP);
  void RenderStack();
  void DrawStatistics();
  void RunQueuedCommands();
  void Dispatch(const qzWideString& name, const qzWideString& arguments);
  // Calls Removed on the stacked MLP at index (when not null) and takes it off.
  void RemoveStacked(size_t index);
  void TakeScreenshot();
  void InstallWindowHandlers();

  std::array<float, 10> ring_{};
  int32_t ringIndex_ = 0;
  int32_t smoothingCount_ = 1;
  float sleepTime_ = -1.0f;
  float fpsAccumulator_ = 0.0f;
  int32_t fpsFrames_ = 0;
  float fpsValue_ = 0.0f;
  std::vector<MLP*> stack_;
  MLP* last_ = nullptr;
  MLP* current_ = nullptr;
  qzVideo* video_ = nullptr;
  qzSpriteBatcher* spriteBatcher_ = nullptr;
  qzInput* input_ = nullptr;
  qzSoundSystem* sound_ = nullptr;
  qzWindow* window_ = nullptr;
  qzGUIConsole* console_ = nullptr;
  qzFileConsole* fileConsole_ = nullptr;
  qzFont* defaultFont_ = nullptr;
  float rawFrameTime_ = 0.0f;
  float frameTime_ = 0.0f;
  int32_t frameCounter_ = 0;
  qzClockSource& clock_;
  qzTimer timer_;
  float timeScale_ = 1.0f;
  qzVolumeGroup effectsVolume_;
  qzVolumeGroup consoleVolume_;
  qzWideString workingDirectory_;
  qzIdNameMap languageTable_;
  qzLanguage language_;
  std::vector<qzWideString> languageFiles_;

  std::vector<std::unique_ptr<qzConsoleCommand>> commands_;
  std::vector<std::unique_ptr<qzWindowMessageHandler>> windowHandlers_;
};

// The program's engine object. Tests may point it at an engine of their own.
extern qzEngine* g_engine;
// Its services; null while no engine runs (a test that starts none).
inline qzVideo* qzEngineVideo() { return g_engine ? g_engine->Video() : nullptr; }
inline qzSpriteBatcher* qzEngineBatcher() { return g_engine ? g_engine->SpriteBatcher() : nullptr; }
inline qzInput* qzEngineInput() { return g_engine ? g_engine->Input() : nullptr; }
inline qzSoundSystem* qzEngineSound() { return g_engine ? g_engine->Sound() : nullptr; }

// A text of the engine's current language table.
qzWideString EngineLanguageText(int32_t key);

// The weighted mean of the newest count entries of a ring of ten frame times
// whose next slot is next: weights 1, 0.5, 0.25 ... from the newest.
float SmoothFrameTime(const std::array<float, 10>& ring, int32_t next, int32_t count);
