/*
 * Checks the list of race results, the lookup of a win by name, and the search that turns a rise
 * in respect, money or progress into a mission to announce. These tests use local records and
 * settings, so nothing carries over between them. The last test instead saves the shared
 * g_settings and reads the written file back, which is why it runs on the settings fixture.
 */
#include <gtest/gtest.h>

#include "tests/frontend/settings_fixture.h"

namespace {

TEST(CareerRecords, NewRecordsStartEmptyAtTimeZero) {
  qzRecordEntry entry;
  EXPECT_TRUE(entry.player.empty());
  EXPECT_EQ(entry.time, 0.0f);
  std::vector<qzRaceResult> results(1);
  results[0].name = u"A";
  qzRaceResult& added = PushBackRaceResult(results);
  ASSERT_EQ(results.size(), 2u);
  // The addresses are compared because growing a vector can move its elements; the reference must
  // name the stored element, not a copy.
  EXPECT_EQ(&added, &results[1]);
  EXPECT_TRUE(added.name.empty());
  EXPECT_EQ(added.won, 0);
}

TEST(CareerRecords, HasWonRaceMatchesUpperCasedNamesWithAWin) {
  qzSettings settings;
  settings.raceResults = {{u"Scripts\\Race1.qzScript", 1}, {u"SCRIPTS\\RACE1.QZSCRIPT", 0}, {u"Race2", 0}};
  const struct {
    const char16_t* name;
    bool won;
  } cases[] = {
      {u"scripts\\race1.QZSCRIPT", true},  // letter case does not matter; the later loss hides nothing
      {u"Race2", false},                   // only lost
      {u"Race3", false},                   // never run
      {u"Scripts\\Race1", false},          // the whole name
  };
  for (const auto& c : cases) EXPECT_EQ(settings.HasWonRace(c.name), c.won) << qzWideToUtf8(c.name);
}

TEST(CareerRecords, FindNewlyUnlockedMissionReportsTheFirstMissionThatOpens) {
  // The numbers are the money and then the respect a mission needs; its position in the inner list
  // is compared with the progress.
  const std::vector<std::vector<qzMissionEntry>> catalogue = {
      {{u"A0", false, 0, 0}, {u"A1", true, 0, 100}, {u"A2", false, 500, 100}},
      {{u"B0", false, 0, 50}},
  };
  // In the play-once case respect going from 0 to 100 would open A1 first, but the stored win "a1"
  // matches it whatever the case, so the search goes on to A2.
  const struct {
    const char* name;
    int32_t homies;
    std::vector<qzRaceResult> results;
    int32_t oldRespect, oldMoney, oldProgress, newRespect, newMoney, newProgress;
    bool found;
    int32_t contact, mission;
  } cases[] = {
      {"respect opens A1", 0, {}, 0, 0, 1, 100, 0, 1, true, 0, 1},
      {"with no homies only the first contact is searched", 0, {}, 0, 0, 0, 60, 0, 0, false, 7, 7},
      {"a second contact opens with a homie", 1, {}, 0, 0, 0, 60, 0, 0, true, 1, 0},
      {"thresholds met before and within the old progress: not again", 0, {}, 100, 0, 2, 100, 0, 2, false, 7, 7},
      {"progress opens A2 once money and respect were there", 0, {}, 100, 600, 1, 100, 600, 2, true, 0, 2},
      {"a won play-once mission is never reported", 0, {{u"a1", 1}}, 0, 0, 1, 100, 600, 2, true, 0, 2},
      {"a won mission without play-once can be", 0, {{u"A0", 1}}, 0, 0, -1, 0, 0, 0, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qzSettings settings;
    settings.missionCatalogue = catalogue;
    settings.homies = c.homies;
    settings.raceResults = c.results;
    // 7 is no valid position here, so finding it afterwards shows that a failed search leaves both
    // fields alone.
    settings.lastContact = settings.lastMission = 7;
    EXPECT_EQ(settings.FindNewlyUnlockedMission(c.oldRespect, c.oldMoney, c.oldProgress, c.newRespect, c.newMoney,
                                                c.newProgress),
              c.found);
    EXPECT_EQ(settings.lastContact, c.contact);
    EXPECT_EQ(settings.lastMission, c.mission);
  }
  qzSettings empty;
  EXPECT_FALSE(empty.FindNewlyUnlockedMission(0, 0, 0, 1000, 1000, 10)) << "no catalogue yet";
}

TEST_F(SettingsTest, SavingAtAMissionsEndWritesTheFile) {
  g_settings.SetDefaults();
  g_settings.respect = 321;
  ASSERT_TRUE(g_settings.SaveOnMissionEnd(u"Scripts\\Race1.qzScript"));
  EXPECT_NE(Parse("Misc/Config.OVS").find("\"respect\": 321"), std::string::npos);
}

}  // namespace
