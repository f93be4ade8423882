// The visibility's test-mode console commands: the settings the next grid
// build or compile uses, and the compile itself.
#include <limits>
#include <memory>

#include "engine/core/mlp.h"
#include "engine/log/log_hub.h"
#include "world/environment/visibility.h"
#include "world/session/developer_tools.h"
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

// A setting the compile's cameras are built from: a value must be finite and
// lie strictly between the bounds, or the next compile renders through a
// projection with no depth or no width.
class FloatSettingCommand : public qzConsoleCommand {
 public:
  FloatSettingCommand(const char* name, float& setting, float low, float high, const char* range)
      : qzConsoleCommand(WideFromNarrow(name)), name_(name), setting_(setting), low_(low), high_(high), range_(range) {}
  void Execute(const qzWideString& arguments) override {
    float value = 0.0f;
    if (!ReadFiniteArgument(name_, arguments, value)) return;
    if (!(value > low_ && value < high_)) {
      ConsolePrintf(g_logHub, "%hs %s refused: %hs", name_, arguments, range_);
      return;
    }
    setting_ = value;
  }

 private:
  const char* name_;
  float& setting_;
  float low_, high_;
  const char* range_;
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
  constexpr float kUnbounded = std::numeric_limits<float>::infinity();
  // The compile's cameras see from a near clip of 1.
  commands_.push_back(std::make_unique<FloatSettingCommand>("VIEWDISTANCE", qzVisViewDistance, 1.0f, kUnbounded,
                                                            "beyond the near clip of 1"));
  commands_.push_back(std::make_unique<FloatSettingCommand>("FIELDOFVIEW", qzVisFieldOfView, 0.0f, 180.0f,
                                                            "between 0 and 180 degrees"));
  commands_.push_back(
      std::make_unique<FloatSettingCommand>("OFFSETSCALE", qzVisOffsetScale, -kUnbounded, kUnbounded, "finite"));
  commands_.push_back(std::make_unique<CompileCommand>(*this));
  for (const auto& command : commands_) g_gameSession->AddCommand(command.get());
}
