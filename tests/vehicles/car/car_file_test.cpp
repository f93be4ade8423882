/*
 * Writes car definition files, loads them through qzCarType::Load and compares the result with the
 * values that went in; the save tests go the other way and compare bytes or parsed fields. Files
 * come from the format's description (ConstructBuild) or from WriteCarDefinition, whose bytes the
 * refusal test patches and cuts in memory. The outcome of a load is read from the type's faults,
 * its values and the log, so a test creates its LogCapture before the call whose lines it checks.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/hash.h"
#include "tests/support/log_capture.h"
#include "tests/support/refusal_lines.h"
#include "tests/vehicles/car_test_support.h"
#include "tools/vehicles/car_file_writers.h"
#include "vehicles/car/car_type.h"

using namespace cartest;

namespace {

class CarFile : public CarFolderTest {
 protected:
  // Loads Vehicles\<file> into a fresh type (data only).
  std::unique_ptr<qzCarType> Load(const std::string& file) {
    auto type = std::make_unique<qzCarType>();
    // Load takes the bare file name and looks in the Vehicles folder itself: a file written as
    // Vehicles/Old.QZC is loaded as Old.QZC.
    type->Load(qzWideFromUtf8(file), true);
    return type;
  }
};

// The bytes of a version's file before its two lists.
int32_t FixedBytes(int32_t version) {
  // Indexed by version, which must be 0 to 6. Three leading bytes are followed by whole 4-byte
  // fields, so version 0 has 3 + 16 * 4 = 67. The lists' own counts are included, since the caller
  // adds only 4 bytes per list entry.
  static const int32_t sizes[7] = {67, 79, 83, 87, 111, 135, 139};
  return sizes[version];
}

}  // namespace

TEST_F(CarFile, EveryVersionReadsItsFieldsInFileOrderAndGivesOlderFilesTheDefaults) {
  const qzCarFileValues written = SampleValues();
  for (int32_t version = 0; version <= 6; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::string name = "Vehicles/V" + std::to_string(version) + ".QZC";
    ConstructBuild("qzc", Path(name), ConstructFields(written, version));
    const std::string bytes = ReadFileBytes(Path(name));
    EXPECT_EQ(static_cast<int32_t>(bytes.size()),
              FixedBytes(version) + 4 * static_cast<int32_t>(written.gearRatios.size() + written.torqueCurve.size()));

    LogCapture log;
    auto type = Load("V" + std::to_string(version) + ".QZC");
    EXPECT_TRUE(type->IsUsable());
    EXPECT_FALSE(log.Saw("not a valid car file"));
    EXPECT_EQ(qzWideToUtf8(type->name), "V" + std::to_string(version));
    EXPECT_EQ(type->nameHash, HashNameUpper(type->name));
    ExpectSameValues(*type, ExpectedRead(written, version), "read");
  }
}

TEST_F(CarFile, AVersion2FileTakesTheDefaultsOfEveryLaterField) {
  ConstructBuild("qzc", Path("Vehicles/Old.QZC"), ConstructFields(SampleValues(), 2));
  auto type = Load("Old.QZC");
  EXPECT_EQ(type->torqueScale, 1.0f);
  EXPECT_EQ(type->accel1PitchRpm, 6000.0f);
  EXPECT_EQ(type->accel2PitchRpm, 6000.0f);
  EXPECT_EQ(type->accel2MinRpm, 3000.0f);
  EXPECT_EQ(type->accel2MaxRpm, 6000.0f);
  EXPECT_EQ(type->accel2MinVolume, 0.0f);
  EXPECT_EQ(type->accel2MaxVolume, 1.0f);
  EXPECT_EQ(type->collisionCfm, 0.001f);
  EXPECT_EQ(type->carClass, 1);
  // No constant here: an old file's weight is the mass read from that same file.
  EXPECT_EQ(type->weight, type->mass);
  EXPECT_EQ(type->steeringAngle, SampleValues().steeringAngle) << "version 2 stores the steering angle";
}

TEST_F(CarFile, ASavedTypeIsTheVersion6FileTheFormatDescribesAndReadsBackByteForByte) {
  // A file the description built, read and saved unchanged: the same bytes.
  ConstructBuild("qzc", Path("Vehicles/Built.QZC"), ConstructFields(SampleValues(), 6));
  // Kept in memory before Save, which writes to the same path.
  const std::string built = ReadFileBytes(Path("Vehicles/Built.QZC"));
  auto type = Load("Built.QZC");
  ASSERT_TRUE(type->Save());
  EXPECT_EQ(ReadFileBytes(Path("Vehicles/Built.QZC")), built);

  // Values set in the game, saved and parsed by the description.
  qzCarType made;
  // Only the fields stored in the file are copied through the base. The name is not one of them
  // and is set apart, because Save makes the file's name from it.
  static_cast<qzCarFileValues&>(made) = SampleValues();
  made.name = u"Made";
  ASSERT_TRUE(made.Save());
  const auto parsed = ConstructParse("qzc", Path("Vehicles/Made.QZC"));
  EXPECT_EQ(parsed.at("version"), "6");
  EXPECT_EQ(parsed.at("header1"), "0");
  EXPECT_EQ(parsed.at("header2"), "32");
  for (const FloatField& f : FloatFields()) EXPECT_EQ(Float(parsed.at(f.name)), made.*f.member) << f.name;
  for (const IntField& f : IntFields()) EXPECT_EQ(parsed.at(f.name), std::to_string(made.*f.member)) << f.name;
  EXPECT_EQ(Floats(parsed.at("gearRatios")), made.gearRatios);
  EXPECT_EQ(Floats(parsed.at("torqueCurve")), made.torqueCurve);

  auto back = Load("Made.QZC");
  ExpectSameValues(*back, made, "read back");
}

TEST_F(CarFile, ASaveThatCannotBeWrittenSaysSoAndLeavesTheOldFile) {
  ConstructBuild("qzc", Path("Vehicles/Kept.QZC"), ConstructFields(SampleValues(), 6));
  const std::string before = ReadFileBytes(Path("Vehicles/Kept.QZC"));
  // The copy that would be renamed over the file cannot be made: a folder
  // stands in its place.
  Run("mkdir -p Vehicles/Kept.QZC.tmp/x");
  auto type = Load("Kept.QZC");
  // The type has to differ from the file: an unchanged one would save the same bytes, and the last
  // check could not tell a refused save from a finished one.
  type->mass = 1.0f;
  LogCapture log;
  EXPECT_FALSE(type->Save());
  EXPECT_TRUE(log.Saw("Vehicles\\Kept.QZC cannot be written")) << log.lines.size();
  EXPECT_EQ(ReadFileBytes(Path("Vehicles/Kept.QZC")), before);
}

// Every refusal keeps a fresh type's values and loads nothing of the car's
// folder, though the folder holds a chassis, a skin and camera files.
TEST_F(CarFile, RefusedFilesKeepEveryDefaultLoadNothingAndSayWhy) {
  Run("mkdir -p Vehicles/Bad && touch Vehicles/Bad/Chassis1.QZM Vehicles/Bad/C1.QZT Vehicles/Bad/1.CAM");
  const qzCarFileValues good = SampleValues();
  const std::vector<uint8_t> v6 = WriteCarDefinition(good, 6);
  // Copies the good file and overwrites the 4 bytes at an offset; memcpy, because fields start at
  // byte 3 and so are not aligned.
  auto patched = [&](int32_t at, int32_t value) {
    std::vector<uint8_t> bytes = v6;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  // Past the gear count (4), its ratios (4 * 5) and 8 more bytes: 32 after the gear count. The 5
  // must equal the number of gear ratios in SampleValues.
  const int32_t torqueCountAt = kCarFileGearCountAt + 4 + 4 * 5 + 8;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    long at;  // the byte the refusal names
  };
  // The counts of 2^31-1 catch a size check done in 32 bits: 0x7FFFFFFF * 4 wraps to -4, which
  // would seem to fit in any file.
  std::vector<Case> cases = {
      {"version 7", patched(kCarFileVersionAt, 7), kCarFileVersionAt},
      {"version -1", patched(kCarFileVersionAt, -1), kCarFileVersionAt},
      // A count of 0 fits, but then the forward gears do not match it.
      {"gear count -1", patched(kCarFileGearCountAt, -1), kCarFileGearCountAt},
      {"gear count 0", patched(kCarFileGearCountAt, 0), kCarFileForwardGearsAt},
      {"gear count 2^31-1", patched(kCarFileGearCountAt, 0x7FFFFFFF), kCarFileGearCountAt},
      {"torque count -1", patched(torqueCountAt, -1), torqueCountAt},
      {"torque count 0", patched(torqueCountAt, 0), torqueCountAt},
      {"torque count 2^31-1", patched(torqueCountAt, 0x7FFFFFFF), torqueCountAt},
      {"forward gears not gear count - 2", patched(kCarFileForwardGearsAt, 2), kCarFileForwardGearsAt},
      {"foreign magic",
       [&] {
         std::vector<uint8_t> bytes = v6;
         bytes[2] = '3';
         return bytes;
       }(),
       0},
      {"nine bytes", std::vector<uint8_t>(v6.begin(), v6.begin() + 9), 0},
      {"empty", {}, 0},
  };
  // Two ratios and no forward gear do satisfy "gear count - 2", so only the demand for at least
  // one forward gear can refuse this file.
  qzCarFileValues noForward = good;
  noForward.forwardGears = 0;
  noForward.gearRatios = {-1.0f, 0.0f};
  cases.push_back({"no forward gear", WriteCarDefinition(noForward, 6), kCarFileForwardGearsAt});
  // Every file of every version cut short at each field and inside it
  // (fields are 4 bytes from byte 3 on): refused where the cut field starts,
  // or at the count of a list the cut shortens, which then lies.
  const long gearsEnd = kCarFileGearCountAt + 4 + 4 * static_cast<long>(good.gearRatios.size());
  const long torqueEnd = torqueCountAt + 4 + 4 * static_cast<long>(good.torqueCurve.size());
  for (int32_t version = 0; version <= 6; ++version) {
    const std::vector<uint8_t> whole = WriteCarDefinition(good, version);
    // Steps of 2 from byte 11 fall by turns on a field's start and in its middle: a cut at 13
    // gives 13 - (13 - 3) % 4 = 11, the start of the broken field, and a cut at 15 gives 15, the
    // first field not there at all.
    for (size_t cut = 11; cut < whole.size(); cut += 2) {
      long field = static_cast<long>(cut - (cut - 3) % 4);
      const long length = static_cast<long>(cut);
      if (length >= kCarFileGearCountAt + 4 && length < gearsEnd) field = kCarFileGearCountAt;
      if (length >= torqueCountAt + 4 && length < torqueEnd) field = torqueCountAt;
      cases.push_back(
          {"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), field});
    }
  }

  const qzCarType fresh;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " (" + std::to_string(c.bytes.size()) + " bytes)");
    WriteBytes("Vehicles/Bad.QZC", c.bytes);
    LogCapture log;
    auto type = std::make_unique<qzCarType>();
    // False asks for the full load with the car's folder; after a data-only load the empty lists
    // below would prove nothing.
    type->Load(u"Bad.QZC", false);
    EXPECT_TRUE(log.Saw("Vehicles\\Bad.QZC is not a valid car file: ")) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(RefusedAt(log.lines), c.at) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_FALSE(log.Saw("is missing!")) << "no camera file is read";
    EXPECT_EQ(type->faults, qzCarTypeBadFile);
    EXPECT_FALSE(type->IsUsable());
    EXPECT_EQ(qzWideToUtf8(type->name), "Bad");
    ExpectSameValues(*type, fresh, "refused");
    EXPECT_TRUE(type->chassisModels.empty());
    EXPECT_TRUE(type->skins.empty());
    // Absent camera files would give a fov of 1.3089970, as the folder tests show, so 0 means the
    // camera step was not reached.
    EXPECT_EQ(type->camModes[0].fov, 0.0f);
  }
}
