/*
 * Checks the high score panel: how it turns a track's stored records into two tables, and when it
 * reacts to messages. Records go into the settings first, then trackRecord picks one of them, and
 * Open fills the race table and the lap table. Until Open is called the panel ignores update,
 * input and render messages.
 */
#include "frontend/high_score.h"

#include "tests/frontend/hub/hub_fixture.h"
#include "world/session/frame_messages.h"

namespace {

qzRecordEntry Entry(const char16_t* player, float time) { return qzRecordEntry{player, u"Scooter1", time}; }

class HighScore : public HubTest {
 protected:
  // Flattens each row to its cell texts, each followed by a bar, and then the row key.
  // "2|P|Scooter1|0:05|1" is place 2 with key 1, as places count from 1 and keys from 0.
  std::vector<std::string> Rows(qzNewColumnList& table) {
    std::vector<std::string> rows;
    for (qzNewColumnRow& row : table.rows) {
      std::string line;
      for (qzNewColumnCell& cell : row.cells) line += qzWideToUtf8(cell.text.GetText()) + "|";
      rows.push_back(line + std::to_string(row.key));
    }
    return rows;
  }
  void Send(qzNewHighScore& panel, int32_t pass) {
    qzRender render(nullptr, pass);
    panel.HandleMessage(qzRenderMessage.id, &render, sizeof render, 0);
  }
};

TEST_F(HighScore, TheTablesShowTheChosenTracksRecordsAndOnlySixRaceTimes) {
  qzTrackRecords track;
  track.track = u"Harbour";
  for (int i = 0; i < 7; ++i) track.raceTimes.push_back(Entry(u"P", 60.0f + static_cast<float>(i)));
  // The slower time stays first, so the table is expected to keep the stored order rather than
  // sort. 75.4 seconds reads 1:15 with the fraction dropped, and 5 seconds is padded to 0:05.
  track.raceTimes[0].time = 75.4f;
  track.raceTimes[1].time = 5.0f;
  track.lapTimes = {Entry(u"L1", 20.0f), Entry(u"L2", 21.0f)};
  g_settings.trackRecords = {qzTrackRecords(), track};
  qzNewHighScore panel;
  panel.trackRecord = 1;
  panel.Open();
  EXPECT_TRUE(panel.shown);
  ASSERT_EQ(panel.firstTable.rows.size(), 6u) << "a list of 7 shows 6 rows";
  EXPECT_EQ(Rows(panel.firstTable)[0], "1|P|Scooter1|1:15|0");
  EXPECT_EQ(Rows(panel.firstTable)[1], "2|P|Scooter1|0:05|1");
  EXPECT_EQ(Rows(panel.secondTable), (std::vector<std::string>{"1|L1|Scooter1|0:20|0", "2|L2|Scooter1|0:21|1"}));
  EXPECT_EQ(panel.children.size(), 3u);
  EXPECT_EQ(panel.children[0], &panel.continueButton);
}

TEST_F(HighScore, ATrackRecordIndexOutsideTheRecordsShowsEmptyTables) {
  g_settings.trackRecords = {qzTrackRecords()};
  g_settings.trackRecords[0].raceTimes = {Entry(u"P", 1.0f)};
  // With a single record only index 0 is valid. The cases are just below it, just past the end,
  // and far outside.
  for (int32_t index : {-1, 1, 1000}) {
    SCOPED_TRACE(index);
    qzNewHighScore panel;
    panel.trackRecord = index;
    panel.Open();
    EXPECT_TRUE(panel.firstTable.rows.empty());
    EXPECT_TRUE(panel.secondTable.rows.empty());
  }
}

TEST_F(HighScore, TimesAFileCanHoldReadAsClampedMinutesAndSeconds) {
  // Not-a-number and negative times read 0:00. Infinity and 1e30 stop at the largest 32-bit signed
  // minute count with 59 seconds.
  LoadProfile({"raceTimes=nan,inf,-1e30,1e30,75.4"});
  qzNewHighScore panel;
  panel.trackRecord = 0;
  panel.Open();
  EXPECT_EQ(Rows(panel.firstTable),
            (std::vector<std::string>{"1|P0|Scooter1|0:00|0", "2|P1|Scooter1|2147483647:59|1", "3|P2|Scooter1|0:00|2",
                                      "4|P3|Scooter1|2147483647:59|3", "5|P4|Scooter1|1:15|4"}));
  EXPECT_EQ(Rows(panel.secondTable), (std::vector<std::string>{"1|Olvek|Scooter1|0:20|0"}));
}

TEST_F(HighScore, MessagesBeforeOpenAreIgnoredAndOnlyPassThirtyOneDraws) {
  qzNewHighScore panel;
  // The number of recorded calls serves as the measure of drawing: an unchanged count means that
  // nothing was drawn.
  const size_t before = Calls().size();
  qzUpdate update{0.1f};
  panel.HandleMessage(qzUpdateMessage.id, &update, sizeof update, 0);
  qzUserInput userInput{0.01f};
  panel.HandleMessage(qzUserInputMessage.id, &userInput, sizeof userInput, 0);
  Send(panel, 31);
  EXPECT_EQ(Calls().size(), before) << "not open yet";
  panel.Open();
  const size_t opened = Calls().size();
  // Pass 30 is the near miss, one below the pass that draws.
  for (int32_t pass : {0, 30}) Send(panel, pass);
  EXPECT_EQ(Calls().size(), opened);
  Send(panel, 31);
  EXPECT_GT(Calls().size(), opened);
  EXPECT_FALSE(Batcher().VirtualResolutionOn()) << "switched off again";

  qzItemClicked click{panel.continueButton.GetId()};
  panel.HandleMessage(qzItemClickedMessage.id, &click, sizeof click, 0);
  EXPECT_TRUE(panel.closed);
}

}  // namespace
