// Mission files from outside: the layout the writer makes, references and
// strings, round trips against the independent writer's bytes, factories and
// the loader's messages.
#include <filesystem>
#include <fstream>

#include "script/flow_actions.h"
#include "script/logic_triggers.h"
#include "script/start_trigger.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/script/script_fixture.h"

namespace {

using ScriptFiles = ScriptTest;

// The nineteen bytes are the three letters and four four-byte integers, low byte first: 3 + 4 * 4
// = 19. The 35 is the version that saving writes.
TEST_F(ScriptFiles, AnEmptyRootListIsTheNineteenByteHeader) {
  EXPECT_EQ(Save({}), (std::vector<uint8_t>{'Q', 'Z', '2', 0, 0, 0, 0, 5, 0, 0, 0, 35, 0, 0, 0, 0, 0, 0, 0}));
}

// Each case: a description, loaded and saved again, gives the writer's bytes.
struct RoundTripCase {
  // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
  // characters googletest accepts there.
  const char* name;
  const char* description;
};

class ScriptRoundTrip : public ScriptTest, public ::testing::WithParamInterface<RoundTripCase> {};

// The expected bytes come from the mission writer and not from an earlier save, so a field that
// the loader drops or the saver puts in another order shows up as a difference.
TEST_P(ScriptRoundTrip, SavingWhatWasLoadedGivesTheSameBytes) {
  const std::vector<uint8_t> written = Mission(GetParam().description);
  EXPECT_EQ(Save(LoadBytes(written)), written);
}

// The small cases each bend one reference or string rule. In "null b null b" a null stands ahead
// of a repeated target, so the second b matches only if saver and writer number the null alike.
// The large case reaches its nodes through the start node's target list, and its place node is its
// own parent. A class or field added to the format needs a line here to be covered.
INSTANTIATE_TEST_SUITE_P(
    References, ScriptRoundTrip,
    ::testing::Values(RoundTripCase{"SelfReference", "roots n\nnode n qzDummyTrigger\n targets n n"},
                      RoundTripCase{"SharedTarget",
                                    "roots a b\nnode a qzDummyTrigger\n targets c\nnode b qzDummyTrigger\n targets c\n"
                                    "node c qzDelayTrigger"},
                      RoundTripCase{"NullTargetTakesAnIndex",
                                    "roots a\nnode a qzDummyTrigger\n targets null b null b\n"
                                    "node b qzDelayTrigger"},
                      RoundTripCase{"NullRoot", "roots null a\nnode a qzEnableTrigger"},
                      RoundTripCase{"StringBytes", "roots a\nnode a qzTextNote\n text \"caf\\xE9 \\x01\\xFF\""},
                      RoundTripCase{"EveryClassAtThirtyFive", R"(
version 35
roots start
node start qzStartTrigger
  pauseOnStart 1
  allowStart 1
  missionName 100
  missionDescription 101
  internalName "Docks"
  imageName "Docks.QZT"
  multiplayer 1
  team 0 7 "Red" "Rouge"
  team 3 9
  respect 5
  money -6
  contacts 7
  aiMode 4
  playOnce 0
  forcedCar 1 "Scooter1" 2
  forcedCar 3 "Van" -1
  rect 1 2 3 4
  targets count delay disable dummy enable key random time compare control place cache param clean link scalar note
node count qzCountTrigger
  initialCount 4
  limit -3
  operator 6
node delay qzDelayTrigger
node disable qzDisableTrigger
  targets count
node dummy qzDummyTrigger
node enable qzEnableTrigger
  targets count
node key qzKeyTrigger
  mode 2
  keys 1 2 3 4
node random qzRandomTrigger
  pickCount 3
  targets count delay
node time qzTimeTrigger
  duration 2.5
node compare qzCompareTrigger
  mode 1
  secondSources cache
  firstSources random null
  alternateTargets dummy
node control qzControlItem
  subjects cache
  item 3
  action 0
  driverTarget place
  lastEntityOnly 1
node place qzTriggerTarget
  position 1 2 3
  rotation 0 0.70710677 0 0.70710677
  parent place
node cache qzEntityCache
node param qzScriptParameter
  name "Players"
node clean qzScriptClean
  cleanWorld 0
  destroyNodes 1
node link qzScriptLink
  scriptName "Next"
node scalar qzTimeScalar
  scalar 0.25
  fadeIn 1
  wait 2
  fadeOut 3
node note qzTextNote
  text "note"
)"}),
    [](const auto& info) { return std::string(info.param.name); });

// IDs follow the order in which records are met: a takes kFirstId, c the next and b the one after.
TEST_F(ScriptFiles, ReferencesResolveToTheNewEntityIds) {
  const auto roots = Load(
      "roots a b\nnode a qzDummyTrigger\n targets a c null c\nnode b qzDummyTrigger\n targets c\n"
      "node c qzDelayTrigger");
  ASSERT_EQ(roots.size(), 2u);
  auto* a = Node<qzDummyTrigger>(roots[0]);
  auto* b = Node<qzDummyTrigger>(roots[1]);
  // Stops the test before a null node is dereferenced below.
  ASSERT_TRUE(a && b);
  // c is defined inside a's record, so it is made before b.
  EXPECT_EQ(roots, (std::vector<int32_t>{kFirstId, kFirstId + 2}));
  // A null target loads as 0 and keeps its slot, and the repeated c stays in the list twice.
  EXPECT_EQ(a->targets, (std::vector<int32_t>{kFirstId, kFirstId + 1, 0, kFirstId + 1}));
  // b's mention of c leads back to the entity made within a's record; a second copy would have
  // another ID.
  EXPECT_EQ(b->targets, (std::vector<int32_t>{kFirstId + 1}));
  EXPECT_NE(Node<qzDelayTrigger>(kFirstId + 1), nullptr);
}

TEST_F(ScriptFiles, AReferenceToAnEntityTheSceneDoesNotHoldIsWrittenAsNull) {
  auto* a = new qzDummyTrigger;
  scene.AddEntity(a);
  // 555 is no entity's ID here. Its slot is kept as null, so a's reference to itself stays second
  // in the list.
  a->targets = {555, a->GetId()};
  EXPECT_EQ(Save({a->GetId()}), Mission("roots a\nnode a qzDummyTrigger\n targets null a"));
}

TEST_F(ScriptFiles, StringsKeepTheLowByteOfEachCharacter) {
  auto* note = new qzTextNote;
  scene.AddEntity(note);
  // 0x263A does not fit in one byte and is cut to 0x3A, while 0xE9 and x pass unchanged.
  note->text = {0xE9, 0x263A, u'x'};
  EXPECT_EQ(Save({note->GetId()}), Mission("roots n\nnode n qzTextNote\n text \"\\xE9\\x3Ax\""));
  const auto roots = Load("roots n\nnode n qzTextNote\n text \"\\xE9\"");
  // The byte must come back as 0xE9; widened as a signed char it would be 0xFFE9.
  EXPECT_EQ(Node<qzTextNote>(roots.at(0))->text, (qzWideString{0xE9}));
}

// Adds nothing to its base, so only its C++ class tells which factory made a node.
class DummyTwin : public qzDummyTrigger {};

TEST_F(ScriptFiles, TheFirstFactoryRegisteredForAClassWins) {
  struct TwinFactory : qzNodeFactory {
    // Taking the dummy trigger's own type ID makes this factory compete with the regular one for
    // the same records.
    TwinFactory() : qzNodeFactory(qzDummyTrigger::kType.id) {}
    qzEntity* Create() override { return new DummyTwin; }
  } twin;
  BuildScriptFactoryList();
  const std::vector<uint8_t> bytes = Mission("roots a\nnode a qzDummyTrigger");
  qzMemoryReadStream stream(u"Twin.qzScript", bytes.data(), static_cast<int32_t>(bytes.size()));
  qzSerializeLoad reader;
  reader.scene = &scene;
  // The twin has to be registered before the script factories; with the two calls swapped the
  // regular factory would be first and the last check would fail.
  reader.RegisterFactory(&twin);
  RegisterScriptFactories(reader);
  std::vector<int32_t> roots;
  reader.LoadStream(stream, roots, true);
  EXPECT_NE(Node<DummyTwin>(roots.at(0)), nullptr);
}

TEST_F(ScriptFiles, OlderFilesSaveAsThirtyFiveWithTheDefaultsOfTheirMissingFields) {
  int32_t version = 0;
  const auto roots = LoadBytes(Mission(R"(
version 12
roots start
node start qzStartTrigger
  allowStart 1
  playOnce 0
  targets compare
node compare qzCompareTrigger
  mode 1
  alternateTargets compare
)"),
                               true, &version);
  EXPECT_EQ(version, 12);
  // The expected mission names no version and neither allowStart nor playOnce, so the values given
  // for them in the version 12 description must leave nothing in the saved file beyond what a
  // default start node writes. The compare node's mode and its reference to itself do carry over.
  EXPECT_EQ(Save(roots), Mission("roots start\nnode start qzStartTrigger\n targets compare\n"
                                 "node compare qzCompareTrigger\n mode 1\n alternateTargets compare"));
}

// Works on real files in a game folder, so each test builds its own scene and writer.
class ScriptFileSaving : public GameFolderTest {};

TEST_F(ScriptFileSaving, SaveFileWritesTheWholeFileOrWarnsNamingThePath) {
  OwningScene scene;
  auto* node = new qzTextNote;
  scene.AddEntity(node);
  qzSerializeSave writer;
  writer.scene = &scene;
  ASSERT_TRUE(writer.SaveObject(u"Scripts\\Saved.qzScript", node->GetId()));
  // The path was saved with a backslash and is read back with a forward slash. The lambda turns
  // the writer's bytes into a string to match what ReadFileBytes is compared as.
  EXPECT_EQ(ReadFileBytes("Scripts/Saved.qzScript"), [] {
    std::vector<uint8_t> bytes;
    std::string error;
    WriteMission("roots n\nnode n qzTextNote", bytes, error);
    return std::string(bytes.begin(), bytes.end());
  }());
  // A plain file cannot hold another, so saving below Blocker fails without any change to
  // permissions. The temporary stream closes at the end of this statement, so the file is in place
  // before the save.
  std::ofstream("Blocker") << "a file where a folder would have to be";
  LogCapture log;
  qzSerializeSave second;
  second.scene = &scene;
  EXPECT_FALSE(second.SaveFile(u"Blocker\\Mission.qzScript", {node->GetId()}));
  // Exactly one warning is expected, with the path spelled as the caller gave it.
  EXPECT_EQ(log.Count("Blocker\\Mission.qzScript cannot be written"), 1) << log.lines.size();
}

}  // namespace
