/*
 * Checks how a ResourceFactory turns a game name into a path, picks a decoder by extension and
 * words its log lines. The fixture registers a folder source after the base set-up and gives one
 * factory two search folders; the tests then write files, query that factory and compare the
 * captured log. The last test reads the process-wide factories and needs no game folder.
 */
#include "engine/files/resource_factory.h"

#include <gtest/gtest.h>

#include "engine/files/folder_source.h"
#include "tests/engine/files/files_fixture.h"

namespace {

class ResourceFactoryTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    qzFileSystem::AddSource(new qzFolderSource);
    factory_.AddFolder(u"Textures");
    // Added second, so searched before Textures: Road.QZT exists in both folders and resolves to
    // MENU\ROAD.QZT.
    factory_.AddFolder(u"Menu");
  }
  ResourceFactory factory_{u"TextureFactory", u"Texture"};
};

TEST_F(ResourceFactoryTest, FindFileTriesTheNameThenTheFoldersLastAddedFirst) {
  Write("Textures/Road.QZT", "");
  Write("Menu/Road.QZT", "");
  Write("Textures/grass.qzt", "");
  LogCapture log;
  const struct {
    const char16_t* name;
    const char16_t* path;
  } cases[] = {
      {u"Road.QZT", u"MENU\\ROAD.QZT"},
      {u"Grass.QZT", u"TEXTURES\\GRASS.QZT"},
      {u"Textures\\Road.QZT", u"Textures\\Road.QZT"},  // readable as given: unchanged
      {u"textures\\road.qzt", u"textures\\road.qzt"},
      {u"Sky.QZT", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(factory_.FindFile(c.name, false), c.path) << qzWideToUtf8(c.name);
  // Passing false keeps the miss on Sky.QZT silent; the empty path is the only sign of it.
  EXPECT_TRUE(log.lines.empty()) << log.All();
}

TEST_F(ResourceFactoryTest, AMissingFileIsReportedWhenAsked) {
  LogCapture log;
  EXPECT_EQ(factory_.FindFile(u"Sky.QZT", true), u"");
  EXPECT_EQ(log.lines, std::vector<std::string>{"TextureFactory: Texture ^1Sky.QZT^7 not found!"});
}

TEST_F(ResourceFactoryTest, DecodersAreChosenByTheUpperCasedExtension) {
  qzResourceDecoder qzt, wav, ogg;
  qzt.extensions = {u".QZT"};
  wav.extensions = {u".WAV"};
  // Claims .WAV as well, so Boom.Wav matches two decoders and registration order decides.
  ogg.extensions = {u".OGG", u".WAV"};
  factory_.AddDecoder(&qzt);
  factory_.AddDecoder(&wav);
  factory_.AddDecoder(&ogg);
  LogCapture log;
  EXPECT_EQ(factory_.FindDecoder(u"Textures\\road.qzt"), &qzt);
  EXPECT_EQ(factory_.FindDecoder(u"Audio\\Boom.Wav"), &wav) << "the first registered wins";
  EXPECT_EQ(factory_.FindDecoder(u"Music.ogg"), &ogg);
  EXPECT_TRUE(log.lines.empty()) << log.All();
  // .QZTX merely starts with .QZT: the whole extension has to match, or the result is null and one
  // line is logged.
  EXPECT_EQ(factory_.FindDecoder(u"Road.QZTX"), nullptr);
  EXPECT_EQ(log.lines, std::vector<std::string>{"TextureFactory: Texture Road.QZTX cannot be decoded!"});
}

TEST(ResourceFactories, TheProcessWideFactoriesAndTheirNames) {
  const struct {
    ResourceFactory& factory;
    const char16_t* name;
    const char16_t* type;
  } cases[] = {
      {qzTextureFactory(), u"TextureFactory", u"Texture"},
      {qzShaderFactory(), u"ShaderFactory", u"Shader"},
      {qzSoundFactory(), u"SoundFactory", u"Sound"},
      {qzModelFactory(), u"ResourceFactory", u"Resource"},
      {qzSkinnedMeshFactory(), u"ResourceFactory", u"Resource"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.factory.FactoryName(), c.name);
    EXPECT_EQ(c.factory.TypeName(), c.type);
  }
  // Both report the same names, so only their addresses tell them apart.
  EXPECT_NE(&qzModelFactory(), &qzSkinnedMeshFactory()) << "two separate objects";
}

}  // namespace
