// The visibility's test-mode console commands: the settings the next grid
// build or compile uses, and the compile itself.
#include <memory>

#include "engine/core/mlp.h"
#include "engine/log/log_hub.h"
#include "world/environment/visibility.h"
#include "world/session/game_session.h"

namespace {

class SplitCountCommand : public qzConsoleCommand {
 public:
  explicit SplitCountCommand(qzVisibility& visibility) : qzConsoleCommand(u"SPLITCOUNT"), visibility_(visibility) {}
  void Execute(const qzWideString& arguments) override {
    const int32_t split = qzWideToInt(arguments);
    // A world's box that gives no grid with this count would leave the
    // compile without cells; without a world only the count itself counts.
    const qzBox& box = visibility_.worldBox;
    const bool hasWorld = box.halfExtents.x > 0.0f && box.halfExtents.z > 0.0f;
    int32_t nx = 0;
    int32_t nz = 0;
    if (split < 1 || (hasWorld && !qzVisibilityGridSize(split, box, nx, nz))) {
      ConsolePrintf(g_logHub, "SPLITCOUNT %d refused: at least 1, and at most %d cells", split,
                    static_cast<int32_t>(kMaxVisibilityCells));
      return;
    }
    qzVisSplitCount = split;
  }

 private:
  qzVisibility& visibility_;
};

class FloatSettingCommand : public qzConsoleCommand {
 public:
  FloatSettingCommand(const qzWideString& name, float& setting) : qzConsoleCommand(name), setting_(setting) {}
  void Execute(const qzWideString& arguments) override { setting_ = qzWideToFloat(arguments); }

 private:
  float& setting_;
};

class CompileCommand : public qzConsoleCommand {
 public:
  explicit CompileCommand(qzVisibility& visibility) : qzConsoleCommand(u"VISCOMPILE"), visibility_(visibility) {}
  void Execute(const qzWideString&) override {
    visibility_.Compile();
    // The unmerged sets first, kept beside the merged file for comparison.
    visibility_.Write(u"Maps\\WorldUnmerged.QZV", false);
    visibility_.Write(u"Maps\\World.QZV", true);
  }

 private:
  qzVisibility& visibility_;
};

}  // namespace

void qzVisibility::AddCommands() {
  if (!g_gameSession) return;
  commands_.push_back(std::make_unique<SplitCountCommand>(*this));
  commands_.push_back(std::make_unique<FloatSettingCommand>(u"VIEWDISTANCE", qzVisViewDistance));
  commands_.push_back(std::make_unique<FloatSettingCommand>(u"FIELDOFVIEW", qzVisFieldOfView));
  commands_.push_back(std::make_unique<FloatSettingCommand>(u"OFFSETSCALE", qzVisOffsetScale));
  commands_.push_back(std::make_unique<CompileCommand>(*this));
  for (const auto& command : commands_) g_gameSession->AddCommand(command.get());
}
