// The game's shipped English texts that the hub ends at the right edge of the
// contact column (x + 240): wider ones start left of the contact panel and are
// cut off at the screen's edge; and the car option toggle's, which name what
// it switches and fit the button.
#include <filesystem>
#include <string>

#include "engine/core/format.h"
#include "frontend/hub_fonts.h"
#include "render/text/font.h"
#include "tests/frontend/hub/hub_fixture.h"

namespace {

class HubTexts : public HubTest {
 protected:
  void UseShippedTexts() {
    Write("Misc/English.QZL", ReadFile(std::filesystem::path(GameDir()) / "Misc" / "English.QZL"));
    static qzIdNameMap names;
    engine.Language() = qzLanguage::Load(u"Misc\\English.QZL", &names);
  }
};

TEST_F(HubTexts, TheContactTitlesAndOpenMissionCountsFitTheColumnTheyEndAt) {
  UseShippedTexts();
  qzFont* font = HubFont(15);
  ASSERT_NE(font, nullptr);
  ASSERT_FALSE(EngineLanguageText(50010).empty());

  constexpr float kColumn = 240.0f;
  for (int32_t contact = 0; contact < 5; ++contact) {
    qzWideString title;
    qzFormat(title, "%s %s", EngineLanguageText(50010), EngineLanguageText(50100 + contact));
    EXPECT_LE(font->Measure(title), kColumn) << qzWideToUtf8(title);
  }
  // A contact lists at most a few dozen missions.
  for (int32_t count : {0, 1, 99}) {
    qzWideString open;
    qzWideFormat(open, EngineLanguageText(50011).c_str(), count);
    EXPECT_LE(font->Measure(open), kColumn) << qzWideToUtf8(open);
  }
}

// The toggle is the car's automatic gearbox (off, the car sits in neutral
// until a gear key is pressed): a caption that only said "Car option" left
// the player to guess.
TEST_F(HubTexts, TheCarOptionToggleNamesTheAutomaticGearboxAndItsStateWithinItsButton) {
  UseShippedTexts();
  MakeCars({{"Alpha", 1, 1}});
  MakeSampleMissions();
  OpenHub();
  qzNewButton& toggle = Section().carOptionToggle;
  for (bool on : {true, false}) {
    Section().SetCarOption(on);
    ASSERT_EQ(toggle.captions.size(), 2u);
    EXPECT_EQ(qzWideToUtf8(toggle.captions[0].GetText()), on ? "Automatic: on" : "Automatic: off");
    EXPECT_EQ(qzWideToUtf8(toggle.captions[1].GetText()), "Gearbox");
    for (const qzNewText& caption : toggle.captions) {
      ASSERT_NE(caption.font, nullptr);
      EXPECT_LE(caption.Measure(caption.GetText()), toggle.placement.GetWidth()) << qzWideToUtf8(caption.GetText());
    }
  }
}

}  // namespace
