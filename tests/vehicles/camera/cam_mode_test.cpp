/*
 * Checks reading and writing of camera mode files: what the loader leaves in the caller's record
 * and in the log when a file is absent, cut short or foreign, and whether a save reproduces the
 * format byte for byte. Files come from the writer tools rather than from the saver under test, so
 * loader and saver are each held against an independent source. Each test works on files under
 * Cam, and a LogCapture must be alive before the call whose log lines it checks.
 */
#include "vehicles/camera/cam_mode.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/vehicles/car_test_support.h"
#include "tools/vehicles/car_file_writers.h"

using namespace cartest;

namespace {

using CamFile = CarFolderTest;

void ExpectDefault(const qzCamMode& mode) {
  EXPECT_EQ(mode.fov, 1.3089970f);
  EXPECT_EQ(mode.showTarget, 1);
  EXPECT_EQ(mode.rigid, 0);
  EXPECT_EQ(mode.obstacleTest, 1);
  EXPECT_EQ(mode.offset, qzVector3());
  EXPECT_EQ(mode.rotation.w, 1.0f);
}

// Every number is a sum of powers of two, so it survives the float round trip and can be compared
// exactly. The fov and both flags differ from the defaults, which tells a real read from a
// fallback.
qzCamFileFields Fields() {
  qzCamFileFields f;
  f.offset = qzVector3(1.5f, -2.25f, 30);
  f.rotation = qzQuaternion(0.5f, 0.25f, -0.125f, 0.75f);
  f.lookAt = qzVector3(0, 6.5f, -12);
  f.fov = 1.125f;
  f.showTarget = 0;
  f.rigid = 1;
  return f;
}

}  // namespace

TEST_F(CamFile, ShortForeignAndMissingFilesGiveTheDefaultMode) {
  const std::vector<uint8_t> whole = WriteCamFile(Fields());
  ASSERT_EQ(whole.size(), static_cast<size_t>(kCamFileSize));
  std::vector<uint8_t> foreign = whole;
  foreign[0] = 'X';
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* line;  // null: read
  };
  // The cases sit on both sides of each limit: 9 bytes still count as missing, while 10 get past
  // that check and fail in the offset, which starts at byte 7 and needs 12 bytes.
  const Case cases[] = {
      {"missing", {}, "Cam\\1.CAM is missing!"},
      {"9 bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 9), "Cam\\1.CAM is missing!"},
      {"other magic", foreign, "Cam\\1.CAM is missing!"},
      // The file ends in the offset (at byte 7) or in the rigid flag (at byte 52).
      {"10 bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 10),
       "Cam\\1.CAM is not a valid camera file: the file ends early (at byte 7)"},
      {"52 bytes", std::vector<uint8_t>(whole.begin(), whole.end() - 1),
       "Cam\\1.CAM is not a valid camera file: the file ends early (at byte 52)"},
      {"53 bytes", whole, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path("Cam/1.CAM"));
    // Writing the empty vector would create an empty file, not an absent one.
    if (std::string(c.what) != "missing") WriteBytes("Cam/1.CAM", c.bytes);
    for (bool logMissing : {true, false}) {
      LogCapture log;
      qzCamMode mode;
      mode.fov = 9.0f;  // whatever the caller had is replaced
      const bool read = LoadCamModeFile(mode, u"Cam\\1.CAM", logMissing);
      EXPECT_EQ(read, c.line == nullptr);
      if (!c.line) {
        EXPECT_EQ(mode.fov, 1.125f);
        EXPECT_TRUE(log.lines.empty());
        continue;
      }
      ExpectDefault(mode);
      const bool missingLine = std::string(c.line).find("missing") != std::string::npos;
      // Turning logMissing off silences just the missing line; a file that ends early is reported
      // either way.
      EXPECT_EQ(log.Saw(c.line), logMissing || !missingLine) << "logMissing " << logMissing;
      EXPECT_EQ(log.lines.size(), log.Saw(c.line) ? 1u : 0u);
    }
  }
}

TEST_F(CamFile, SavedModesAreTheFormatsBytesAndReadBackWhole) {
  // A file the description built, read and saved again: the same bytes.
  ConstructBuild("cam", Path("Cam/2.CAM"),
                 {"version=2", "offset=1.5,-2.25,30", "rotation=0.5,0.25,-0.125,0.75", "lookAt=0,6.5,-12", "fov=1.125",
                  "showTarget=0", "rigid=1"});
  const std::string built = ReadFileBytes(Path("Cam/2.CAM"));
  qzCamMode mode;
  ASSERT_TRUE(LoadCamModeFile(mode, u"Cam\\2.CAM", true));
  EXPECT_EQ(mode.offset, qzVector3(1.5f, -2.25f, 30));
  EXPECT_EQ(mode.rotation, qzQuaternion(0.5f, 0.25f, -0.125f, 0.75f));
  EXPECT_EQ(mode.lookAt, qzVector3(0, 6.5f, -12));
  EXPECT_EQ(mode.showTarget, 0);
  EXPECT_EQ(mode.rigid, 1);
  // Saving under a second name keeps the comparison from reading the built file against itself.
  ASSERT_TRUE(SaveCamModeFile(u"Cam\\Again.CAM", mode));
  EXPECT_EQ(ReadFileBytes(Path("Cam/Again.CAM")), built);

  // The obstacle test is not stored: it reads back set.
  qzCamMode saved = mode;
  // Neither value matches what the load below must give, 1 and 0, so a stored copy would show.
  saved.obstacleTest = 0;
  saved.camera = nullptr;
  saved.mode = 3;
  ASSERT_TRUE(SaveCamModeFile(u"Cam\\Third.CAM", saved));
  const auto parsed = ConstructParse("cam", Path("Cam/Third.CAM"));
  EXPECT_EQ(parsed.at("version"), "2");
  EXPECT_EQ(Float(parsed.at("fov")), 1.125f);
  qzCamMode back;
  ASSERT_TRUE(LoadCamModeFile(back, u"Cam\\Third.CAM", true));
  EXPECT_EQ(back.obstacleTest, 1);
  EXPECT_EQ(back.mode, 0) << "the asker fills in the mode";
  EXPECT_EQ(back.offset, saved.offset);
  EXPECT_EQ(back.fov, saved.fov);
}

TEST_F(CamFile, ASaveThatCannotBeWrittenSaysSoAndLeavesTheOldFile) {
  WriteBytes("Cam/1.CAM", WriteCamFile(Fields()));
  // A non-empty directory occupies the temporary name, so the save fails before it can replace
  // 1.CAM.
  Run("mkdir -p Cam/1.CAM.tmp/x");
  LogCapture log;
  EXPECT_FALSE(SaveCamModeFile(u"Cam\\1.CAM", DefaultCamMode()));
  EXPECT_TRUE(log.Saw("Cam\\1.CAM cannot be written"));
  qzCamMode mode;
  ASSERT_TRUE(LoadCamModeFile(mode, u"Cam\\1.CAM", true));
  EXPECT_EQ(mode.fov, 1.125f) << "the old file is whole";
}
