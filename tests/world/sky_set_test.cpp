// The sky and lighting set: the default set, sets read from a folder's
// ".OVS" files with their early stops, files cut inside a record, the
// writers' 235- and 19-byte files read back by our reader and by a
// python3-construct description, and the sky model drawn on the camera with
// the set's folder searched for its textures only while it loads.
#include "world/environment/sky_set.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "engine/files/resource_factory.h"
#include "render/models/mesh.h"
#include "tests/support/command_output.h"
#include "tests/support/log_capture.h"
#include "tests/world/world_render_fixture.h"
#include "tools/models/qzm_writer.h"

namespace {

// A set whose every field differs from the defaults.
void Paint(qzSkySet& set) {
  // Light(i) runs through both kinds of light, 0 to 2 static and 3 to 5 dynamic, and f is i + 1,
  // so no two lights are alike. Intensity runs from 0.3 for light 0 to 1.8 for light 5, and a
  // reader that swaps two lights or mixes the two files is caught.
  for (int i = 0; i < 6; ++i) {
    qzSkyLight& light = *set.Light(i);
    const float f = static_cast<float>(i + 1);
    for (int k = 0; k < 4; ++k) light.direction[k] = 0.1f * f + 0.01f * static_cast<float>(k);
    light.intensity = 0.3f * f;
    light.ambient = {0.01f * f, 0.02f * f, 0.03f * f, 0.04f * f};
    light.diffuse = {0.05f * f, 0.06f * f, 0.07f * f, 0.08f * f};
    light.specular = {0.09f * f, 0.1f * f, 0.11f * f, 0.12f * f};
  }
  // The tests below rely on these fog values differing from the 1.0 that an unread range or
  // intensity keeps. Change them here and the literal 0.75f and 0.6f there must follow.
  set.fogRange = 0.75f;
  set.fogColour = {0.2f, 0.3f, 0.4f, 0.5f};
  set.fogIntensity = 0.6f;
  set.flareDirection[0] = 0.25f;
  set.flareDirection[1] = -0.5f;
  set.flareDirection[2] = 0.8f;
}

// The comparison is bitwise with no tolerance: a light passes through a file as raw floats and
// must come back exactly.
bool SameLight(const qzSkyLight& a, const qzSkyLight& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
const qzSkyLight kDefaultLight;

// Nine significant digits tell any two floats apart, so comparing text is as strict as comparing
// values. The Python script has to print in the same form: 0.2f becomes 0.200000003.
std::string Numbers(std::initializer_list<float> values) {
  std::string out;
  char buffer[32];
  for (float v : values) {
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    out += (out.empty() ? "" : ",") + std::string(buffer);
  }
  return out;
}

class SkySetTest : public WorldRenderTest {
 protected:
  // A keep beyond the end is clamped, so it yields a whole copy.
  std::vector<uint8_t> Bytes(const std::vector<uint8_t>& bytes, size_t keep) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min(keep, bytes.size())));
  }
  void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Built from the iterator pair, the string keeps zero bytes, where a C string would end at the
    // first one.
    Write(path, std::string(bytes.begin(), bytes.end()));
  }
  // The three files of a painted set in Skies/Test.
  qzSkySet& Painted() {
    // Each call replaces the set, so a reference from an earlier call dangles. The set is only
    // built in memory; the tests write its files themselves.
    painted_ = std::make_unique<qzSkySet>();
    Paint(*painted_);
    return *painted_;
  }
  std::unique_ptr<qzSkySet> painted_;
};

TEST_F(SkySetTest, TheDefaultSetHasWhiteLightsOfFullStrengthNoFlareAndNoSky) {
  qzSkySet set;
  EXPECT_TRUE(set.folder.empty());
  EXPECT_EQ(set.SkyMesh(), nullptr);
  EXPECT_FALSE(set.flarePresent);
  // The z of 0 belongs to a set built without a folder. One built from a folder whose flare could
  // not be read has -1 instead, as the loading test expects.
  EXPECT_EQ(set.flareDirection[2], 0.0f);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(SameLight(*set.Light(i), kDefaultLight)) << i;
  EXPECT_EQ(kDefaultLight.intensity, 1.0f) << "a light no file sets";
  EXPECT_EQ(set.Light(0), &set.staticLights[0]);
  EXPECT_EQ(set.Light(5), &set.dynamicLights[2]);
  EXPECT_EQ(set.Light(6), nullptr);
  EXPECT_EQ(set.fogRange, 1.0f);
  EXPECT_FALSE(set.carLights);
  adapter_->ClearCalls();
  // With no sky mesh, DrawSky has to return without a draw call.
  set.DrawSky(&camera);
  EXPECT_EQ(Count("Draw"), 0);
}

TEST_F(SkySetTest, TheWritersFilesReadBackAlikeInOurReaderAndInTheConstructDescription) {
  qzSkySet& saved = Painted();
  // The save calls take no path: they write into the set's own folder.
  saved.folder = u"Skies\\Test";
  std::string reason;
  ASSERT_TRUE(saved.SaveLighting(&reason)) << reason;
  ASSERT_TRUE(saved.SaveFlare(&reason)) << reason;
  // The dynamic file's fog block is written but never read.
  std::vector<uint8_t> dynamic = saved.LightingFileBytes(true);
  // The last byte belongs to the fog block, so the file saved a moment ago is replaced by one with
  // spoiled fog. The fog checks below then show that the values came from Lighting.OVS.
  dynamic[dynamic.size() - 1] ^= 0x40;
  WriteFile("Skies/Test/DynamicLighting.OVS", dynamic);

  const qzSkySet loaded(u"Skies\\Test");
  EXPECT_TRUE(loaded.flarePresent);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(loaded.flareDirection[k], saved.flareDirection[k]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(SameLight(loaded.staticLights[i], saved.staticLights[i])) << i;
    EXPECT_TRUE(SameLight(loaded.dynamicLights[i], saved.dynamicLights[i])) << i;
  }
  EXPECT_EQ(loaded.fogRange, 0.75f);
  EXPECT_EQ(loaded.fogIntensity, 0.6f);
  EXPECT_EQ(loaded.fogColour.b, 0.4f);
  EXPECT_FALSE(loaded.carLights);

  // The variable locates the script. Without it the path starts at the current folder, which is
  // also where the script looks for the files in Skies/Test.
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  const std::string script = std::string(source ? source : ".") + "/tests/world/ovs_format.py";
  const std::string out = CommandOutput(
      "/usr/bin/python3 '" + script + "' Skies/Test/Lighting.OVS Skies/Test/DynamicLighting.OVS Skies/Test/Flare.OVS");
  // The script prints one line per file in the order of its arguments. If a line is missing its
  // string stays empty, and at() throws on the absent field.
  std::istringstream lines(out);
  std::string lighting, dynamicLine, flare;
  std::getline(lines, lighting);
  std::getline(lines, dynamicLine);
  std::getline(lines, flare);
  const std::map<std::string, std::string> l = Fields(lighting), d = Fields(dynamicLine), f = Fields(flare);
  // 235 is a 3-byte tag, a 4-byte version, three lights of 68 bytes and 24 bytes of fog.
  EXPECT_EQ(l.at("length"), "235");
  EXPECT_EQ(l.at("version"), "1");
  EXPECT_EQ(d.at("length"), "235");
  EXPECT_EQ(f.at("length"), "19");
  EXPECT_EQ(f.at("mark"), "268435456");
  EXPECT_EQ(f.at("flare"), Numbers({0.25f, -0.5f, 0.8f}));
  EXPECT_EQ(l.at("fog"), Numbers({0.75f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
  // Each light is 17 floats, 68 bytes: four of direction, the intensity, then ambient, diffuse and
  // specular with four each. Static lights are checked against the first file and dynamic ones
  // against the second.
  for (int i = 0; i < 3; ++i)
    for (const auto& [fields, light] :
         {std::pair{&l, &saved.staticLights[i]}, std::pair{&d, &saved.dynamicLights[i]}}) {
      const qzSkyLight& s = *light;
      EXPECT_EQ(fields->at("light" + std::to_string(i)),
                Numbers({s.direction[0], s.direction[1], s.direction[2], s.direction[3], s.intensity, s.ambient.r,
                         s.ambient.g, s.ambient.b, s.ambient.a, s.diffuse.r, s.diffuse.g, s.diffuse.b, s.diffuse.a,
                         s.specular.r, s.specular.g, s.specular.b, s.specular.a}))
          << i;
    }
}

// Which files a folder holds, and what the set reads of them: loading stops
// at the first missing (short or untagged) file, the car-lights flag only
// comes at the end.
TEST_F(SkySetTest, LoadingStopsAtTheFirstMissingFile) {
  qzSkySet& painted = Painted();
  const std::vector<uint8_t> flare = painted.FlareFileBytes();
  const std::vector<uint8_t> lighting = painted.LightingFileBytes(false);
  const std::vector<uint8_t> dynamic = painted.LightingFileBytes(true);
  // Tag, version and three lights make 211 bytes, leaving out the fog. With the version's low byte
  // set to 0 the reader expects no fog, so this is a whole file and loading goes on.
  std::vector<uint8_t> version0 = Bytes(lighting, 3 + 4 + 3 * 68);
  version0[3] = 0;
  std::vector<uint8_t> untagged = lighting;
  // The length stays right and only the tag is wrong, which is enough to count as missing.
  untagged[0] = 'X';
  struct Case {
    const char* name;
    std::vector<uint8_t> flare, lighting, dynamic;
    bool carLights;  // "CarLights.OVS" is there (empty)
    // Apart from fogRead, these follow the loading order, so once one is false the later ones are
    // false too.
    bool flareRead, staticRead, fogRead, dynamicRead, carLightsFlag;
  };
  const std::vector<uint8_t> none;
  const Case cases[] = {
      {"everything", flare, lighting, dynamic, true, true, true, true, true, true},
      {"no car lights", flare, lighting, dynamic, false, true, true, true, true, false},
      {"no flare: nothing is read", none, lighting, dynamic, true, false, false, false, false, false},
      {"a flare of nine bytes is missing", Bytes(flare, 9), lighting, dynamic, true, false, false, false, false, false},
      {"version 0 keeps the fog", flare, version0, dynamic, true, true, true, false, true, true},
      {"untagged lighting", flare, untagged, dynamic, true, true, false, false, false, false},
      {"no dynamic lighting", flare, lighting, none, true, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases leave out different files, so one left by the previous case would hide an early stop.
    std::filesystem::remove_all("Skies/Test");
    std::filesystem::create_directories("Skies/Test");
    if (!c.flare.empty()) WriteFile("Skies/Test/Flare.OVS", c.flare);
    if (!c.lighting.empty()) WriteFile("Skies/Test/Lighting.OVS", c.lighting);
    if (!c.dynamic.empty()) WriteFile("Skies/Test/DynamicLighting.OVS", c.dynamic);
    // Only the presence of this file counts; it has no content to read.
    if (c.carLights) Write("Skies/Test/CarLights.OVS", "");
    const qzSkySet set(u"Skies\\Test");
    EXPECT_EQ(set.flarePresent, c.flareRead);
    EXPECT_EQ(set.flareDirection[2], c.flareRead ? 0.8f : -1.0f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(SameLight(set.staticLights[i], painted.staticLights[i]), c.staticRead) << i;
      // Together with the line above, this demands a light that is either wholly painted or wholly
      // default, so a half-filled one fails.
      EXPECT_EQ(SameLight(set.staticLights[i], kDefaultLight), !c.staticRead) << i;
      EXPECT_EQ(SameLight(set.dynamicLights[i], painted.dynamicLights[i]), c.dynamicRead) << i;
    }
    EXPECT_EQ(set.fogRange, c.fogRead ? 0.75f : 1.0f);
    EXPECT_EQ(set.fogIntensity, c.fogRead ? 0.6f : 1.0f);
    EXPECT_EQ(set.carLights, c.carLightsFlag);
    // The table must be filled however early loading stopped.
    for (int i = 0; i < 6; ++i) EXPECT_NE(set.lightTable[i], nullptr);
  }
}

// A file cut inside a record keeps the records before it and counts as
// missing from that record on, so loading stops there; the cut is logged
// with the file's name instead of passing for a whole file.
TEST_F(SkySetTest, AFileCutInsideARecordCountsAsMissingFromThatRecordOnAndIsLogged) {
  qzSkySet& painted = Painted();
  const std::vector<uint8_t> flare = painted.FlareFileBytes();
  const std::vector<uint8_t> lighting = painted.LightingFileBytes(false);
  const std::vector<uint8_t> dynamic = painted.LightingFileBytes(true);
  struct Case {
    const char* name;
    std::vector<uint8_t> flare, lighting, dynamic;
    const char* file;  // named in the log
    int staticLights;  // read whole
    bool fogRead;
    int dynamicLights;
  };
  // 7 + 2 * 68 + 30 is 173 bytes: the header, lights 0 and 1, and 30 bytes of light 2, so two
  // lights count. 7 + 68 + 67 is 142, one byte short of the end of dynamic light 1, so only light
  // 0 counts.
  const Case cases[] = {
      {"flare cut in its direction", Bytes(flare, 15), lighting, dynamic, "Flare.OVS", 0, false, 0},
      {"lighting cut in light 2", flare, Bytes(lighting, 7 + 2 * 68 + 30), dynamic, "Lighting.OVS", 2, false, 0},
      {"lighting cut in light 0", flare, Bytes(lighting, 12), dynamic, "Lighting.OVS", 0, false, 0},
      {"lighting cut in the fog", flare, Bytes(lighting, 230), dynamic, "Lighting.OVS", 3, false, 0},
      {"dynamic lighting cut in light 1", flare, lighting, Bytes(dynamic, 7 + 68 + 67), "DynamicLighting.OVS", 3, true,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("Skies/Cut/Flare.OVS", c.flare);
    WriteFile("Skies/Cut/Lighting.OVS", c.lighting);
    WriteFile("Skies/Cut/DynamicLighting.OVS", c.dynamic);
    // The file is there in every case, so a false flag at the end can only mean that loading
    // stopped earlier.
    Write("Skies/Cut/CarLights.OVS", "");
    // The capture has to exist before the set, whose constructor does the loading and logging.
    LogCapture log;
    const qzSkySet set(u"Skies\\Cut");
    EXPECT_EQ(log.Count(std::string("Skies\\Cut\\") + c.file + " ends inside"), 1) << log.All();
    // Lights before the cut must equal the painted ones, and the cut light and those after it must
    // not.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(SameLight(set.staticLights[i], painted.staticLights[i]), i < c.staticLights) << i;
      EXPECT_EQ(SameLight(set.dynamicLights[i], painted.dynamicLights[i]), i < c.dynamicLights) << i;
    }
    EXPECT_EQ(set.fogRange, c.fogRead ? 0.75f : 1.0f);
    EXPECT_FALSE(set.carLights) << "loading ended at the cut file";
  }
}

TEST_F(SkySetTest, TheSkyModelLoadsWithTheFolderSearchedForTexturesAndIsDrawnOnTheCamera) {
  qzMeshFile sky = BoxMesh({1000, 1000, 1000}, u"WorldLit.QZS");
  const std::vector<uint8_t> mesh = WriteMeshFile(sky);
  // The model comes from Models, not from the set's folder, which is only searched for textures.
  WriteFile("Models/Sky.QZM", mesh);
  ResourceFactory& textures = qzTextureFactory();
  const std::vector<qzWideString> before = textures.Folders();
  // The same folder already searched stays searched: only the entry the set
  // added goes.
  textures.AddFolder(u"Skies\\Evening1");
  {
    const qzSkySet set(u"Skies\\Evening1");
    ASSERT_NE(set.SkyMesh(), nullptr);
    EXPECT_EQ(set.SkyMesh()->Parent(), static_cast<qzShaderParams*>(&World()));
    // The folder is expected once, from the test's own AddFolder. The set is still alive here, so
    // its entry must go when loading ends, not when the set is destroyed.
    std::vector<qzWideString> expected = before;
    expected.push_back(u"Skies\\Evening1");
    EXPECT_EQ(textures.Folders(), expected);
  }
  // The first call removes the test's entry; the second finds nothing, so the set left no
  // duplicate behind.
  EXPECT_TRUE(textures.RemoveFolder(u"Skies\\Evening1"));
  EXPECT_FALSE(textures.RemoveFolder(u"Skies\\Evening1"));
  EXPECT_EQ(textures.Folders(), before);

  qzSkySet set(u"Skies\\Evening1");
  camera.SetPosition(qzVector3(100, 20, -300));
  camera.Update();
  adapter_->ClearCalls();
  set.DrawSky(&camera);
  EXPECT_GT(Count("DrawIndexedPrimitive"), 0);
  // A tenth of its size, centred on the camera.
  const int32_t worldId = InternShaderVariable(u"World");
  // DrawSky leaves its matrix in the mesh's own World variable, so this is read after the draw.
  const qzShaderVariable* world = set.SkyMesh()->Find(worldId);
  ASSERT_NE(world, nullptr);
  ASSERT_NE(world->Data(), nullptr);
  const auto* m = static_cast<const float*>(world->Data());
  // Transposed: the rows of the shader's matrix are the pose's columns.
  EXPECT_FLOAT_EQ(m[0], 0.1f);
  EXPECT_FLOAT_EQ(m[5], 0.1f);
  EXPECT_FLOAT_EQ(m[10], 0.1f);
  // The position stands unscaled, 100 and not 10: the model is shrunk first and moved to the
  // camera afterwards.
  EXPECT_FLOAT_EQ(m[3], 100.0f);
  EXPECT_FLOAT_EQ(m[7], 20.0f);
  EXPECT_FLOAT_EQ(m[11], -300.0f);
}

}  // namespace
