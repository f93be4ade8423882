/*
 * Checks how car types are edited: first the text of the list boxes on its own, in both
 * directions, then the whole settings dialog over a folder of three written car files. A dialog
 * test writes the cars and loads the catalogue, opens the dialog with OnInitDialog, types into
 * controls by number and calls the handlers a window would call. Results are looked for in three
 * places: the controls, the catalogue in memory and the files on disk. Much of the point lies in
 * which of them an action reaches, as changing the selection or closing stores in memory and only
 * Save writes a file.
 */
#include "editor/car_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/editor/editor_fixture.h"
#include "tests/vehicles/car_test_support.h"

namespace {

// A box's whole text, and the numbers expected from it, one for each line.
struct CarListCase {
  const char16_t* text;
  std::vector<float> values;
};

// What a line of a list box reads as: what strtod reads from its start.
TEST(CarSettingsLists, EveryLineGivesTheNumberAtItsStart) {
  // Blanks in front are skipped and reading stops at the first character that fits no number, so
  // "1e3x" gives 1000 and "abc" gives 0. Empty text still counts as one line, and a break at the
  // end opens another, so both add a 0.
  const CarListCase cases[] = {
      {u" 1.5", {1.5f}},
      {u"1e3x", {1000.0f}},
      {u"", {0.0f}},
      {u"-.5", {-0.5f}},
      {u"abc", {0.0f}},
      {u"3.2\r\n1.0\r\n0.8", {3.2f, 1.0f, 0.8f}},
      {u"3.2\r\n1.0\r\n", {3.2f, 1.0f, 0.0f}},
      {u"2\n3", {2.0f}},  // a bare line feed is no line break here
  };
  for (const CarListCase& c : cases) EXPECT_EQ(ReadListBoxText(c.text), c.values) << Utf8(c.text);
}

TEST(CarSettingsLists, ListsShowOneFormattedValueALineWithNoBreakAfterTheLast) {
  EXPECT_EQ(Utf8(ListBoxText({1.0f, 2.5f, 3.0f}, "%.3f")), "1.000\r\n2.500\r\n3.000");
  EXPECT_EQ(Utf8(ListBoxText({99.6f, 120.25f}, "%.0f")), "100\r\n120");
  // Not the reverse of reading: no values give empty text, but empty text reads back as a single
  // 0.
  EXPECT_EQ(Utf8(ListBoxText({}, "%.3f")), "");
}

// A game folder with three written car types ("Alpha", "Beta", "Gamma"),
// the catalogue loaded as the Car Settings command loads it, and the person
// played by a script.
class CarSettings : public cartest::CarFolderTest {
 protected:
  void SetUp() override {
    cartest::CarFolderTest::SetUp();
    // The dialog reaches the person through this global pointer. It is taken back in TearDown
    // before the fixture, and ui with it, goes away.
    qzSetEditorUi(&ui);
  }
  void TearDown() override {
    qzSetEditorUi(nullptr);
    cartest::CarFolderTest::TearDown();
  }

  // Writes the three files and only then loads the catalogue, which reads them from the folder.
  // The name keys 1, 2 and 3 tell the types apart in the dialog.
  void WriteCars() {
    int32_t key = 1;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
      qzCarFileValues values = cartest::SampleValues();
      values.nameKey = key++;
      cartest::ConstructBuild("qzc", Path(std::string("Vehicles/") + name + ".QZC"),
                              cartest::ConstructFields(values, 6));
    }
    LoadCarCatalogue(true);
    ASSERT_EQ(CarTypeCount(), 3);
  }
  std::string Path(const std::string& relative) { return (std::filesystem::path(dir_.Path()) / relative).string(); }
  // Read as binary, so that a comparison sees each byte as stored. A file that cannot be opened
  // gives an empty string.
  std::string Bytes(const std::string& relative) {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ScriptedUi ui;
};

TEST_F(CarSettings, TheBoxListsTheCatalogueAndShowsTheFirstType) {
  WriteCars();
  CCarSettingsDlg dialog;
  dialog.OnInitDialog();
  qzEditControl* box = dialog.Control(kCarBox);
  ASSERT_EQ(box->items.size(), 3u);
  EXPECT_EQ(Utf8(box->items[0]) + Utf8(box->items[1]) + Utf8(box->items[2]), "AlphaBetaGamma");
  EXPECT_EQ(box->selection, 0);
  EXPECT_EQ(Shown(dialog, 1097), "1");
  // Five lines, of which the first two are not forward gears: the number of forward gears is the
  // number of lines less two.
  EXPECT_EQ(Shown(dialog, kCarGears), "-2.500\r\n0.250\r\n3.500\r\n2.250\r\n1.750");
  EXPECT_EQ(Shown(dialog, kCarTorque), "100\r\n120\r\n131\r\n90");
  EXPECT_EQ(Shown(dialog, 1098), "10.5") << "floats with six significant digits";
  EXPECT_EQ(dialog.Control(1117)->check, 0) << "Multiplay available is never loaded";
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(CarSettings, EditsStayInMemoryAcrossSelectionsAndOnlySaveWritesTheTypeShown) {
  WriteCars();
  const std::string alphaBefore = Bytes("Vehicles/Alpha.QZC");
  const std::string gammaBefore = Bytes("Vehicles/Gamma.QZC");
  CCarSettingsDlg dialog;
  dialog.OnInitDialog();
  Type(dialog, 1126, u"777");
  // Setting the selection only moves it, as a person's choice would. OnSelChange then does the
  // work: it stores the controls in the type shown before and fills them from the new one.
  dialog.Control(kCarBox)->SetCurSel(1);
  dialog.OnSelChange();
  EXPECT_EQ(GetCarType(0)->mass, 777.0f) << "the type shown before keeps the edit";
  EXPECT_EQ(Shown(dialog, 1097), "2") << "the chosen type is shown";

  Type(dialog, kCarGears, u"3.2\r\n1.0\r\n0.8");
  Type(dialog, 1104, u"4");
  ASSERT_TRUE(dialog.OnSave());
  EXPECT_EQ(Bytes("Vehicles/Alpha.QZC"), alphaBefore) << "only the type shown is written";
  auto fields = cartest::ConstructParse("qzc", Path("Vehicles/Beta.QZC"));
  EXPECT_EQ(cartest::Floats(fields["gearRatios"]), (std::vector<float>{3.2f, 1.0f, 0.8f}));
  // Three lines less two. The number is worked out from the list, not typed.
  EXPECT_EQ(fields["forwardGears"], "1");
  EXPECT_EQ(fields["carClass"], "4");
  // The key was never touched, so saving has to carry it through unchanged.
  EXPECT_EQ(fields["nameKey"], "2");

  dialog.Control(kCarBox)->SetCurSel(2);
  dialog.OnSelChange();
  Type(dialog, kCarGears, u"-1\r\n0\r\n2\r\n");
  Type(dialog, 1126, u"1234");
  dialog.OnOK();
  dialog.OnCancel();
  EXPECT_FALSE(dialog.Ended()) << "Enter and Esc neither close nor store";
  // Still the five ratios from the file, although four lines now stand in the box.
  EXPECT_EQ(GetCarType(2)->gearRatios.size(), 5u);
  dialog.OnClose();
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(GetCarType(2)->mass, 1234.0f) << "Close stores the values shown";
  EXPECT_EQ(GetCarType(2)->gearRatios, (std::vector<float>{-1.0f, 0.0f, 2.0f, 0.0f}))
      << "a break after the last line adds a 0";
  // The added 0 counts as a gear too: four lines less two.
  EXPECT_EQ(GetCarType(2)->forwardGears, 2);
  EXPECT_EQ(Bytes("Vehicles/Gamma.QZC"), gammaBefore) << "Close writes nothing";
  EXPECT_TRUE(ui.boxes.empty());
}

// A value that does not parse gets the prompt and stops the exchange at
// its control; the handler still goes on, so Save writes the values read
// before it.
TEST_F(CarSettings, AnUnparsableValuePromptsAndTheHandlerGoesOn) {
  WriteCars();
  CCarSettingsDlg dialog;
  dialog.OnInitDialog();
  // The exchange reads 1098 before 1126 and 1104 after it, whatever the order of typing. The three
  // values therefore stand before, at and after the failure.
  Type(dialog, 1098, u"4.5");
  Type(dialog, 1126, u"heavy");
  Type(dialog, 1104, u"9");
  ASSERT_TRUE(dialog.OnSave());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Please enter a number.");
  auto fields = cartest::ConstructParse("qzc", Path("Vehicles/Alpha.QZC"));
  EXPECT_EQ(cartest::Float(fields["differentialRatio"]), 4.5f) << "read before the failing control";
  // 104 is what the file held before, so the 9 was never read.
  EXPECT_EQ(fields["carClass"], "104") << "after the failing control nothing was read";
}

// Mended: a gear box of fewer than three lines (no forward gear) was
// written, and the game's car reader then refused the file and lost the car.
TEST_F(CarSettings, SaveRefusesAGearBoxWithoutAForwardGearAndLeavesTheFile) {
  WriteCars();
  const std::string before = Bytes("Vehicles/Alpha.QZC");
  // Empty text reads as one line and the other text as two; less the first two lines, neither
  // leaves a forward gear.
  for (const char16_t* gears : {u"", u"-2\r\n0.5"}) {
    // The boxes pile up in the fixture's ui, so they are cleared for the count of one to hold in
    // the second round as well.
    ui.boxes.clear();
    CCarSettingsDlg dialog;
    dialog.OnInitDialog();
    Type(dialog, kCarGears, gears);
    EXPECT_FALSE(dialog.OnSave()) << Utf8(gears);
    ASSERT_EQ(ui.boxes.size(), 1u) << Utf8(gears);
    EXPECT_NE(ui.boxes[0].text.find("Alpha"), std::string::npos) << "the box names the car: " << ui.boxes[0].text;
    EXPECT_EQ(Bytes("Vehicles/Alpha.QZC"), before) << Utf8(gears);
  }
}

// Mended: with no car type the dialog read type 0 of an empty catalogue.
TEST_F(CarSettings, AnEmptyCatalogueShowsNothingAndStoresNothing) {
  // No car was written, so loading the empty folder gives an empty catalogue.
  LoadCarCatalogue(true);
  ASSERT_EQ(CarTypeCount(), 0);
  CCarSettingsDlg dialog;
  dialog.OnInitDialog();
  EXPECT_TRUE(dialog.Control(kCarBox)->items.empty());
  EXPECT_EQ(Shown(dialog, 1126), "");
  Type(dialog, 1126, u"5");
  // Selects an entry that the empty list does not have; the handler must not take it as type 0.
  dialog.Control(kCarBox)->SetCurSel(0);
  dialog.OnSelChange();
  EXPECT_FALSE(dialog.OnSave());
  dialog.OnClose();
  EXPECT_TRUE(dialog.Ended());
  EXPECT_TRUE(ui.boxes.empty());
  // The test never made this folder, so finding it would mean that something had been saved.
  EXPECT_FALSE(std::filesystem::exists(Path("Vehicles")));
}

}  // namespace
