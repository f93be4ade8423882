// Reading ".QZSK" skeletons in every version, the motion bone, name look-up,
// refused files, and the sphere tests.
#include "render/models/skeleton.h"

#include <gtest/gtest.h>

#include "tests/render/models/model_fixture.h"
#include "tests/support/refusal_lines.h"

namespace {

// Builds small bone trees in memory, serialises them with WriteSkeletonFile and loads them back
// through qzSkeleton, so writer and reader are checked against each other. Loading happens in the
// constructor, so a test that checks messages creates its LogCapture before the skeleton. The
// results are judged by bone count, look-ups and logged lines. The fixture adds nothing to
// ModelFolderTest, whose SetUp registers the folder source that the written files are opened
// through. The sphere checks at the end use no files.
class SkeletonFile : public ModelFolderTest {};

// Compares whole lines, adding 1 for each exact match, so a line that merely contains the text is
// not counted.
size_t CountLines(const LogCapture& log, const std::string& line) {
  size_t n = 0;
  for (const std::string& l : log.lines) n += l == line;
  return n;
}

TEST_F(SkeletonFile, VersionsReadTheirFields) {
  std::vector<qzBone> roots = ChainSkeleton();
  // The path of first children leads ROOT, MOTION, UPPER, so these three fields belong to UPPER,
  // the bone examined below.
  roots[0].children[0].children[0].third = qzVector3(7, 8, 9);
  roots[0].children[0].children[0].shapeCentre = qzVector3(0, 0.5f, 0);
  roots[0].children[0].children[0].shapeSize = qzVector3(0.2f, 1, 0.2f);
  // With four bones, version 1 logs the line once per bone (4), version 2 twice (8), version 3
  // once (4) and version 4 not at all.
  struct Case {
    int32_t version;
    size_t updateLines;  // per file of four bones
  } cases[] = {{1, 4}, {2, 8}, {3, 4}, {4, 0}};
  for (const auto& c : cases) {
    WriteBytes("Models/Chain.QZSK", WriteSkeletonFile(roots, c.version));
    LogCapture log;
    qzSkeleton skeleton(u"Models\\Chain.QZSK", nullptr);
    ASSERT_EQ(skeleton.BoneCount(), 4) << c.version;
    EXPECT_EQ(CountLines(log, "Update your AM exporter"), c.updateLines) << c.version;
    // The name was written in capitals; finding it in lower case shows that look-up ignores case.
    const qzBone* upper = skeleton.FindBone(u"upper");
    ASSERT_NE(upper, nullptr);
    // Version 1 numbers bones in reading order and has no points.
    EXPECT_EQ(upper->index, 2);
    EXPECT_EQ(upper->tail, c.version >= 2 ? qzVector3(0, 1, 0) : qzVector3::Zero) << c.version;
    EXPECT_EQ(upper->third, c.version >= 3 ? qzVector3(7, 8, 9) : qzVector3::Zero) << c.version;
    EXPECT_EQ(upper->shapeSize, c.version >= 4 ? qzVector3(0.2f, 1, 0.2f) : qzVector3::Zero) << c.version;
    const qzBone* lower = skeleton.FindBone(u"LOWER");
    EXPECT_EQ(lower->parentOffset, qzVector3::Zero);  // its head sits on the upper's tail
    EXPECT_TRUE(skeleton.RootMotionEnabled());
    // Nothing has been animated yet, so each palette entry must still be the identity.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(skeleton.BoneMatrix(i), qzMatrix::Identity);
  }
}

// Two roots tell the rule apart from "first root": ROOT's first child is MOTION, but the expected
// bone is GUNPOS, the first child of SECOND.
TEST_F(SkeletonFile, TheLastRootsFirstChildIsTheMotionBone) {
  std::vector<qzBone> roots = ChainSkeleton();  // bones 0-3
  qzBone second = MakeBone(u"SECOND", 4, {0, 0, 0}, {0, 0, 1});
  AddChild(second, MakeBone(u"GUNPOS", 5, {0, 0, 1}, {0, 0, 2}));
  AddChild(second, MakeBone(u"OTHER", 6, {0, 0, 1}, {0, 0, 2}));
  // push_back copies the tree, so the children have to be attached to second before this point.
  roots.push_back(second);
  WriteBytes("Models/Two.QZSK", WriteSkeletonFile(roots));
  qzSkeleton skeleton(u"Models\\Two.QZSK", nullptr);
  ASSERT_EQ(skeleton.BoneCount(), 7);
  ASSERT_NE(skeleton.MotionBone(), nullptr);
  EXPECT_EQ(skeleton.MotionBone()->name, u"GUNPOS");
  EXPECT_EQ(skeleton.FindBone(u"gunpos"), skeleton.MotionBone());
  // Only the motion bone's subtree is searched: the first tree and roots are not.
  EXPECT_EQ(skeleton.FindBone(u"UPPER"), nullptr);
  EXPECT_EQ(skeleton.FindBone(u"SECOND"), nullptr);
  EXPECT_EQ(skeleton.FindBone(u"OTHER"), nullptr);
  // The count includes the starting bone: ROOT, MOTION, UPPER and LOWER make 4.
  EXPECT_EQ(qzSkeleton::CountBones(skeleton.Roots()[0]), 4);
}

TEST_F(SkeletonFile, BadFilesLeaveNoBones) {
  const std::vector<uint8_t> good = WriteSkeletonFile(ChainSkeleton());
  std::vector<uint8_t> mesh = good;
  // Byte 7 of the header holds the file type. Only that byte changes, so the refusal can come from
  // nothing else.
  mesh[7] = 3;
  std::vector<qzBone> duplicate = ChainSkeleton();
  // MOTION is read before its descendant LOWER, so the error names LOWER as the bone that repeats
  // the index.
  duplicate[0].children[0].index = 3;  // LOWER has 3 too
  std::vector<qzBone> outside = ChainSkeleton();
  outside[0].children[0].children[0].index = 4;
  std::vector<qzBone> negative = ChainSkeleton();
  negative[0].index = -1;
  // 101 bones: more than the palette holds.
  qzBone wide = MakeBone(u"ROOT", 0, {}, {});
  wide.children.Assign(100, qzBone());
  // Indices 1 to 100 are distinct, leaving the number of children as the fault: after ROOT, 99 of
  // the 100 places are left.
  for (int32_t i = 0; i < 100; ++i) wide.children[i].index = i + 1;
  std::vector<uint8_t> full = WriteSkeletonFile({wide});
  // Offsets counted from the layout: a 23-byte header, then each bone's name,
  // 36 bytes of points before its index and 28 after, and its child count.
  // ROOT starts at 23 (index at 67), MOTION at 99, UPPER at 177 (index at
  // 222), LOWER at 254 (index at 299).
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 9),
       "is not a valid skeleton: it holds 9 bytes, fewer than a header (at byte 0)"},
      {"a mesh", mesh, "Models\\Bad.QZSK is not a skeleton: the file type is 3, a skeleton's is 4 (at byte 7)"},
      {"duplicate index", WriteSkeletonFile(duplicate),
       "Models\\Bad.QZSK is not a valid skeleton: bone \"LOWER\" has the index 3 of bone \"MOTION\" (at byte 299)"},
      {"index outside", WriteSkeletonFile(outside),
       "is not a valid skeleton: bone \"UPPER\" has the index 4, outside 0 to 3 (at byte 222)"},
      {"negative index", WriteSkeletonFile(negative),
       "is not a valid skeleton: bone \"ROOT\" has the index -1, outside 0 to 3 (at byte 67)"},
      {"101 bones", full,
       "is not a valid skeleton: bone \"ROOT\" has 100 children, outside 0 to the 99 bones left (at byte 95)"},
  };
  for (const auto& c : cases) {
    WriteBytes("Models/Bad.QZSK", c.bytes);
    LogCapture log;
    qzSkeleton skeleton(u"Models\\Bad.QZSK", nullptr);
    EXPECT_EQ(skeleton.BoneCount(), 0) << c.what;
    EXPECT_EQ(skeleton.MotionBone(), nullptr) << c.what;
    EXPECT_EQ(skeleton.FindBone(u"UPPER"), nullptr) << c.what;
    EXPECT_TRUE(log.Saw(c.message)) << c.what << "\n" << log.All();
  }
  {
    LogCapture log;
    qzSkeleton missing(u"Models\\Missing.QZSK", nullptr);
    EXPECT_TRUE(log.Saw("Models\\Missing.QZSK is not a valid skeleton: the file is missing")) << log.All();
  }
  // Tries each cut from 10 bytes to one short of the whole file; the 9-byte case is in the table
  // above.
  for (size_t n = 10; n < good.size(); ++n) {
    qzMemoryReadStream stream(u"Cut.QZSK", good.data(), static_cast<int32_t>(n));
    LogCapture log;
    // Loading a missing file gives an empty skeleton to call Read on directly. It logs a refusal
    // of its own, which is why the check below looks for the name Cut.QZSK.
    qzSkeleton skeleton(u"Models\\Missing.QZSK", nullptr);
    EXPECT_FALSE(skeleton.Read(stream, u"Cut.QZSK")) << n;
    EXPECT_EQ(skeleton.BoneCount(), 0) << n;
    EXPECT_TRUE(log.Saw("Cut.QZSK is not a valid skeleton: ")) << n;
    EXPECT_GE(RefusedAt(log.lines), 0) << n << "\n" << log.All();
    // An offset equal to n is allowed: it is the end of the cut data, where a reader runs out of
    // bytes.
    EXPECT_LE(RefusedAt(log.lines), static_cast<long>(n)) << n << "\n" << log.All();
  }
}

TEST_F(SkeletonFile, AHundredBonesStillRead) {
  qzBone wide = MakeBone(u"ROOT", 0, {}, {});
  // ROOT plus 99 children is exactly 100, the largest count accepted; the 101-bone case above is
  // one over.
  wide.children.Assign(99, qzBone());
  for (int32_t i = 0; i < 99; ++i) wide.children[i].index = i + 1;
  WriteBytes("Models/Wide.QZSK", WriteSkeletonFile({wide}));
  qzSkeleton skeleton(u"Models\\Wide.QZSK", nullptr);
  EXPECT_EQ(skeleton.BoneCount(), 100);
}

TEST(Sphere, SurfacePointsAndTouchingSpheresCount) {
  // With radius 2, (3, 2, 3) lies exactly on the surface and counts as inside, while (1, 2, 5.001)
  // is 2.001 away and does not.
  const qzSphere s{{1, 2, 3}, 2.0f};
  struct PointCase {
    qzVector3 p;
    bool inside;
  } points[] = {{{1, 2, 3}, true}, {{3, 2, 3}, true}, {{1, 2, 5.001f}, false}, {{2, 3, 3}, true}};
  for (const auto& c : points) EXPECT_EQ(s.Contains(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
  // Radii 2 and 1 touch at a centre distance of 3, which x = 4 gives; x = 4.01 leaves a gap. A
  // sphere of radius 0 acts as a point.
  struct SphereCase {
    qzSphere other;
    bool meets;
  } spheres[] = {{{{4, 2, 3}, 1.0f}, true}, {{{4.01f, 2, 3}, 1.0f}, false}, {{{1, 2, 3}, 0.0f}, true}};
  for (const auto& c : spheres) {
    EXPECT_EQ(s.Intersects(c.other), c.meets) << c.other.centre.x;
    // The answer must not depend on which sphere is asked, so each pair is tested both ways round.
    EXPECT_EQ(c.other.Intersects(s), c.meets) << c.other.centre.x;
  }
}

}  // namespace
