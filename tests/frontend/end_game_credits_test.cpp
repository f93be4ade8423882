// A mission's end-game node over the real front end: the credits come over
// the game, the main menu loses its continue entry, and the credits' flag
// holds until the player leaves them.
#include "script/entity_actions.h"
#include "tests/frontend/front_end_fixture.h"

namespace {

TEST_F(FrontEndTest, AnEndGameNodePushesTheCreditsWhoseFlagHoldsUntilThePlayerLeaves) {
  BuildFrontEnd();
  ASSERT_NE(g_gameSession, nullptr);
  engine.SetMLP(GetMainMenu(), true);
  EnableContinueEntry(true);
  auto* end = new qzEndGame;
  g_gameSession->Scene()->AddEntity(end);
  uint8_t unused = 0;
  end->HandleMessage(qzTriggerDisableMessage.id, &unused, 1, 0);  // ends the game all the same
  int32_t activator = 7;
  end->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  EXPECT_EQ(engine.CurrentMLP(), GetCreditsScreen());
  EXPECT_EQ(GetCreditsScreen()->gameEnded, 1);
  EXPECT_FALSE(GetMainMenu()->entries[0].enabled) << "nothing to continue";
  Frame();
  EXPECT_EQ(GetCreditsScreen()->gameEnded, 1) << "a frame without a key leaves it set";
  Press({kEscape});
  EXPECT_EQ(engine.CurrentMLP(), GetMainMenu());
  EXPECT_EQ(GetCreditsScreen()->gameEnded, 0);
  g_gameSession->Scene()->DeleteEntity(end);
}

}  // namespace
