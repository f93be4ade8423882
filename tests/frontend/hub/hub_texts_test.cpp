// The game's shipped English texts that the hub ends at the right edge of the
// contact column (x + 240): wider ones start left of the contact panel and are
// cut off at the screen's edge.
#include <filesystem>
#include <string>

#include "engine/core/format.h"
#include "frontend/hub_fonts.h"
#include "render/text/font.h"
#include "tests/frontend/hub/hub_fixture.h"

namespace {

using HubTexts = HubTest;

TEST_F(HubTexts, TheContactTitlesAndOpenMissionCountsFitTheColumnTheyEndAt) {
  Write("Misc/English.QZL", ReadFile(std::filesystem::path(GameDir()) / "Misc" / "English.QZL"));
  static qzIdNameMap names;
  engine.Language() = qzLanguage::Load(u"Misc\\English.QZL", &names);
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

}  // namespace
