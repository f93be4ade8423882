// The sample city's text sources: a line the generator cannot use is refused
// naming its file and line, and make_city then writes nothing at all.
#include "tools/city/city_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/files/files_fixture.h"
#include "tests/support/command_output.h"
#include "tools/city/city_large.h"

namespace {

// A small city every case starts from; its lamp is on line 6.
const char* const kBase =
    "world -100 -100 100 100 0\n"
    "road Main -10 -100 10 100\n"
    "node 100 0 -50 101\n"
    "node 101 0 50 100\n"
    "building 20 -50 60 50 30\n"
    "lamp 15 0 30 90\n"
    "trafficlight A01 0 100 15 -40 20 90\n"
    "decopath 1 50 0 -80 5 2\n"
    "decopath 2 50 0 80 5 3\n"
    "decopath 3 -50 0 80 5 1\n"
    "deco 0 1 2 3\n"
    "droppoint 0 30 0\n"
    "marker SOUND_Birds 0 0 0 10 0 0\n"
    "light dynamic 0 0 -1 0 1 0.2 0.2 0.2 1 1 1 1 1 1\n";

// Reads base and then extra into one source, runs the whole-city check, and returns the error
// text. The two texts go in under different file names, so a message shows which one it blames,
// and line numbers start again at 1 in extra. A case that needs a different city passes its own
// base instead of kBase.
std::string Read(const std::string& extra, const std::string& base = kBase) {
  qzCitySource source;
  std::string error;
  // The && stops at the first text that is refused, and the check runs only once both are read, so
  // the text returned is that of the earliest failing stage. The check's own result can be dropped
  // because the callers compare the text alone.
  if (ReadCitySource("base.txt", base, source, error) && ReadCitySource("extra.txt", extra, source, error))
    CheckCitySource(source, error);
  return error;
}

TEST(CitySource, TheSmallCityIsAccepted) {
  qzCitySource source;
  std::string error;
  ASSERT_TRUE(ReadCitySource("base.txt", std::string("# a comment\n\n") + kBase, source, error)) << error;
  EXPECT_TRUE(CheckCitySource(source, error)) << error;
  EXPECT_EQ(source.roads.size(), 1u);
  EXPECT_EQ(source.roadNodes.size(), 2u);
  EXPECT_EQ(source.lamps.at(0).place.Text(), "base.txt:8");
  // The droppoint line lands in the same list as the marker line, in source order, and without a
  // road name it is called plain DROPPOINT.
  ASSERT_EQ(source.markers.size(), 2u);
  EXPECT_EQ(source.markers[0].name, "DROPPOINT");
  EXPECT_EQ(source.markers[1].name, "SOUND_Birds");
}

// Each extra is wrong only against what kBase already holds: the box from -100 to 100, road Main
// between x -10 and 10, nodes 100 and 101, decoration nodes 1 to 3. Changing kBase can therefore
// change the expected messages. In the crowded lamps case the new lamps stand 10, 20, 30 and 10
// units from the base lamp at 15, 0, and the message names that earlier lamp in base.txt, not a
// line of extra.
TEST(CitySource, LinesItCannotUseAreRefusedNamingFileAndLine) {
  const struct {
    const char* extra;
    const char* error;
  } cases[] = {
      {"bridge 1 2", "extra.txt:1: unknown record \"bridge\""},
      {"\n# fine\nlamp 1 2 3", "extra.txt:3: lamp takes 4 values, not 3"},
      {"lamp 1 x 3 4", "extra.txt:1: \"x\" is not a number"},
      {"lamp nan 1 30 0", "extra.txt:1: \"nan\" is not a number"},
      {"lamp 1e30 1 30 0", "extra.txt:1: \"1e30\" is not a number"},
      {"node 99 0 0", "extra.txt:1: road node IDs have three digits (100 to 999)"},
      {"node 1000 0 0", "extra.txt:1: road node IDs have three digits (100 to 999)"},
      {"node 102 0 0 1.5", "extra.txt:1: \"1.5\" is not a whole number"},
      {"node 100 0 0", "extra.txt:1: road node 100 is given twice"},
      {"node 102 0 0 105", "extra.txt:1: no road node 105 to link to"},
      {"node 102 0 0 102", "extra.txt:1: road node 102 links itself"},
      {"walk 1 50 0 2", "extra.txt:1: no walk node 2 to link to"},
      {"world -1 -1 1 1 0", "extra.txt:1: a second world line (the first is base.txt:1)"},
      {"road Main 20 20 30 30", "extra.txt:1: road Main is given twice"},
      {"road Side -5 0 50 10", "extra.txt:1: overlaps road Main"},
      {"road Side-2 20 20 30 30", "extra.txt:1: \"Side-2\" is not a name (letters, digits and '_')"},
      {"road Side 20 20 20 30", "extra.txt:1: the rectangle has no area"},
      {"road Side 50 50 150 60", "extra.txt:1: lies outside the world box"},
      {"building -5 -5 5 5 10", "extra.txt:1: stands on road Main"},
      {"building 70 70 80 80 0", "extra.txt:1: a building needs a height above 0"},
      {"lamp 500 0 30 0", "extra.txt:1: lies outside the world box"},
      {"lamp 40 80 0 0", "extra.txt:1: a lamp stands above the ground"},
      {"lamp 15 10 30 90\nlamp 15 20 30 90\nlamp 15 30 30 90\nlamp 15 -10 30 90",
       "base.txt:6: a lamp with 4 others within 75 units loses its light"},
      {"trafficlight AB 0 100 0 0 20 0", "extra.txt:1: a traffic-light group is named by three characters"},
      {"trafficlight A01 100 100 0 0 20 0", "extra.txt:1: a phase is 0 to 99"},
      {"trafficlight A01 1 555 0 0 20 0", "extra.txt:1: no road node 555 for the traffic light"},
      {"trafficlight A01 1 101 0 0 200 0", "extra.txt:1: a traffic light hangs 5 to 100 units up"},
      {"decopath 1 0 0 0 5", "extra.txt:1: decoration node 1 is given twice"},
      {"deco 0 1 2", "extra.txt:1: deco takes 4 or more values, not 3"},
      {"deco 0 1 2 9", "extra.txt:1: no decoration node 9"},
      {"deco 26 1 2 3", "extra.txt:1: a model letter is 0 (A) to 25 (Z)"},
      {"bonus D 0 0", "extra.txt:1: a bonus is of kind A (respect), B (repair), C (cash) or R (random)"},
      {"bonus AB 0 0", "extra.txt:1: a bonus is of kind A (respect), B (repair), C (cash) or R (random)"},
      {"bonus A 0", "extra.txt:1: bonus takes 3 values, not 2"},
      {"bonus R 0 500", "extra.txt:1: lies outside the world box"},
      {"droppoint 0 30 0 Nowhere", "extra.txt:1: no road Nowhere for the drop point"},
      {"droppoint 0 30", "extra.txt:1: droppoint takes 3 to 4 values, not 2"},
      {"marker DROPPOINT_Main 0 0 0 0 0 0", "extra.txt:1: drop points are written as droppoint lines"},
      {"light dynamic 3 0 -1 0 1 0 0 0 1 1 1 1 1 1", "extra.txt:1: a light index is 0 to 2"},
      {"light dynamic 0 0 -1 0 1 0 0 0 1 1 1 1 1 1", "extra.txt:1: this light was given before"},
      {"light sunny 1 0 -1 0 1 0 0 0 1 1 1 1 1 1", "extra.txt:1: a light is static or dynamic"},
      {"light static 1 0 0 0 1 0 0 0 1 1 1 1 1 1", "extra.txt:1: a light needs a direction"},
  };
  // Read starts from an empty source each time, so no case sees the records of another. The whole
  // message is compared, wording included.
  for (const auto& c : cases) EXPECT_EQ(Read(c.extra), c.error) << c.extra;
  // With no world line anywhere there is no place to name, so this message has no file and line in
  // front.
  EXPECT_EQ(Read("", "road Main -10 -100 10 100\n"), "the sources have no world line");
}

// The large mode's grid passes the whole-city checks (no road piece on
// another or on a building, nothing outside the box, no crowded lamps) at
// any size, and a second world line after it is refused like any other.
TEST(CitySource, TheLargeModesGridIsAcceptedAtEverySize) {
  // Odd and even sizes are both needed, since the lamp count below rounds differently for them.
  for (int32_t blocks : {1, 2, 3, 40}) {
    qzCitySource source = LargeCitySource(blocks);
    std::string error;
    EXPECT_TRUE(CheckCitySource(source, error)) << blocks << ": " << error;
    const size_t n = static_cast<size_t>(blocks);
    EXPECT_EQ(source.buildings.size(), n * n) << blocks;
    // Two blocks give 3 + 3 x 2 = 9 roads.
    EXPECT_EQ(source.roads.size(), (n + 1) + (n + 1) * n) << blocks;
    // Both halves are whole-number divisions: 1, 2, 3 and 40 blocks give 1, 2, 4 and 420 lamps.
    EXPECT_EQ(source.lamps.size(), (n + 1) / 2 * (n / 2 + 1)) << blocks;
    // One block spans 360 units and forty span 9720; the next line requires the ground to be
    // square.
    EXPECT_NEAR(source.ground.x2 - source.ground.x1, blocks * 240.0f + 120.0f, 1e-3f);
    EXPECT_EQ(source.ground.x2 - source.ground.x1, source.ground.z2 - source.ground.z1);
    EXPECT_TRUE(ReadCitySource("sky.txt", "fog 1 0.5 0.5 0.5 1 1\n", source, error)) << error;
    EXPECT_FALSE(ReadCitySource("more.txt", "world -1 -1 1 1 0\n", source, error));
  }
  // A count of 0 gives a source without a world, which the whole-city check would refuse.
  EXPECT_FALSE(LargeCitySource(0).hasWorld);
}

// Runs the built make_city through the shell. Sources and output are named by relative paths, so
// the test and the tool must share a working directory, and it must hold no "out" folder at the
// start.
class MakeCityTest : public GameFolderTest {};

TEST_F(MakeCityTest, ABadLineStopsItBeforeAnythingIsWritten) {
  const std::string work = CORVANTIS_CITY_WORK;
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // command runs.
  std::ofstream("good.txt") << kBase;
  // A whole good file and a valid building come before the bad lamp, so a tool that wrote as it
  // read would already have left something in "out".
  std::ofstream("bad.txt") << "# the city's last file\nbuilding 70 70 80 80 10\nlamp 1 2\n";
  // The arguments are the output folder, the two models, then the sources in reading order. Errors
  // are joined to the normal output so that the text can be compared.
  const std::string command = std::string(CORVANTIS_MAKE_CITY) + " out " + work + "/LampPost.QZM " + work +
                              "/LightPole.QZM good.txt bad.txt 2>&1";
  std::string output;
  EXPECT_FALSE(ReadCommandOutput(command, &output));
  EXPECT_EQ(output, "make_city: bad.txt:3: lamp takes 4 values, not 2\n");
  EXPECT_FALSE(std::filesystem::exists("out"));
  // The same sources without the bad line build the whole set.
  std::ofstream("bad.txt") << "building 70 70 80 80 10\n";
  EXPECT_TRUE(ReadCommandOutput(command, &output)) << output;
  for (const char* file : {"Maps/World.QZW", "Models/Sky.QZM", "Skies/Evening1/Flare.OVS",
                           "Skies/Evening1/Lighting.OVS", "Skies/Evening1/DynamicLighting.OVS"})
    EXPECT_TRUE(std::filesystem::exists(std::string("out/") + file)) << file;
}

TEST_F(MakeCityTest, TheLargeModeBuildsItsGridWithTheSkyOfTheSources) {
  const std::string work = CORVANTIS_CITY_WORK;
  std::ofstream("sky.txt") << "fog 1 0.5 0.5 0.5 1 1\n";
  // The shell takes a redirection anywhere among the arguments, so a source name can still be
  // added after it, as is done with city.txt below.
  const std::string models = " out " + work + "/LampPost.QZM " + work + "/LightPole.QZM sky.txt 2>&1";
  std::string output;
  // One below the range, one above it, and a number with a letter left over.
  for (const char* blocks : {"0", "101", "4x"}) {
    output.clear();
    EXPECT_FALSE(ReadCommandOutput(std::string(CORVANTIS_MAKE_CITY) + " --large " + blocks + models, &output));
    EXPECT_EQ(output, std::string("make_city: the large mode takes 1 to 100 blocks, not ") + blocks + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists("out"));
  std::ofstream("city.txt") << "building 0 0 10 10 10\n";
  output.clear();
  // The building at the origin is fine by itself and clashes only with road X1 of the grid, so the
  // check must see both together.
  EXPECT_FALSE(ReadCommandOutput(std::string(CORVANTIS_MAKE_CITY) + " --large 2" + models + " city.txt", &output));
  EXPECT_EQ(output, "make_city: city.txt:1: stands on road X1\n") << "the sources add to the grid";
  ASSERT_TRUE(ReadCommandOutput(std::string(CORVANTIS_MAKE_CITY) + " --large 2" + models, &output)) << output;
  EXPECT_GT(std::filesystem::file_size("out/Maps/World.QZW"), 0u);
  EXPECT_TRUE(std::filesystem::exists("out/Skies/Evening1/Lighting.OVS"));
}

// The sky mode writes a second sky set's three settings files, and nothing
// else; a bad line stops it before anything is written.
TEST_F(MakeCityTest, TheSkyModeWritesOnlyTheSettingsOfTheNamedSkySet) {
  std::ofstream("night.txt") << "fog 1 0.05 0.07 0.15 1 1\nflare 0 1\n";
  std::string output;
  // This mode takes the set's name, the output folder and the sources, with no models; night.txt
  // has no world line either.
  const std::string command = std::string(CORVANTIS_MAKE_CITY) + " --sky Night1 out night.txt 2>&1";
  EXPECT_FALSE(ReadCommandOutput(command, &output));
  EXPECT_EQ(output, "make_city: night.txt:2: flare takes 3 values, not 2\n");
  EXPECT_FALSE(std::filesystem::exists("out"));
  // Opening the file again empties it first, so the same command now reads only the corrected
  // lines.
  std::ofstream("night.txt") << "fog 1 0.05 0.07 0.15 1 1\nflare -0.2 0.8 0.4\n";
  ASSERT_TRUE(ReadCommandOutput(command, &output)) << output;
  // The exact sizes pin the file layout. Both lighting files are written in full length although
  // night.txt has no light line.
  EXPECT_EQ(std::filesystem::file_size("out/Skies/Night1/Lighting.OVS"), 235u);
  EXPECT_EQ(std::filesystem::file_size("out/Skies/Night1/DynamicLighting.OVS"), 235u);
  EXPECT_EQ(std::filesystem::file_size("out/Skies/Night1/Flare.OVS"), 19u);
  EXPECT_FALSE(std::filesystem::exists("out/Maps"));
  EXPECT_FALSE(std::filesystem::exists("out/Skies/Evening1"));
}

}  // namespace
