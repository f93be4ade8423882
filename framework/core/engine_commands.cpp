/*
 * Defines the engine's console commands and registers them with the engine. A command carries the
 * upper-case name it is called by and does its work in Execute, which gets the arguments as text.
 * All but SLEEPTIME hold a reference to their engine and are owned by the vector given to
 * AddEngineCommands, while the engine is handed plain pointers, so that vector must keep them for
 * as long as they are registered. SLEEPTIME is one shared object that finds its engine through its
 * owner.
 */
#include "framework/core/engine_commands.h"

#include <cmath>

#include "engine/log/log_hub.h"
#include "framework/core/engine.h"
#include "render/video/video.h"

namespace {

// The base of the engine's commands: each acts on the engine it was made for.
class qzEngineCommand : public qzConsoleCommand {
 public:
  qzEngineCommand(const qzWideString& name, qzEngine& engine) : qzConsoleCommand(name), engine_(engine) {}

 protected:
  // Must outlive the command, which holds when the engine itself owns the commands, as Init
  // arranges.
  qzEngine& engine_;
};

class qzExitCommand : public qzEngineCommand {
 public:
  explicit qzExitCommand(qzEngine& engine) : qzEngineCommand(u"EXIT", engine) {}
  // Only the running flag is cleared; the engine and its devices are not torn down here.
  void Execute(const qzWideString&) override { engine_.SetRunning(false); }
};

// Switches one statistics display.
class qzStatisticsCommand : public qzEngineCommand {
 public:
  qzStatisticsCommand(const qzWideString& name, qzEngine& engine, uint32_t bit)
      : qzEngineCommand(name, engine), bit_(bit) {}
  void Execute(const qzWideString& arguments) override {
    if (ParseSwitchArgument(arguments, (engine_.engineFlags & bit_) != 0)) engine_.engineFlags |= bit_;
    else engine_.engineFlags &= ~bit_;
  }

 private:
  uint32_t bit_;
};

qzWideString SkipBlanks(const qzWideString& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  // When the text is all spaces, i equals its size, for which substr gives an empty string. Tabs
  // are not skipped.
  return text.substr(i);
}

class qzWarningLevelCommand : public qzEngineCommand {
 public:
  explicit qzWarningLevelCommand(qzEngine& engine) : qzEngineCommand(u"SETWARNINGLEVEL", engine) {}
  void Execute(const qzWideString& arguments) override {
    const qzWideString text = SkipBlanks(arguments);
    // Just the first character counts: 2 gives level 2, 12 gives level 1, and an empty text or a 7
    // gives 3.
    const int level = !text.empty() && text[0] >= u'0' && text[0] <= u'3' ? text[0] - u'0' : 3;
    g_logHub->SetLevel(level);
  }
};

// Scales below 0.01 are taken as 0.01. Above 100, or endless, the state's
// time leapt by seconds to 1e30 a frame and stayed there, and the frame
// counter's second never ended: such a scale is refused and the scale stays.
class qzTimeScaleCommand : public qzEngineCommand {
 public:
  static constexpr float kLowest = 0.01f, kHighest = 100.0f;
  explicit qzTimeScaleCommand(qzEngine& engine) : qzEngineCommand(u"T", engine) {}
  void Execute(const qzWideString& arguments) override {
    const qzWideString text = SkipBlanks(arguments);
    const float scale = qzWideToFloat(text);
    // NaN needs its own test because it fails every ordering comparison: it would get past the
    // upper bound and then be set as 0.01 below. Infinity is caught by the bound.
    if (std::isnan(scale) || scale > kHighest) {
      ConsolePrintf(g_logHub, "T: %s is not a time scale up to %.0f; the scale stays %.2f", text, kHighest,
                    engine_.TimeScale());
      return;
    }
    // Zero and negative scales also land on 0.01, so the time scale set here stays positive.
    engine_.SetTimeScale(scale >= kLowest ? scale : kLowest);
  }
};

class qzPrintStackCommand : public qzEngineCommand {
 public:
  explicit qzPrintStackCommand(qzEngine& engine) : qzEngineCommand(u"PRINTMLPSTACK", engine) {}
  void Execute(const qzWideString&) override {
    const std::vector<MLP*>& stack = engine_.MLPStack();
    // The current MLP is kept off the stack, so it is added as the last entry: with two stacked,
    // three are reported, numbered 0 to 2.
    ConsolePrintf(g_logHub, "MLPStack has %d entries", static_cast<int>(stack.size() + 1));
    for (size_t i = 0; i <= stack.size(); ++i) {
      const MLP* mlp = i < stack.size() ? stack[i] : engine_.CurrentMLP();
      if (mlp) ConsolePrintf(g_logHub, "%d. %s", static_cast<int>(i), mlp->Name());
      else ConsolePrintf(g_logHub, "%d. null", static_cast<int>(i));
    }
  }
};

class qzWireframeCommand : public qzEngineCommand {
 public:
  explicit qzWireframeCommand(qzEngine& engine) : qzEngineCommand(u"WIREFRAME", engine) {}
  void Execute(const qzWideString& arguments) override {
    if (qzVideo* video = engine_.Video()) video->SetWireframe(ParseSwitchArgument(arguments, video->IsWireframe()));
  }
};

class qzMemReportCommand : public qzEngineCommand {
 public:
  explicit qzMemReportCommand(qzEngine& engine) : qzEngineCommand(u"MEMREPORT", engine) {}
  void Execute(const qzWideString&) override {}
};

// A static object: it reaches the engine through the map that owns it.
class qzSleepTimeCommand : public qzConsoleCommand {
 public:
  qzSleepTimeCommand() : qzConsoleCommand(u"SLEEPTIME") {}
  void Execute(const qzWideString& arguments) override {
    // Without an owner, or with one that is not an engine, the cast gives null and the command
    // does nothing.
    if (auto* engine = dynamic_cast<qzEngine*>(Owner())) engine->SetSleepTime(qzWideToFloat(arguments));
  }
};

}  // namespace

qzConsoleCommand& SleepTimeCommand() {
  // Never destroyed, so no exit-time order can leave an engine's map with a
  // dead entry.
  static qzSleepTimeCommand* command = new qzSleepTimeCommand;
  return *command;
}

void AddEngineCommands(qzEngine& engine, std::vector<std::unique_ptr<qzConsoleCommand>>& owned) {
  owned.clear();
  owned.push_back(std::make_unique<qzExitCommand>(engine));
  const struct {
    const char16_t* name;
    uint32_t bit;
  } kStatistics[] = {
      {u"FPS", kEngineShowFps},
      {u"POLY", kEngineShowPolygons},
      {u"VERTEX", kEngineShowVertices},
      {u"RENDERCALL", kEngineShowDrawCalls},
      {u"SHADERVAR", kEngineShowShaderVariables},
      {u"SHADERVARIGNORE", kEngineShowShaderVariableSkips},
      {u"TEXSWITCH", kEngineShowTextureSwitches},
  };
  for (const auto& s : kStatistics) owned.push_back(std::make_unique<qzStatisticsCommand>(s.name, engine, s.bit));
  owned.push_back(std::make_unique<qzWarningLevelCommand>(engine));
  owned.push_back(std::make_unique<qzTimeScaleCommand>(engine));
  owned.push_back(std::make_unique<qzPrintStackCommand>(engine));
  owned.push_back(std::make_unique<qzWireframeCommand>(engine));
  owned.push_back(std::make_unique<qzMemReportCommand>(engine));
  for (auto& command : owned) engine.AddCommand(command.get());
  // Kept out of owned, whose destruction would delete the shared static object.
  engine.AddCommand(&SleepTimeCommand());
}
