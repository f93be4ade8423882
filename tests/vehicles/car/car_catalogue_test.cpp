/*
 * Writes small car files into a test folder, loads the catalogue from them and checks the order,
 * the flags and the lookups. Indices follow the sorted file names, so the numbers expected from
 * the find functions depend on which cars a test has added before loading.
 */
#include <gtest/gtest.h>

#include "engine/core/hash.h"
#include "engine/maths/random.h"
#include "tests/support/log_capture.h"
#include "tests/vehicles/car_test_support.h"
#include "tools/vehicles/car_file_writers.h"

using namespace cartest;

namespace {

class CarCatalogue : public CarFolderTest {
 protected:
  // Writes a valid car file that differs from the others in its nameKey, which later tells which
  // file an entry was read from.
  void AddCar(const std::string& name, int32_t nameKey) {
    qzCarFileValues values = SampleValues();
    values.nameKey = nameKey;
    WriteBytes("Vehicles/" + name, WriteCarDefinition(values, 6));
  }
};

}  // namespace

TEST_F(CarCatalogue, ListsEveryCarFileOnceInSortedOrder) {
  AddCar("Zebra.QZC", 1);
  AddCar("Alpha.qzc", 2);
  AddCar("Mid.QZC", 3);
  Write("Vehicles/Broken.QZC", "QZ2 but nothing more");
  Write("Vehicles/Notes.txt", "not a car");
  LogCapture log;
  LoadCarCatalogue(true);
  // Three good cars and the broken one; the .txt file does not count.
  ASSERT_EQ(CarTypeCount(), 4);
  // Code-unit order, the same on every machine.
  const char16_t* names[4] = {u"Alpha", u"Broken", u"Mid", u"Zebra"};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(GetCarType(i)->name, names[i]) << i;
  EXPECT_EQ(GetCarType(0)->nameKey, 2);
  EXPECT_EQ(GetCarType(1)->faults, qzCarTypeBadFile) << "a refused file keeps its index, flagged";
  EXPECT_TRUE(log.Saw("Vehicles\\Broken.QZC is not a valid car file"));
  EXPECT_EQ(GetCarType(-1), nullptr);
  EXPECT_EQ(GetCarType(4), nullptr);
  EXPECT_FALSE(log.Saw("is missing!")) << "data only: no camera files";
  EXPECT_TRUE(GetCarType(0)->skins.empty()) << "data only: no folder";

  // A fifth car file now exists, yet the count below must stay at 4.
  AddCar("Beta.QZC", 4);
  LoadCarCatalogue(false);
  EXPECT_EQ(CarTypeCount(), 4) << "a filled catalogue is not loaded again";
}

TEST_F(CarCatalogue, FindsTypesByNameOrHashWithAnOptionalRandomFallback) {
  EXPECT_EQ(FindCarType(u"Anything", false), -1) << "empty catalogue";
  EXPECT_EQ(FindCarType(u"Anything", true), -1) << "empty catalogue, even with the fallback";
  AddCar("Alpha.QZC", 1);
  AddCar("Beta.QZC", 2);
  AddCar("Gamma.QZC", 3);
  LoadCarCatalogue(true);

  EXPECT_EQ(FindCarType(u"Beta", false), 1);
  EXPECT_EQ(FindCarType(u"gAMMA", false), 2) << "names compare upper-cased";
  // The hash is taken from the upper-cased name, so the lookup by hash finds the same entry as the
  // lookup by name.
  EXPECT_EQ(FindCarTypeIndex(HashNameUpper(u"ALPHA"), false), 0);
  EXPECT_EQ(FindCarType(u"Delta", false), -1);

  // The fallback is one draw of the game's random sequence modulo the count.
  qzSrand(77);
  // Three values are read ahead and the seed is set again, so the lookups below meet the same
  // sequence: the failed one takes first, and the match between the last two draws must leave
  // third untouched.
  const int first = qzRand();
  const int second = qzRand();
  const int third = qzRand();
  qzSrand(77);
  EXPECT_EQ(FindCarType(u"Delta", true), first % 3);
  EXPECT_EQ(qzRand(), second) << "exactly one value was drawn";
  EXPECT_EQ(FindCarType(u"Beta", true), 1) << "a match draws nothing";
  EXPECT_EQ(qzRand(), third);
}
