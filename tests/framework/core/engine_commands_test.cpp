/*
 * Gives command lines to the engine and checks, after a frame, which command objects ran and what
 * changed. A line is offered to the stacked state objects and the current one first, then to the
 * engine's own map, then to the console's; one that nobody knows leaves a message on the console.
 * Command alone has no effect to check yet, so a Frame stands between it and the expectations.
 * NamedCommand writes to the same log as the LoggingMLP objects, which shows who ran and in what
 * order.
 */
#include <gtest/gtest.h>

#include "engine/log/log_hub.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Records each run as tag(arguments), so that commands sharing one name can be told apart. It
// keeps a reference to the log, which must outlive it.
class NamedCommand : public qzConsoleCommand {
 public:
  NamedCommand(const char16_t* name, std::string tag, std::vector<std::string>& log)
      : qzConsoleCommand(name), tag_(std::move(tag)), log_(log) {}
  void Execute(const qzWideString& arguments) override { log_.push_back(tag_ + "(" + qzWideToUtf8(arguments) + ")"); }

 private:
  std::string tag_;
  std::vector<std::string>& log_;
};

TEST_F(EngineTest, CommandReachesEveryStackedMLPThatKnowsItAndTheCurrent) {
  LoggingMLP a("a", log), b("b", log), current("current", log);
  NamedCommand inA(u"SHOW", "a", log), inB(u"SHOW", "b", log), inCurrent(u"SHOW", "current", log);
  a.AddCommand(&inA);
  b.AddCommand(&inB);
  current.AddCommand(&inCurrent);
  engine.SetMLP(&a, false);
  engine.PushMLP(&b, false);
  engine.PushMLP(&current, false);
  // A same-named engine command must not run once a state object knew it.
  NamedCommand inEngine(u"SHOW", "engine", log);
  engine.AddCommand(&inEngine);
  Command(u"SHOW ME  NOW");
  Frame();
  std::vector<std::string> ran;
  // Only NamedCommand entries hold a bracket; the state objects' own entries, such as "a update",
  // are dropped.
  for (const std::string& line : log)
    if (line.find('(') != std::string::npos) ran.push_back(line);
  EXPECT_EQ(ran, (std::vector<std::string>{"a(ME  NOW)", "b(ME  NOW)", "current(ME  NOW)"}));
  // inEngine is a local and dies before the fixture's engine, which must not be left pointing to
  // it.
  engine.RemoveCommand(&inEngine);
}

TEST_F(EngineTest, UnknownCommandFallsThroughEngineAndConsoleMaps) {
  LoggingMLP game("game", log);
  engine.SetMLP(&game, false);
  NamedCommand inConsole(u"CLEAR", "console", log);
  engine.Console()->AddCommand(&inConsole);
  LogCapture capture(0);
  Command(u"CLEAR");
  Command(u"NOSUCH 1");
  Command(u"CLEAR ");  // a blank with nothing after it is no argument
  Frame();
  EXPECT_EQ(log.back(), "console()");
  EXPECT_EQ(std::count(log.begin(), log.end(), "console()"), 2);
  EXPECT_EQ(ConsoleLines().front(), u"Command not recognized");
  EXPECT_EQ(std::count(capture.lines.begin(), capture.lines.end(), "Command not recognized"), 0)
      << "shown on the console only";
  engine.Console()->RemoveCommand(&inConsole);
}

TEST_F(EngineTest, StatisticsSwitchesFollowTheSwitchRule) {
  LoggingMLP game("game", log);
  engine.SetMLP(&game, false);
  // The steps build on each other: a bare FPS flips the flag, on in the first step and off in the
  // last, a repeated 1 leaves it on, 0 turns it off, and X turns it on again.
  const struct {
    const char16_t* line;
    bool on;
  } steps[] = {{u"FPS", true},      {u"FPS 1", true}, {u"FPS 1", true},
               {u"FPS   0", false}, {u"FPS X", true}, {u"FPS", false}};
  for (const auto& step : steps) {
    Command(step.line);
    Frame();
    EXPECT_EQ((engine.engineFlags & kEngineShowFps) != 0, step.on) << qzWideToUtf8(step.line);
  }
  const struct {
    const char16_t* name;
    uint32_t bit;
  } switches[] = {{u"POLY", kEngineShowPolygons},
                  {u"VERTEX", kEngineShowVertices},
                  {u"RENDERCALL", kEngineShowDrawCalls},
                  {u"SHADERVAR", kEngineShowShaderVariables},
                  {u"SHADERVARIGNORE", kEngineShowShaderVariableSkips},
                  {u"TEXSWITCH", kEngineShowTextureSwitches}};
  for (const auto& s : switches) {
    // The 1 makes the result independent of the flag's earlier state, which a bare name would
    // flip.
    Command((qzWideString(s.name) + u" 1").c_str());
    Frame();
    EXPECT_NE(engine.engineFlags & s.bit, 0u) << qzWideToUtf8(s.name);
  }
  EXPECT_TRUE(engine.IsRunning());
}

TEST_F(EngineTest, WarningLevelTimeScaleSleepTimeWireframeAndExit) {
  LoggingMLP game("game", log);
  engine.SetMLP(&game, false);
  // No argument gives 3, and so does 7, which is above the highest level here. Leading blanks are
  // skipped, and 2X counts as 2.
  const struct {
    const char16_t* argument;
    int level;
  } levels[] = {{u"", 3}, {u"7", 3}, {u"  1", 1}, {u"0", 0}, {u"2X", 2}};
  for (const auto& l : levels) {
    Command((u"SETWARNINGLEVEL " + qzWideString(l.argument)).c_str());
    Frame();
    EXPECT_EQ(g_logHub->Level(), l.level) << qzWideToUtf8(l.argument);
  }
  // The hub is a global that outlives this test, and the last row left it at level 2.
  g_logHub->SetLevel(0);

  // Below 0.01 is 0.01. A scale that is no number or above 100 is refused
  // with a line and the scale stays: "T 1e30" made the state's time leap to
  // 1e30 s, and the frame counter's second never ended, even after "T 1".
  const struct {
    const char16_t* line;
    // The scale after the row has run. The rows build on each other, so a refused one repeats the
    // 2.0 set by "T   2".
    float scale;
    bool refused;
  } scales[] = {{u"T 0", 0.01f, false},    {u"T 0.5", 0.5f, false}, {u"T ABC", 0.01f, false}, {u"T   2", 2.0f, false},
                {u"T 1e30", 2.0f, true},   {u"T INF", 2.0f, true},  {u"T NAN", 2.0f, true},   {u"T 100.5", 2.0f, true},
                {u"T 100", 100.0f, false}, {u"T -3", 0.01f, false}, {u"T -INF", 0.01f, false}};
  for (const auto& s : scales) {
    LogCapture capture;
    Command(s.line);
    Frame();
    // NaN compares false with everything, so a test for "greater than 100" alone would let "T NAN"
    // through.
    EXPECT_FLOAT_EQ(engine.TimeScale(), s.scale) << qzWideToUtf8(s.line);
    EXPECT_EQ(capture.Count("is not a time scale up to 100"), s.refused ? 1 : 0) << capture.All();
  }

  Command(u"SLEEPTIME 0.001");
  Frame();
  EXPECT_FLOAT_EQ(engine.SleepTime(), 0.001f);
  // Unlike the time scale, a negative sleep time is kept as it is: it means no sleep at all, while
  // 0 still makes a sleep call.
  Command(u"SLEEPTIME -1");
  Frame();
  EXPECT_LT(engine.SleepTime(), 0.0f);

  Command(u"WIREFRAME");
  Frame();
  EXPECT_TRUE(video->IsWireframe());
  Command(u"WIREFRAME 0");
  Command(u"MEMREPORT");
  Frame();
  EXPECT_FALSE(video->IsWireframe());

  Command(u"EXIT");
  Frame();
  EXPECT_FALSE(engine.IsRunning());
}

TEST_F(EngineTest, PrintMLPStackListsBottomFirstThenTheCurrent) {
  LogCapture capture(0);
  Command(u"PRINTMLPSTACK");
  Frame();
  // The count includes the current state object, so an empty stack with no current one still lists
  // one null entry.
  EXPECT_EQ(capture.lines, (std::vector<std::string>{"MLPStack has 1 entries", "0. null"}));

  LoggingMLP game("game", log), menu("menu", log);
  engine.PushMLP(&game, false);
  engine.PushMLP(&menu, false);
  capture.lines.clear();
  Command(u"PRINTMLPSTACK");
  Frame();
  EXPECT_EQ(capture.lines, (std::vector<std::string>{"MLPStack has 3 entries", "0. null", "1. game", "2. menu"}));
}

TEST_F(EngineTest, EngineCommandsAreInItsMap) {
  std::vector<std::string> names;
  for (const auto& entry : engine.Commands()) names.push_back(qzWideToUtf8(entry.first));
  // The match is exact, so a new engine command needs its name added here, in alphabetical place.
  EXPECT_EQ(names, (std::vector<std::string>{"EXIT", "FPS", "MEMREPORT", "POLY", "PRINTMLPSTACK", "RENDERCALL",
                                             "SETWARNINGLEVEL", "SHADERVAR", "SHADERVARIGNORE", "SLEEPTIME", "T",
                                             "TEXSWITCH", "VERTEX", "WIREFRAME"}));
  for (const auto& entry : engine.Commands()) EXPECT_EQ(entry.second->Owner(), &engine);
}

}  // namespace
