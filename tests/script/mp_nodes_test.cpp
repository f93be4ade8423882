// Network team games: the team every machine holds, the car-creation node,
// the score and end-game actions and the score menu.
#include <string>

#include "script/mp_team.h"
#include "tests/script/script_fixture.h"

namespace {

std::vector<qzMPTeamPlayer> Players(int count) {
  std::vector<qzMPTeamPlayer> players;
  for (int i = 0; i < count; ++i) {
    qzMPTeamPlayer player;
    player.clientId = 100 + i;
    qzFormat(player.name, "Player %d", i + 1);
    player.carName = u"Scooter1";
    players.push_back(player);
  }
  return players;
}

using MPTeam = ScriptTest;

// Every machine makes the team under the same ID; an ID it cannot hold
// makes nothing rather than a second entity under a taken ID, and a team
// too large for the creation message keeps its first 32 records.
TEST_F(MPTeam, IsMadeUnderItsIdAndKeepsAtMost32Records) {
  qzMPTeam* team = qzMPTeam::Create(scene, 7000, u"Contact1", Players(40));
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(scene.FindEntity(7000), team);
  EXPECT_EQ(team->name, u"Contact1");
  ASSERT_EQ(team->Players().size(), qzMPTeam::kMaxPlayers);
  EXPECT_EQ(team->Players().front().clientId, 100);
  EXPECT_EQ(team->Players().back().clientId, 131);
  EXPECT_EQ(team->Players().back().name, u"Player 32");

  LogCapture log;
  EXPECT_EQ(qzMPTeam::Create(scene, 7000, u"Again", Players(1)), nullptr);
  EXPECT_EQ(qzMPTeam::Create(scene, 1, u"Reserved", Players(1)), nullptr);
  EXPECT_EQ(scene.FindEntity(7000), team);
  EXPECT_EQ(scene.FindEntity(1), nullptr);
  EXPECT_EQ(log.Count("cannot hold the team"), 2) << log.All();

  qzMPTeam* fresh = qzMPTeam::Create(scene, 0, u"New", {});
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetId(), kFirstId);
  EXPECT_TRUE(fresh->Players().empty());
}

}  // namespace
