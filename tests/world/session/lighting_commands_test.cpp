// The developer commands on the sky and lighting set: the light chosen with
// "SETLIGHT" and what it prints, the colour and fog values, bad numbers, the
// refusals without a set, and "SAVELIGHT" and "FLARESAVE" read back by our
// reader and by the python description of the files.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/world/session/devtools_fixture.h"

namespace {

using LightingCommandsTest = DevToolsTest;

TEST_F(LightingCommandsTest, SetLightChoosesAnEntryOfTheTableAndPrintsItInBytes) {
  qzSkySet* sky = Sky();
  qzSkyLight& third = *sky->Light(2);
  // The command counts from 1 and the table from 0, so light 3 is entry 2. Printed values are
  // scaled by 255 and rounded: 0.5 gives 127.5, shown as 128, and 0.2 gives 51.
  third.intensity = 0.5f;
  third.ambient = {1.0f, 0.5f, 0.0f, 1.0f};
  third.diffuse = {0.2f, 0.4f, 0.6f, 1.0f};
  third.specular = {0.0f, 0.0f, 1.0f, 1.0f};
  LogCapture lines;
  ASSERT_TRUE(Run(u"SETLIGHT 3"));
  EXPECT_EQ(qzSelectedLight, 2);
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"Light 3 Intensity: 128", "Light 3 Ambient: 255, 128, 0",
                                                   "Light 3 Diffuse: 51, 102, 153", "Light 3 Specular: 0, 0, 255"}));

  // The light number is counted from 1; nothing below it and nothing past
  // the sixth light.
  const struct {
    const char16_t* line;
    // Numbers below 1, and text that reads as no number, fall back to the first light, while
    // numbers past the sixth are refused and keep the selection. The lowest 32-bit value is among
    // the cases because taking 1 from it would overflow.
    int32_t selected;  // after the line, from light 3
    bool refused;
  } cases[] = {
      {u"SETLIGHT 0", 0, false},   {u"SETLIGHT 1", 0, false},    {u"SETLIGHT 6", 5, false},
      {u"SETLIGHT 7", 2, true},    {u"SETLIGHT -3", 0, false},   {u"SETLIGHT", 0, false},
      {u"SETLIGHT ABC", 0, false}, {u"SETLIGHT 99999", 2, true}, {u"SETLIGHT -2147483648", 0, false},
  };
  for (const auto& c : cases) {
    // Starting from entry 2 tells a kept selection (2) from the fallback to the first light (0).
    qzSelectedLight = 2;
    lines.lines.clear();
    // Run is true for a refused line as well, so a refusal shows only in the log and in what
    // stayed unchanged.
    ASSERT_TRUE(Run(c.line));
    EXPECT_EQ(qzSelectedLight, c.selected) << qzWideToUtf8(c.line);
    if (c.refused) {
      ASSERT_EQ(lines.lines.size(), 1u) << qzWideToUtf8(c.line);
      EXPECT_TRUE(lines.Saw("SETLIGHT: there is no light")) << lines.All();
    } else {
      EXPECT_EQ(lines.lines.size(), 4u) << qzWideToUtf8(c.line);
    }
  }
}

TEST_F(LightingCommandsTest, ColourCommandsSetTheSelectedLightAndFogCommandsTheSet) {
  qzSkySet* sky = Sky();
  // Light 1 until a SETLIGHT says otherwise.
  const struct {
    const char16_t* line;
    int light;
    // A function that picks the member, not a pointer to it, so that one table can reach into
    // whichever light the row names.
    const float* (*field)(const qzSkyLight&);
    float value;
  } lightCases[] = {
      {u"AMBIENTR 255", 0, [](const qzSkyLight& l) { return &l.ambient.r; }, 1.0f},
      {u"AMBIENTG 128", 0, [](const qzSkyLight& l) { return &l.ambient.g; }, 128.0f / 255.0f},
      {u"AMBIENTB 0", 0, [](const qzSkyLight& l) { return &l.ambient.b; }, 0.0f},
      {u"DIFFUSER 51", 0, [](const qzSkyLight& l) { return &l.diffuse.r; }, 0.2f},
      {u"DIFFUSEG ABC", 0, [](const qzSkyLight& l) { return &l.diffuse.g; }, 0.0f},
      {u"DIFFUSEB -1", 0, [](const qzSkyLight& l) { return &l.diffuse.b; }, -1.0f / 255.0f},
      {u"SPECULARR 102", 0, [](const qzSkyLight& l) { return &l.specular.r; }, 0.4f},
      {u"SPECULARG 1E30", 0, [](const qzSkyLight& l) { return &l.specular.g; }, 1.0f / 255.0f},
      {u"SPECULARB 510", 0, [](const qzSkyLight& l) { return &l.specular.b; }, 2.0f},
      {u"SETINT 64", 0, [](const qzSkyLight& l) { return &l.intensity; }, 64.0f / 255.0f},
  };
  // The values are divided by 255 but not clamped: 510 gives 2 and -1 gives a negative share.
  // These commands read whole numbers, so "1E30" stops at the E and counts as 1, unlike the same
  // text given to FOGRANGE below.
  for (const auto& c : lightCases) {
    ASSERT_TRUE(Run(c.line));
    EXPECT_FLOAT_EQ(*c.field(*sky->Light(c.light)), c.value) << qzWideToUtf8(c.line);
  }
  EXPECT_NEAR(sky->Light(0)->ambient.g, 0.50196f, 1e-5f);
  ASSERT_TRUE(Run(u"SETLIGHT 5"));
  ASSERT_TRUE(Run(u"DIFFUSEG 255"));
  EXPECT_EQ(sky->Light(4)->diffuse.g, 1.0f);
  // The table runs on from the fixed lights into the dynamic ones: entry 3 is dynamicLights[0], so
  // entry 4 is dynamicLights[1].
  EXPECT_EQ(sky->dynamicLights[1].diffuse.g, 1.0f) << "entry 4 is the second dynamic light";
  // "DIFFUSEG ABC" left this at 0, so a command that still wrote to the first light would show
  // here.
  EXPECT_EQ(sky->Light(0)->diffuse.g, 0.0f);

  // The rows point straight into the set and run in order, so a later row overwrites an earlier
  // one. Only the fog colours are divided by 255; the range and the intensity are taken as they
  // are, and a missing number counts as 0.
  const struct {
    const char16_t* line;
    const float* field;
    float value;
  } fogCases[] = {
      {u"FOGRANGE 2500.5", &sky->fogRange, 2500.5f}, {u"FOGR 255", &sky->fogColour.r, 1.0f},
      {u"FOGG 51", &sky->fogColour.g, 0.2f},         {u"FOGB 0", &sky->fogColour.b, 0.0f},
      {u"FOGINT 0.25", &sky->fogIntensity, 0.25f},   {u"FOGRANGE   12", &sky->fogRange, 12.0f},
      {u"FOGINT", &sky->fogIntensity, 0.0f},         {u"FOGRANGE 1E30", &sky->fogRange, 1e30f},
  };
  for (const auto& c : fogCases) {
    ASSERT_TRUE(Run(c.line));
    EXPECT_FLOAT_EQ(*c.field, c.value) << qzWideToUtf8(c.line);
  }
  // What does not read as a finite number is refused, the value kept.
  LogCapture lines;
  // 1E40 is a proper number but beyond the largest float, about 3.4E38, so it counts as not
  // finite, while the 1E30 above still fits.
  for (const char16_t* line : {u"FOGRANGE NAN", u"FOGR 1E40", u"FOGG -1E40", u"FOGB INF", u"FOGINT -NAN"}) {
    lines.lines.clear();
    ASSERT_TRUE(Run(line));
    EXPECT_EQ(lines.Count("is not a finite number"), 1) << qzWideToUtf8(line) << lines.All();
  }
  // These are the values the last row for each field left behind: 1E30 from the final FOGRANGE,
  // and 0 from the FOGINT without a number.
  EXPECT_EQ(sky->fogRange, 1e30f);
  EXPECT_EQ(sky->fogColour.r, 1.0f);
  EXPECT_FLOAT_EQ(sky->fogColour.g, 0.2f);
  EXPECT_EQ(sky->fogColour.b, 0.0f);
  EXPECT_EQ(sky->fogIntensity, 0.0f);
}

TEST_F(LightingCommandsTest, WithoutASetEveryCommandOnItIsRefusedAndNothingChanges) {
  session->World().SetSkySet(nullptr);
  LogCapture lines;
  for (const char16_t* line : {u"SETLIGHT 2", u"AMBIENTR 10", u"SETINT 3", u"FOGRANGE 5", u"FOGR 5", u"FOGINT 1",
                               u"LENSFLARE", u"FLARESAVE", u"SAVELIGHT"}) {
    lines.lines.clear();
    ASSERT_TRUE(Run(line));
    // Exactly one line: a refused SETLIGHT must not go on to print a light's values.
    ASSERT_EQ(lines.lines.size(), 1u) << qzWideToUtf8(line);
    EXPECT_NE(lines.lines[0].find("no sky and lighting set is loaded"), std::string::npos) << lines.lines[0];
  }
  // An accepted "SETLIGHT 2" would have left 1 here.
  EXPECT_EQ(qzSelectedLight, 0);
  EXPECT_FALSE(qzFlareEdit) << "a refused LENSFLARE switches nothing on";
  // The saves must be refused before they make any folder.
  EXPECT_FALSE(std::filesystem::exists("Skies"));

  // LIGHTEDIT and LENSFLARE stay on.
  ASSERT_TRUE(Run(u"LIGHTEDIT"));
  // Each command is run twice because a toggle would be off again after the second run. LIGHTEDIT
  // runs while there is still no set and is accepted all the same.
  ASSERT_TRUE(Run(u"LIGHTEDIT"));
  EXPECT_TRUE(qzLightEdit);
  qzSkySet* sky = Sky();
  EXPECT_FALSE(sky->flarePresent);
  ASSERT_TRUE(Run(u"LENSFLARE"));
  ASSERT_TRUE(Run(u"LENSFLARE"));
  EXPECT_TRUE(qzFlareEdit);
  // LENSFLARE does more than switch the editing on: it also gives the set a flare it did not have
  // before.
  EXPECT_TRUE(sky->flarePresent);
}

TEST_F(LightingCommandsTest, SavedLightingAndFlareReadBackAsTheyWereSet) {
  qzSkySet* sky = Sky(u"Skies\\Test");
  // The order matters, as each SETLIGHT decides where the lines after it write: the ambient and
  // intensity go to entry 2, and the specular blue goes to entry 3, the first dynamic light.
  for (const char16_t* line : {u"SETLIGHT 3", u"AMBIENTR 128", u"SETINT 200", u"SETLIGHT 4", u"SPECULARB 17",
                               u"FOGRANGE 3000", u"FOGG 64", u"FOGINT 0.75"})
    ASSERT_TRUE(Run(line));
  sky->Light(1)->direction[1] = 0.5f;
  sky->flareDirection[0] = 0.25f;
  sky->flareDirection[2] = -0.75f;
  // The capture starts only now, because the SETLIGHT lines above print their lights and a
  // successful save must print nothing.
  LogCapture lines;
  ASSERT_TRUE(Run(u"SAVELIGHT"));
  ASSERT_TRUE(Run(u"FLARESAVE"));
  EXPECT_TRUE(lines.lines.empty()) << lines.All();

  const std::string out = Describe("tests/world/ovs_format.py",
                                   "Skies/Test/Lighting.OVS Skies/Test/DynamicLighting.OVS Skies/Test/Flare.OVS");
  std::istringstream described(out);
  std::string lighting, dynamicLine, flare;
  // The description gives one line for each file, in the order the files were named in the call.
  std::getline(described, lighting);
  std::getline(described, dynamicLine);
  std::getline(described, flare);
  const auto l = Fields(lighting), d = Fields(dynamicLine), f = Fields(flare);
  EXPECT_EQ(l.at("length"), "235");
  EXPECT_EQ(d.at("length"), "235");
  EXPECT_EQ(f.at("length"), "19");
  EXPECT_EQ(l.at("version"), "1");
  EXPECT_EQ(d.at("version"), "1");
  EXPECT_EQ(f.at("mark"), "268435456");
  // direction (4), intensity, ambient (4), diffuse (4), specular (4).
  EXPECT_EQ(l.at("light2"), "0,0,0,1,0.784313738,0.501960814,1,1,1,1,1,1,1,1,1,1,1");
  EXPECT_EQ(l.at("light1"), "0,0.5,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
  // The dynamic file starts counting again, so its light0 is entry 3 of the set, with 17 / 255 as
  // its specular blue.
  EXPECT_EQ(d.at("light0"), "0,0,0,1,1,1,1,1,1,1,1,1,1,1,1,0.0666666701,1");
  // The range comes first, then four colour values and the intensity last; the green is 64 / 255.
  EXPECT_EQ(l.at("fog"), "3000,1,0.250980407,1,1,0.75");
  EXPECT_EQ(d.at("fog"), l.at("fog")) << "the dynamic file carries the same fog block";
  EXPECT_EQ(f.at("flare"), "0.25,0,-0.75");

  // Our reader gives the same set back.
  qzSkySet loaded(u"Skies\\Test");
  // The lights are compared byte for byte, so a value that came back even slightly rounded would
  // fail.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(std::memcmp(loaded.Light(i), sky->Light(i), sizeof(qzSkyLight)), 0) << "light " << i;
  EXPECT_EQ(loaded.fogRange, 3000.0f);
  EXPECT_FLOAT_EQ(loaded.fogColour.g, 64.0f / 255.0f);
  EXPECT_EQ(loaded.fogIntensity, 0.75f);
  EXPECT_TRUE(loaded.flarePresent);
  EXPECT_EQ(loaded.flareDirection[2], -0.75f);
}

TEST_F(LightingCommandsTest, SavesAreRefusedForTheDefaultSetAndNameTheFileThatCannotBeWritten) {
  Sky(u"");
  LogCapture lines;
  ASSERT_TRUE(Run(u"SAVELIGHT"));
  ASSERT_TRUE(Run(u"FLARESAVE"));
  EXPECT_EQ(lines.Count("the sky and lighting set has no folder"), 2) << lines.All();
  // The refusal must come before any file is opened; otherwise a bare file name could end up in
  // the working directory.
  EXPECT_FALSE(std::filesystem::exists("Lighting.OVS"));
  EXPECT_FALSE(std::filesystem::exists("Flare.OVS"));

  // A file stands where the folder should be: even root cannot write there.
  std::filesystem::create_directories("Skies");
  std::ofstream("Skies/Blocked") << "not a folder";
  Sky(u"Skies\\Blocked");
  lines.lines.clear();
  ASSERT_TRUE(Run(u"SAVELIGHT"));
  // SAVELIGHT writes two files, yet the failure gives a single line, which names the first of
  // them.
  ASSERT_EQ(lines.lines.size(), 1u) << lines.All();
  EXPECT_NE(lines.lines[0].find("SAVELIGHT: Skies\\Blocked\\Lighting.OVS cannot be written"), std::string::npos)
      << lines.lines[0];
  lines.lines.clear();
  ASSERT_TRUE(Run(u"FLARESAVE"));
  ASSERT_EQ(lines.lines.size(), 1u) << lines.All();
  EXPECT_NE(lines.lines[0].find("FLARESAVE: Skies\\Blocked\\Flare.OVS cannot be written"), std::string::npos)
      << lines.lines[0];
}

}  // namespace
