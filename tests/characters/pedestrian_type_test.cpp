// Pedestrian types: the sample folders read into the registry in listing
// order with their kinds, clips, attacks and sound lists; the name search;
// and the registry filled once per session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/characters/character_fixture.h"
#include "tests/support/command_output.h"
#include "tests/support/log_capture.h"
#include "tools/models/mesh_builder.h"
#include "tools/models/qzm_writer.h"

namespace {

class PedestrianTypeTest : public CharacterTest {
 protected:
  static void Touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
  }
};

std::string Narrow(const qzWideString& s) { return std::string(s.begin(), s.end()); }

TEST_F(PedestrianTypeTest, TheSampleFoldersLoadInListingOrderWithTheirKindsAsPythonListsThem) {
  LoadPedestrianTypes();
  // The folders and kinds as a separate listing of the game folder gives them.
  const std::string listed = CommandOutput(
      "/usr/bin/python3 -c \"import os,sys\n"
      "names=sorted(n for n in os.listdir('Pedestrians') if '.' not in n)\n"
      "for n in names:\n"
      "  u=n.upper(); f=sum(b for p,b in (('TERRORIST',1),('HOOKER',2),('COP',4),('SPECIAL',16)) if u.startswith(p))\n"
      "  print(n, f or 8)\"");
  std::string ours;
  for (const auto& type : qzPedestrianTypes) ours += Narrow(type->name) + " " + std::to_string(type->kindFlags) + "\n";
  EXPECT_EQ(ours, listed);
  ASSERT_EQ(qzPedestrianTypes.size(), 3u);

  const qzPedestrianType& hooker = *FindPedestrianType(u"hooker");
  EXPECT_EQ(Narrow(hooker.skeletonFile), "Pedestrians\\HOOKER1\\Body.QZSK");
  EXPECT_NE(hooker.body2, nullptr) << "her second body";
  EXPECT_EQ(FindPedestrianType(u"BOB")->body2, nullptr);
  for (const qzAnimation* clip : {hooker.walk.get(), hooker.run.get(), hooker.show1.get(), hooker.show2.get(),
                                  hooker.pray.get(), hooker.walkRShoot.get()}) {
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->KeyCount(), 1);
  }
  // The box holds the posed figure: about 26 units tall at the pedestrian scale.
  EXPECT_NEAR(hooker.size.y * qzPedestrianScale, 26.0f, 3.0f);
  EXPECT_NEAR(hooker.boundsCentre.y, -19.0f + hooker.size.y * 0.5f, 0.5f) << "the rest mesh stands 10 below the posed";

  const qzPedestrianType& terrorist = *FindPedestrianType(u"TERRORIST1");
  ASSERT_EQ(terrorist.attackAnimations.size(), 3u);
  EXPECT_EQ(terrorist.highAttackCount, 2);
  EXPECT_EQ(Narrow(terrorist.attackSounds[0]), "Pedestrians\\TERRORIST1\\AttackH1.WAV");
  EXPECT_EQ(Narrow(terrorist.attackSounds[1]), "Pedestrians\\TERRORIST1\\AttackH2.WAV");
  EXPECT_EQ(Narrow(terrorist.attackSounds[2]), "Pedestrians\\TERRORIST1\\AttackL1.WAV");
  EXPECT_EQ(terrorist.gunFireSounds, std::vector<qzWideString>{u"Pedestrians\\TERRORIST1\\gun_fire1.WAV"});
  EXPECT_EQ(terrorist.screamSounds.size(), 1u);
  EXPECT_FLOAT_EQ(terrorist.walkSpeed, 20.0f);
  EXPECT_FLOAT_EQ(terrorist.runSpeed, 60.0f);
  EXPECT_FLOAT_EQ(terrorist.strafeSpeed, 20.0f);
}

TEST_F(PedestrianTypeTest, NamesAndKinds) {
  for (const char* folder : {"TERRORIST1", "TERRORIST2", "HOOKER_RED", "COPPER", "SPECIALIST", "ZED"})
    Touch(std::string("Pedestrians/") + folder + "/Hit1.WAV");
  std::filesystem::remove_all("Pedestrians/BOB");
  std::filesystem::remove_all("Pedestrians/HOOKER1");
  LoadPedestrianTypes();
  struct Row {
    const char16_t* asked;
    const char* found;
    uint32_t kind;
  };
  const Row rows[] = {
      {u"terrorist", "TERRORIST1", qzPedTerrorist},  // the first in listing order, by prefix, any case
      {u"TERRORIST2", "TERRORIST2", qzPedTerrorist},
      {u"hooker", "HOOKER_RED", qzPedHooker},
      {u"COPPER", "COPPER", qzPedCop},
      {u"special", "SPECIALIST", qzPedSpecial},
      {u"ZED", "ZED", qzPedOrdinary},
  };
  for (const Row& row : rows) {
    const qzPedestrianType* type = FindPedestrianType(row.asked);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Narrow(type->name), row.found);
    EXPECT_EQ(type->kindFlags, row.kind) << row.found;
  }
  LogCapture log;
  const qzPedestrianType* fallback = FindPedestrianType(u"Nobody");
  EXPECT_EQ(fallback, qzPedestrianTypes.front().get()) << "the first type";
  EXPECT_TRUE(log.Saw("Unable to find Ped: Nobody"));
}

// The loading screen reads the types and the world's marker stage asks
// again while the same mission loads: the second call built a second set
// over the first, which was lost. A filled registry stays as it is.
TEST_F(PedestrianTypeTest, ASecondLoadKeepsTheFilledRegistry) {
  LoadPedestrianTypes();
  ASSERT_FALSE(qzPedestrianTypes.empty());
  const qzPedestrianType* first = qzPedestrianTypes.front().get();
  LoadPedestrianTypes();
  EXPECT_EQ(qzPedestrianTypes.size(), 3u);
  EXPECT_EQ(qzPedestrianTypes.front().get(), first);
}

// With no type folders the search used to read the first of no types; it
// answers none after its line, and callers skip.
TEST_F(PedestrianTypeTest, WithNoTypesTheSearchAnswersNone) {
  std::filesystem::remove_all("Pedestrians");
  LoadPedestrianTypes();
  LogCapture log;
  EXPECT_EQ(FindPedestrianType(u"BOB"), nullptr);
  EXPECT_TRUE(log.Saw("Unable to find Ped: BOB"));
}

// A body with no nodes has the bounds of an empty mesh, negative sizes that
// would abort the physics library in a pedestrian's box: the type keeps an
// empty box and names the file.
TEST_F(PedestrianTypeTest, ABodyWithoutUsableBoundsLeavesAnEmptyBox) {
  std::filesystem::remove_all("Pedestrians");
  qzMeshBuilder empty(true);
  empty.AddMaterial(u"QZSKIN.QZS");
  qzMeshFile file = empty.Build(u"Body");
  file.nodes.clear();
  const std::vector<uint8_t> bytes = WriteMeshFile(file);
  std::filesystem::create_directories("Pedestrians/HOLLOW");
  Write("Pedestrians/HOLLOW/Body.QZM", std::string(bytes.begin(), bytes.end()));
  LogCapture log;
  LoadPedestrianTypes();
  ASSERT_EQ(qzPedestrianTypes.size(), 1u);
  EXPECT_EQ(qzPedestrianTypes[0]->size, qzVector3(0, 0, 0));
  EXPECT_TRUE(log.Saw("Pedestrians\\HOLLOW\\Body.QZM has no usable bounds"));
}

}  // namespace
