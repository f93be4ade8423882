// Driver bodies: body files of every version as python3-construct lays them
// out (body_format.py), the refusals of files that lie about their sizes or
// hold values the physics library aborts on, the move tables with their
// attribute codes and combo chains, and xmllint's judgement of broken XML.
#include "characters/player_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/hash.h"
#include "engine/core/wide_string.h"
#include "engine/files/folder_source.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/support/refusal_lines.h"
#include "tools/characters/body_file_writer.h"
#include "tools/models/qza_writer.h"
#include "tools/models/qzsk_writer.h"

namespace {

// Path of the python script that serves as the second opinion on the file layout.
// CORVANTIS_SOURCE_DIR points at the source tree; without it the path is taken relative to the
// current directory.
std::string FormatScript() {
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/characters/body_format.py";
}

// The children are copied into the bone, so a subtree has to be complete before it is handed to
// its parent. The index stays unset here; SmallSkeleton numbers the finished tree.
qzBone MakeBone(const char16_t* name, const qzVector3& head, const qzVector3& tail, std::vector<qzBone> children = {}) {
  qzBone bone;
  bone.name = name;
  bone.head = head;
  bone.tail = tail;
  bone.shapeSize = qzVector3(1.0f, 1.0f, 1.0f);
  bone.children.Assign(static_cast<int32_t>(children.size()), qzBone());
  for (size_t i = 0; i < children.size(); ++i) bone.children[static_cast<int32_t>(i)] = children[i];
  return bone;
}

// Root - Hips - {Spine - Head, LeftArm}: four pairs, the Head pair two deep.
std::vector<qzBone> SmallSkeleton() {
  qzBone head = MakeBone(u"Head", qzVector3(0, 20, 0), qzVector3(0, 24, 0));
  qzBone spine = MakeBone(u"Spine", qzVector3(0, 10, 0), qzVector3(0, 20, 0), {head});
  qzBone arm = MakeBone(u"LeftArm", qzVector3(2, 18, 0), qzVector3(8, 18, 0));
  qzBone hips = MakeBone(u"Hips", qzVector3(0, 8, 0), qzVector3(0, 10, 0), {spine, arm});
  qzBone root = MakeBone(u"Root", qzVector3(0, 0, 0), qzVector3(0, 8, 0), {hips});
  // Numbers the bones parent first, then each child's whole subtree: Root 0, Hips 1, Spine 2, Head
  // 3, LeftArm 4. Later tests rely on this order, for the bone name list and for damage bones 3
  // and 4. The lambda is held in a std::function so that it can call itself.
  int32_t index = 0;
  std::function<void(qzBone&)> number = [&](qzBone& b) {
    b.index = index++;
    for (qzBone& c : b.children) number(c);
  };
  number(root);
  return {root};
}

// Gives each test a game folder holding a skeleton for "Rig" but no body file. A test that wants
// Players/Rig.QZC makes it with Build or WriteBytes, and one that doesn't sees the defaults
// derived from the skeleton.
class PlayerBodyTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    qzFileSystem::AddSource(new qzFolderSource);
    const std::vector<uint8_t> skeleton = WriteSkeletonFile(SmallSkeleton());
    Write("Players/Rig/Body.QZSK", std::string(skeleton.begin(), skeleton.end()));
  }
  void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The range constructor keeps zero bytes, which these binary files are full of; building the
    // string from a plain char pointer would stop at the first one.
    Write(path, std::string(bytes.begin(), bytes.end()));
  }
  // Builds "Players/Rig.QZC" with body_format.py.
  void Build(const std::vector<std::string>& args) {
    std::string command = "/usr/bin/python3 '" + FormatScript() + "' build Players/Rig.QZC";
    // Single quotes keep the shell from touching the backslashes in arguments such as
    // move=Moves\M.xml. An argument must therefore not contain a single quote itself.
    for (const std::string& a : args) command += " '" + a + "'";
    Run(command);
  }
  static const qzJointEntry* Joint(qzPlayerBody& body, const char16_t* parent, const char16_t* child) {
    return body.FindJoint(parent, child);
  }
};

// The default entries, one per parent/child pair in depth-first order.
void ExpectDefaults(qzPlayerBody& body) {
  // The loop below indexes four entries, so the size is asserted first. A failed ASSERT leaves
  // only this helper; the calling test records the failure and carries on.
  ASSERT_EQ(body.joints.size(), 4u);
  // The third column is how far the parent lies below the root: Root 0, Hips 1, Spine 2. LeftArm
  // comes last because the Spine branch is followed down to Head before the next child of Hips,
  // and its depth drops back to 1.
  const char* expected[][3] = {
      {"Root", "Hips", "0"}, {"Hips", "Spine", "1"}, {"Spine", "Head", "2"}, {"Hips", "LeftArm", "1"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(qzWideToUtf8(body.joints[i].parentName), expected[i][0]);
    EXPECT_EQ(qzWideToUtf8(body.joints[i].childName), expected[i][1]);
    EXPECT_EQ(body.joints[i].depth, std::stoi(expected[i][2]));
    EXPECT_EQ(body.joints[i].mass, 10.0f);
    EXPECT_EQ(body.joints[i].valueB, 2u);
    EXPECT_EQ(body.joints[i].limit1Enabled, 0);
  }
}

TEST_F(PlayerBodyTest, TheBodyNamesItsFolderAndBonesAndMakesOneDefaultEntryPerPair) {
  qzPlayerBody body;
  // Load answers false because there is no body file, yet the names, bones and default joints
  // checked below are filled in all the same.
  EXPECT_FALSE(body.Load(u"Rig.QZC")) << "no body file";
  EXPECT_EQ(qzWideToUtf8(body.name), "Rig");
  EXPECT_EQ(qzWideToUtf8(body.folder), "Players\\Rig");
  EXPECT_EQ(body.nameHash, HashNameUpper(u"rig"));
  std::vector<std::string> bones;
  for (const qzWideString& b : body.boneNames) bones.push_back(qzWideToUtf8(b));
  // Bone names are held in upper case and in index order, while the joint entries keep the
  // skeleton's own spelling, as ExpectDefaults checks.
  EXPECT_EQ(bones, (std::vector<std::string>{"ROOT", "HIPS", "SPINE", "HEAD", "LEFTARM"}));
  ExpectDefaults(body);
  EXPECT_TRUE(body.moves.empty());
}

TEST_F(PlayerBodyTest, EveryVersionReadsItsValuesAndOnlyVersionTwoOnListsMoveFiles) {
  Write("Moves/M.xml", "<Move Key=\"AK_RUN\"/>");
  struct Row {
    int version;
    bool enabledStored, movesStored;
  };
  // Version 1 adds the two limit flags and version 2 the move list. Version 9 stands for any
  // higher number, which reads like 2.
  const Row rows[] = {{0, false, false}, {1, true, false}, {2, true, true}, {9, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE("version " + std::to_string(row.version));
    // After the two names come mass, valueB, then the first limit's flag, low, high and two joint
    // values, and the same five for the second limit. The flags are given as 1 at every version,
    // so a 0 read back means the version doesn't store them.
    Build({"version=" + std::to_string(row.version), "joint=Spine,Head,3.5,7,1,-45,30,1,2,1,-10,10,3,4",
           // A pair the skeleton lacks stays in the body; a long name reads whole.
           "joint=Tail," + std::string(300, 'X') + ",2,2,0,0,0,0,0,0,0,0,0,0", "move=Moves\\M.xml"});
    qzPlayerBody body;
    EXPECT_TRUE(body.Load(u"Rig.QZC"));
    // Four default pairs plus the stray Tail pair. The Spine-Head entry overwrites its default in
    // place instead of adding a sixth.
    ASSERT_EQ(body.joints.size(), 5u);
    const qzJointEntry& e = *Joint(body, u"Spine", u"Head");
    EXPECT_EQ(e.depth, 2) << "the skeleton's depth stays";
    EXPECT_EQ(e.mass, 3.5f);
    EXPECT_EQ(e.valueB, 7u);
    EXPECT_EQ(e.limit1Enabled, row.enabledStored ? 1 : 0);
    EXPECT_EQ(e.limit2Enabled, row.enabledStored ? 1 : 0);
    EXPECT_EQ(e.limit1Low, -45.0f);
    EXPECT_EQ(e.limit1High, 30.0f);
    EXPECT_EQ(e.limit2Low, -10.0f);
    EXPECT_EQ(e.limit2High, 10.0f);
    EXPECT_EQ(e.jointValues[0], 1.0f);
    EXPECT_EQ(e.jointValues[3], 4.0f);
    EXPECT_EQ(Joint(body, u"Hips", u"Spine")->mass, 10.0f) << "untouched pairs keep the defaults";
    const qzJointEntry& stray = body.joints.back();
    EXPECT_EQ(qzWideToUtf8(stray.parentName), "Tail");
    EXPECT_EQ(stray.childName.size(), 300u);
    EXPECT_EQ(stray.mass, 2.0f);
    EXPECT_EQ(body.moves.size(), row.movesStored ? 1u : 0u);
    if (row.movesStored) {
      EXPECT_EQ(body.moves[0]->key, qzActionRun);
    }
  }
  // The exact names decide: "head" is not "Head", so it is a further pair.
  Build({"version=1", "joint=Spine,head,4,2,0,0,0,0,0,0,0,0,0,0"});
  qzPlayerBody body;
  body.Load(u"Rig.QZC");
  EXPECT_EQ(Joint(body, u"Spine", u"Head")->mass, 10.0f);
  EXPECT_EQ(Joint(body, u"Spine", u"head")->mass, 4.0f);
}

// What the writer makes, python reads back field for field, at every version.
TEST_F(PlayerBodyTest, TheWritersFilesParseAsPythonLaysThemOut) {
  for (int32_t version : {0, 1, 2}) {
    qzBodyFileFields fields;
    fields.version = version;
    qzJointEntry e;
    e.parentName = u"Hips";
    e.childName = u"Spine";
    // 0.1 has no exact 32-bit form, so python, which widens the float to a double, prints
    // 0.10000000149011612. The other values are exact in binary and print short.
    e.mass = 0.1f;
    e.valueB = 5;
    e.limit1Enabled = 1;
    e.limit1Low = -12.5f;
    e.limit1High = 40.0f;
    e.jointValues[0] = 1.25f;
    e.jointValues[1] = 2.5f;
    e.limit2Enabled = 1;
    e.limit2Low = -3.0f;
    e.limit2High = 3.0f;
    e.jointValues[2] = 7.0f;
    e.jointValues[3] = 8.0f;
    fields.joints = {e};
    // Set at every version on purpose: the writer has to leave the list out below version 2, and
    // the flags out at version 0, as the expected text spells out.
    fields.moveFiles = {u"Moves\\A.xml", u"Moves\\B.xml"};
    WriteBytes("Players/Written.QZC", WriteBodyFile(fields));
    const std::string expected = "version=" + std::to_string(version) + "\njoint=Hips,Spine,0.10000000149011612,5," +
                                 (version > 0 ? "1" : "0") + ",-12.5,40.0,1.25,2.5," + (version > 0 ? "1" : "0") +
                                 ",-3.0,3.0,7.0,8.0\n" + (version > 1 ? "move=Moves\\A.xml\nmove=Moves\\B.xml\n" : "");
    EXPECT_EQ(Run("/usr/bin/python3 '" + FormatScript() + "' parse Players/Written.QZC"), expected)
        << "version " << version;
  }
}

// A body file that lies about its sizes, or holds a value the physics
// library aborts on (not a number, a mass not above 0), is refused whole:
// the body keeps its defaults and loads no moves, and one line says where.
TEST_F(PlayerBodyTest, ALyingOrUnphysicalBodyFileIsRefusedWholeAndTheBodyKeepsItsDefaults) {
  // The move file exists, so in the rows whose body names it an empty move table shows that the
  // refusal came first, not that the file was missing.
  Write("Moves/M.xml", "<Move Key=\"AK_RUN\"/>");
  const std::string good = "joint=Spine,Head,3,2,0,0,0,0,0,0,0,0,0,0";
  // Puts a chosen mass and first low limit into an otherwise ordinary entry, the two fields the
  // not-finite and not-above-0 rows spoil.
  auto entryWith = [](const std::string& mass, const std::string& low) {
    return "joint=Hips,Spine," + mass + ",2,1," + low + ",5,0,0,0,0,0,0,0";
  };
  struct Row {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    const char* reason;  // empty: ignored without a line
    // Byte offset the refusal line must name. A negative value means the offset isn't checked.
    long at;
  };
  auto built = [&](std::vector<std::string> args) {
    // The file is built only when the row runs, since all rows share one path. args is captured by
    // copy because the outer lambda's parameter is gone by then.
    return [this, args] {
      Build(args);
      std::ifstream in(Path("Players/Rig.QZC"), std::ios::binary);
      return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
  };
  // Overwrites one 32-bit field of a good file, lowest byte first: 1000 becomes E8 03 00 00 and -1
  // becomes four FF bytes. In these rows both names take 17 bytes with their length fields, so the
  // mass sits at 19 + 17 = 36, the first low limit 12 further at 48, and the move count after
  // twelve 4-byte values at 36 + 48 = 84.
  auto patched = [&](std::vector<std::string> args, size_t at, int32_t value) {
    return [this, args, at, value] {
      Build(args);
      std::ifstream in(Path("Players/Rig.QZC"), std::ios::binary);
      std::vector<uint8_t> b(std::istreambuf_iterator<char>(in), {});
      for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
      return b;
    };
  };
  // Header: "QZ2" 0-2, two ints 3-10, version 11, count 15; the first entry at 19.
  // Entry: parent name (4 + 5 "Spine"... ) per row below.
  const Row rows[] = {
      {"nine bytes", [] { return std::vector<uint8_t>{'Q', 'Z', '2', 0, 0, 0, 0, 0, 0}; }, "", -1},
      {"another tag", [] { return std::vector<uint8_t>(40, 'A'); }, "", -1},
      {"a count past the bytes", patched({"version=2", good, "move=Moves\\M.xml"}, 15, 1000),
       "1000 joint entries do not fit", 15},
      {"a negative count", patched({"version=2", good}, 15, -1), "-1 joint entries do not fit", 15},
      {"a name past the bytes", patched({"version=2", good}, 19, 100000), "a string of 100000 characters", 19},
      {"a mass that is not a number", built({"version=2", entryWith("nan", "0"), "move=Moves\\M.xml"}),
       "the mass of entry 0 is not a finite number", 19 + 8 + 4 + 5},
      {"a mass of 0", built({"version=2", entryWith("0", "0")}), "the mass of entry 0 is not above 0", 36},
      {"a negative mass", built({"version=2", entryWith("-1", "0")}), "not above 0", 36},
      {"an infinite limit", built({"version=1", entryWith("1", "inf")}), "first low limit of entry 0 is not a finite",
       36 + 12},
      {"a cut entry",
       [&] {
         auto b = built({"version=2", good, good})();
         // Each entry is 17 + 48 = 65 bytes, so the whole file is 19 + 130 + 4 = 153. Losing 20
         // takes the move count and the last 16 bytes of the second entry, so the first entry is
         // intact and must still not be applied.
         b.resize(b.size() - 20);
         return b;
       },
       "the file ends early", -2},
      {"a move count past the bytes", patched({"version=2", good}, 19 + 8 + 5 + 4 + 48, 5000),
       "5000 move files do not fit", 19 + 8 + 5 + 4 + 48},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteBytes("Players/Rig.QZC", row.bytes());
    LogCapture log;
    qzPlayerBody body;
    EXPECT_FALSE(body.Load(u"Rig.QZC"));
    ExpectDefaults(body);
    EXPECT_TRUE(body.moves.empty());
    EXPECT_TRUE(body.moveTable.empty()) << "no move file is read";
    // Files too short for a header or with another tag are passed over silently; the rest must
    // leave exactly one line.
    if (!*row.reason) {
      EXPECT_EQ(log.Count("Rig.QZC"), 0) << log.All();
      continue;
    }
    ASSERT_EQ(log.Count("Players\\Rig.QZC is not a valid body file: "), 1) << log.All();
    EXPECT_TRUE(log.Saw(row.reason)) << log.All();
    if (row.at >= 0) {
      EXPECT_EQ(RefusedAt(log.lines), row.at) << log.All();
    }
  }
}

class MoveTableTest : public PlayerBodyTest {
 protected:
  void SetUp() override {
    PlayerBodyTest::SetUp();
    // No body file exists here, so the result is false and ignored. The load is needed for the
    // bone names that DamageBone is looked up in.
    body.Load(u"Rig.QZC");
  }
  // Returns the record LoadMove added, whether freshly parsed or taken from the table, or null
  // when it added none. The list is new on each call, so nothing carries over from an earlier one.
  qzMoveRecord* Load(const char* file) {
    std::vector<qzMoveRecord*> list;
    body.LoadMove(WideFromNarrow(file), list);
    return list.empty() ? nullptr : list.back();
  }
  qzPlayerBody body;
};

TEST_F(MoveTableTest, EveryAttributeAppliesWhateverItsCaseAndElement) {
  // Two keys, so that the loaded Punch animation can be told from the empty one a missing file
  // gives, which has none.
  qzAnimationClip clip;
  clip.channels = {u"Head"};
  clip.keys.resize(2);
  for (auto& key : clip.keys) {
    key.duration = 0.5f;
    key.samples.resize(1);
  }
  WriteBytes("Moves/Punch.QZA", WriteAnimationFile(clip));
  struct Code {
    const char* value;
    int32_t code;
  };
  // Punches and kicks are plain numbers, while walk, run and jump are single bits that can be
  // combined. AK_FLY is no known name and reads as 0.
  const Code codes[] = {{"AK_HIPUNCH", 1}, {"ak_lopunch", 2}, {"Ak_HiKick", 3}, {"AK_LOKICK", 4},
                        {"AK_WALK", 32},   {"AK_RUN", 64},    {"AK_JUMP", 128}, {"AK_FLY", 0}};
  for (const Code& c : codes) {
    // Each code gets a file of its own, since a name already in the move table isn't parsed again.
    // The two modifiers sit on different elements and are or-ed together: AK_HIPUNCH gives 1 | 128
    // = 129.
    Write(std::string("Moves/") + c.value + ".xml", std::string("<Move Key=\"") + c.value + "\"><Mod KEYMODIFIER=\"" +
                                                        c.value + "\"/><x keymodifier=\"AK_JUMP\"/></Move>");
    qzMoveRecord* move = Load((std::string("Moves\\") + c.value + ".xml").c_str());
    ASSERT_NE(move, nullptr) << c.value;
    EXPECT_EQ(move->key, c.code) << c.value;
    EXPECT_EQ(move->keyModifier, c.code | qzActionJump) << c.value << ": modifiers gather";
  }

  // Mixes the case of attribute names, spreads DamageBone over several elements and adds an
  // unknown attribute, Colour, which must do no harm.
  Write("Moves/Full.xml",
        "<Moves><Move begin=\"Moves\\Punch.QZA\" END=\"Moves\\Missing.QZA\" Damage=\"12.5\" force=\"300\" "
        "RagdollTime=\"1.5\" BeginSound=\"Swing.WAV\" hitsound=\"Smack.WAV\" EndSound=\"Grunt.WAV\" Colour=\"red\"/>"
        "<Bones DamageBone=\"head\"/><Bones DamageBone=\"LeftArm\"/><Bones DamageBone=\"Tail\"/></Moves>");
  qzMoveRecord* move = Load("Moves\\Full.xml");
  ASSERT_NE(move, nullptr);
  ASSERT_NE(move->begin, nullptr);
  EXPECT_EQ(move->begin->KeyCount(), 2);
  ASSERT_NE(move->end, nullptr) << "named, though missing: an empty animation";
  EXPECT_EQ(move->end->KeyCount(), 0);
  EXPECT_EQ(move->damage, 12.5f);
  EXPECT_EQ(move->force, 300.0f);
  EXPECT_EQ(move->ragdollTime, 1.5f);
  EXPECT_EQ(qzWideToUtf8(move->beginSound), "Swing.WAV");
  EXPECT_EQ(qzWideToUtf8(move->hitSound), "Smack.WAV");
  EXPECT_EQ(qzWideToUtf8(move->endSound), "Grunt.WAV");
  EXPECT_EQ(move->damageBones, (std::vector<int32_t>{3, 4})) << "HEAD and LEFTARM; an unknown bone adds nothing";
  EXPECT_EQ(Load("Moves\\Codes.xml"), nullptr) << "a missing file adds nothing";
  // With no begin attribute the pointer stays null, unlike the missing file above, which was named
  // and so got an empty animation.
  Write("Moves/Bare.xml", "<Move/>");
  move = Load("Moves\\Bare.xml");
  EXPECT_EQ(move->begin, nullptr);
  EXPECT_EQ(move->key, 0);
}

TEST_F(MoveTableTest, CombosThatLoopBackParseEachFileOnceAndShareTheirRecords) {
  Write("Moves/Hi.xml", "<Move Key=\"AK_HIPUNCH\" Combo=\"Moves\\Lo.xml\"/>");
  Write("Moves/Lo.xml", "<Move Key=\"AK_LOPUNCH\" Combo=\"Moves\\Hi.xml\" Damage=\"4\"/>");
  // Loading Hi meets Lo, and Lo names Hi again while Hi is still being parsed. That ends only if a
  // record is in the table before its own combos are followed.
  qzMoveRecord* hi = Load("Moves\\Hi.xml");
  ASSERT_NE(hi, nullptr);
  ASSERT_EQ(hi->combos.size(), 1u);
  qzMoveRecord* lo = hi->combos[0];
  EXPECT_EQ(lo->key, qzActionLoPunch);
  ASSERT_EQ(lo->combos.size(), 1u);
  EXPECT_EQ(lo->combos[0], hi) << "the loop closes on the first record";
  EXPECT_EQ(body.moveTable.size(), 2u);
  EXPECT_EQ(Load("Moves\\Lo.xml"), lo) << "from the table, not parsed again";
  // Damage stands after Combo in Lo.xml, so this also shows that the rest of the element still
  // reaches the right record once the nested load returns.
  EXPECT_EQ(lo->damage, 4.0f);
}

// Each combo parses inside its parent's handler: a chain of thousands of
// files would spend the whole stack, so chains stop 64 files deep.
TEST_F(MoveTableTest, ACombosChainStopsSixtyFourFilesDeepWithALineNamingTheFile) {
  // Well past the limit, so the chain is stopped by depth and not by the missing C200.xml that the
  // last file names.
  const int kFiles = 200;
  for (int i = 0; i < kFiles; ++i)
    Write("Moves/C" + std::to_string(i) + ".xml",
          "<Move Key=\"AK_RUN\" Combo=\"Moves\\C" + std::to_string(i + 1) + ".xml\"/>");
  LogCapture log;
  qzMoveRecord* move = Load("Moves\\C0.xml");
  int depth = 1;
  while (!move->combos.empty()) {
    move = move->combos[0];
    ++depth;
  }
  // C0 counts as the first file, so C63 is the 64th and the last one read. C64 is refused, gets no
  // record in the table and leaves C63 without combos.
  EXPECT_EQ(depth, qzPlayerBody::kMaxComboDepth);
  EXPECT_EQ(body.moveTable.size(), static_cast<size_t>(qzPlayerBody::kMaxComboDepth));
  EXPECT_EQ(log.Count("Moves\\C64.xml is more than 64 move files deep"), 1) << log.All();
}

// xmllint is the judge: "contains errors" appears for exactly the files it
// rejects, and what came before an error is kept.
TEST_F(MoveTableTest, ContainsErrorsExactlyForTheFilesXmllintRejects) {
  struct Row {
    const char* name;
    std::string text;
  };
  // Each text opens with a sound Move element carrying AK_HIKICK, so the key must survive whatever
  // goes wrong later. The two 0xE9 rows differ in the declaration: without one XML is read as
  // UTF-8, where 0xE9 followed by "t" is malformed; declared as ISO-8859-1 it is an ordinary
  // letter.
  const Row rows[] = {
      {"WellFormed", "<?xml version=\"1.0\"?>\n<Move Key=\"AK_HIKICK\"><Hit Damage=\"3\"/></Move>\n"},
      {"Truncated", "<Move Key=\"AK_HIKICK\"><Hit Damage=\"3\"/>"},
      {"BadEntity", "<Move Key=\"AK_HIKICK\"><Hit Damage=\"&nope;\"/></Move>"},
      {"TwoRoots", "<Move Key=\"AK_HIKICK\"/><Move Damage=\"3\"/>"},
      {"EightBit", std::string("<Move Key=\"AK_HIKICK\"><Hit HitSound=\"Gr") + char(0xE9) + "t.WAV\"/></Move>"},
      {"Latin1", std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Move Key=\"AK_HIKICK\" HitSound=\"") +
                     char(0xE9) + "\"/>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = std::string("Moves/") + row.name + ".xml";
    Write(file, row.text);
    // xmllint's own output is thrown away, so only "ok" or "bad" comes back. compare gives 0 on a
    // match, hence the negation.
    const bool rejected =
        !Run("xmllint --noout '" + file + "' >/dev/null 2>&1 && echo ok || echo bad").compare(0, 3, "bad");
    LogCapture log;
    qzMoveRecord* move = Load((std::string("Moves\\") + row.name + ".xml").c_str());
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(log.Count("Moves\\" + std::string(row.name) + ".xml contains errors"), rejected ? 1 : 0) << log.All();
    EXPECT_EQ(move->key, qzActionHiKick) << "the first element comes before any error";
  }
}

}  // namespace
