// Which developer commands the session registers in and outside test mode,
// and the commands on the simulation: the step rate and its refusals,
// gravity, motion blur without a first frame, the path graphs, the texture
// search, the entity dump and "BOOST".
#include <algorithm>
#include <cmath>

#include "tests/world/session/devtools_fixture.h"
#include "world/city/world_render.h"
#include "world/session/world_scene.h"

namespace {

using SimulationCommandsTest = DevToolsTest;

// Uses the plain session fixture instead of the developer tools one; the session it builds
// registers BOOST and nothing else.
class OutsideTestMode : public SessionTest {};

const std::vector<std::string> kDeveloperNames = {
    "AMBIENTB",       "AMBIENTG",      "AMBIENTR",   "BOOST",     "CAMEDIT",   "CAMFIX",     "CAMLOC",
    "CAMSETATTACHED", "CAMSETVIEWCAR", "DIFFUSEB",   "DIFFUSEG",  "DIFFUSER",  "ENTITYDUMP", "FINDTEXTURE",
    "FLARESAVE",      "FOGB",          "FOGG",       "FOGINT",    "FOGR",      "FOGRANGE",   "LENSFLARE",
    "LIGHTEDIT",      "MISSIONEDITOR", "MOTIONBLUR", "SAVECAM",   "SAVELIGHT", "SETGRAVITY", "SETINT",
    "SETLIGHT",       "SETSTEPSIZE",   "SHOWNODES",  "SPECULARB", "SPECULARG", "SPECULARR",  "TELEPORT",
};

// Keeps the order in which Commands() yields its entries, so comparing with a sorted list also
// checks that they come out by name.
std::vector<std::string> Names(const MLP& mlp) {
  std::vector<std::string> names;
  for (const auto& entry : mlp.Commands()) names.push_back(qzWideToUtf8(entry.first));
  return names;
}

TEST_F(SimulationCommandsTest, InTestModeTheSessionCarriesEveryDeveloperCommand) {
  std::vector<std::string> expected = kDeveloperNames;
  std::sort(expected.begin(), expected.end());
  // Whole lists are compared, so a missing command fails the test just as an extra one does. A new
  // developer command must be added to kDeveloperNames.
  EXPECT_EQ(Names(*session), expected);
  for (const auto& entry : session->Commands()) EXPECT_EQ(entry.second->Owner(), session.get());
}

TEST_F(OutsideTestMode, OnlyBoostIsRegistered) { EXPECT_EQ(Names(*session), std::vector<std::string>{"BOOST"}); }

TEST_F(SimulationCommandsTest, SetStepSizeTakesOneToAThousandStepsAndRefusesTheRest) {
  LogCapture lines;
  // 1 and 1000 are the accepted ends, 0 and 1001 the first whole numbers outside them. 99999999999
  // does not fit in 32 bits, and -2147483648 is the lowest 32-bit integer.
  const struct {
    const char16_t* line;
    float rate;  // after the line, from 75
    bool refused;
  } cases[] = {
      {u"SETSTEPSIZE 60", 60.0f, false},
      {u"SETSTEPSIZE 1000", 1000.0f, false},
      {u"SETSTEPSIZE 1", 1.0f, false},
      {u"SETSTEPSIZE 0", 75.0f, true},
      {u"SETSTEPSIZE -5", 75.0f, true},
      {u"SETSTEPSIZE ABC", 75.0f, true},
      {u"SETSTEPSIZE", 75.0f, true},
      {u"SETSTEPSIZE    ", 75.0f, true},
      {u"SETSTEPSIZE 1001", 75.0f, true},
      {u"SETSTEPSIZE 99999999999", 75.0f, true},
      {u"SETSTEPSIZE -2147483648", 75.0f, true},
      {u"SETSTEPSIZE NAN", 75.0f, true},
  };
  for (const auto& c : cases) {
    // Every case starts from 75 again, so a refused line that still reads 75 has left the rate
    // alone and not inherited it from the case before.
    qzSetSimulationRate(75.0f);
    lines.lines.clear();
    // Run returns true for refused lines too: the command was found and dealt with the line. The
    // refusal shows only as one log line.
    ASSERT_TRUE(Run(c.line));
    EXPECT_EQ(qzSimulationRate(), c.rate) << qzWideToUtf8(c.line);
    EXPECT_EQ(lines.Count("SETSTEPSIZE: "), c.refused ? 1 : 0) << qzWideToUtf8(c.line) << lines.All();
  }
  // A refused rate changes nothing the next frames run on.
  qzSetSimulationRate(75.0f);
  ASSERT_TRUE(Run(u"SETSTEPSIZE 0"));
  // Only with the session as the engine's MLP does the frame run its simulation; 0.04 s is about
  // three steps at 75.
  engine.SetMLP(session.get(), false);
  Frame(0.04);
  EXPECT_EQ(qzSimulationRate(), 75.0f);
}

TEST_F(SimulationCommandsTest, GravityMotionBlurAndPathGraphs) {
  ASSERT_TRUE(Run(u"SETGRAVITY 9.81"));
  // The argument is the downward pull, so its sign is flipped on the y axis: 9.81 gives -9.81, and
  // -20 further down gives +20.
  EXPECT_EQ(session->World().Physics().GetGravity(), qzVector3(0.0f, -9.81f, 0.0f));
  LogCapture lines;
  // 1E40 is written as a finite number but lies beyond the float range, about 3.4e38, so it is
  // refused with the same message as NAN and INF.
  for (const char16_t* bad : {u"SETGRAVITY NAN", u"SETGRAVITY 1E40", u"MOTIONBLUR -INF", u"MOTIONBLUR NAN"}) {
    lines.lines.clear();
    ASSERT_TRUE(Run(bad));
    EXPECT_EQ(lines.Count("is not a finite number"), 1) << qzWideToUtf8(bad);
  }
  EXPECT_EQ(session->World().Physics().GetGravity(), qzVector3(0.0f, -9.81f, 0.0f));
  ASSERT_TRUE(Run(u"SETGRAVITY -20"));
  EXPECT_EQ(session->World().Physics().GetGravity(), qzVector3(0.0f, 20.0f, 0.0f));

  // Blur starts at once: no whole frame is drawn into the history first.
  EXPECT_EQ(session->motionBlur, 1.0f);
  // The recorded device calls are counted before and after. SetMotionBlur would have drawn its
  // priming in between; the command only stores the value.
  const size_t calls = Calls().size();
  ASSERT_TRUE(Run(u"MOTIONBLUR 0.5"));
  EXPECT_EQ(session->motionBlur, 0.5f);
  EXPECT_EQ(Calls().size(), calls) << "nothing drawn";

  // The rows build on each other, because the flag is not reset between them. Without an argument
  // the command flips the current state: shown after the second row, hidden after the third, shown
  // again after the fourth.
  const struct {
    const char16_t* line;
    bool shown;  // after the line
  } nodes[] = {{u"SHOWNODES 1", true}, {u"SHOWNODES 1", true},     {u"SHOWNODES", false},
               {u"SHOWNODES", true},   {u"SHOWNODES    0", false}, {u"SHOWNODES X", true}};
  for (const auto& c : nodes) {
    ASSERT_TRUE(Run(c.line));
    EXPECT_EQ(session->World().showPathGraphs, c.shown) << qzWideToUtf8(c.line);
  }
}

TEST_F(SimulationCommandsTest, FindTextureKeepsOneUpperCasedEntryPerNameAndRefusesNothing) {
  LogCapture lines;
  ASSERT_TRUE(Run(u"FINDTEXTURE"));
  EXPECT_TRUE(lines.Saw("FINDTEXTURE: give the start of a texture name")) << lines.All();
  EXPECT_TRUE(TextureSearchNames().empty()) << "an empty name would match every material";
  // The console upper-cases its lines; a caller may not.
  ASSERT_TRUE(session->TryCommand(u"FINDTEXTURE", u"road"));
  ASSERT_TRUE(Run(u"FINDTEXTURE ROAD"));
  ASSERT_TRUE(Run(u"FINDTEXTURE WALL_"));
  EXPECT_EQ(TextureSearchNames(), (std::vector<qzWideString>{u"ROAD", u"WALL_"}));
}

TEST_F(SimulationCommandsTest, EntityDumpListsTheScenesEntitiesAndBoostFillsTheLocalCar) {
  LogCapture lines;
  ASSERT_TRUE(Run(u"ENTITYDUMP"));
  EXPECT_TRUE(lines.Saw("EntityDump list")) << lines.All();
  EXPECT_TRUE(lines.Saw("qzGame")) << lines.All();

  ASSERT_TRUE(Run(u"BOOST")) << "nothing without a car";
  qzCar* car = InCar();
  // Starts well below full, so the 1.0 afterwards can only come from the command.
  car->GetBoost()->charge = 0.125f;
  ASSERT_TRUE(Run(u"BOOST"));
  EXPECT_EQ(car->GetBoost()->charge, 1.0f);
}

}  // namespace
