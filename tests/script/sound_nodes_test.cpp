// The sound and music nodes on a session whose sound system notes what it is
// asked to play: which file a pattern plays, the looped sounds a node holds
// and hands over, where a carried loop is heard, the volumes of one-shot
// sounds under a fade of the effects, and the music's fade after a reset.
#include "script/sound_nodes.h"

#include <set>

#include "engine/sound/sound_instance.h"
#include "frontend/game_sound_group.h"
#include "frontend/option_values.h"
#include "script/message_nodes.h"
#include "script/script_loading.h"
#include "script/serialize.h"
#include "script/trigger_target.h"
#include "tests/script/mission_loading.h"
#include "tests/world/session/session_fixture.h"
#include "tools/script/mission_writer.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"

namespace {

class SoundNodes : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    for (const char* name : {"Hit1", "Hit2", "Hit3", "Loop"}) WriteSound(std::string("Audio/") + name + ".WAV");
    group_ = GameSoundGroup.OwnVolume();
  }
  void TearDown() override {
    GameSoundGroup.SetVolume(group_);
    SessionTest::TearDown();
  }
  NotingAudio& Audio() { return *static_cast<NotingAudio*>(audio); }
  // The roots of a mission loaded into the session's scene.
  std::vector<int32_t> Load(const std::string& description) { return LoadMissionInto(session->Scene(), description); }
  template <class T>
  T* Node(int32_t id) {
    return dynamic_cast<T*>(session->Scene()->FindEntity(id));
  }
  static void Fire(qzEntity* node, int32_t activator = 0) {
    node->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  }

 private:
  float group_ = 1.0f;
};

TEST_F(SoundNodes, APatternOfThreeFilesPlaysOneOfThemAtRandomEachTime) {
  auto* node = Node<qzCreateSound>(Load("roots s\nnode s qzCreateSound\n sound \"Hit*.WAV\"")[0]);
  ASSERT_NE(node, nullptr);
  for (int i = 0; i < 30; ++i) Fire(node);
  ASSERT_EQ(Audio().played.size(), 30u);
  const std::set<std::string> heard(Audio().played.begin(), Audio().played.end());
  EXPECT_EQ(heard, (std::set<std::string>{"HIT1.WAV", "HIT2.WAV", "HIT3.WAV"}));
}

// "Special Volume" plays at the effects setting, whatever fades the effects
// group; without it the group's volume counts.
TEST_F(SoundNodes, ASpecialVolumeIgnoresAFadeOfTheEffects) {
  const auto roots = Load(
      "roots a b\nnode a qzCreateSound\n sound \"Hit1.WAV\"\n specialVolume 1\n"
      "node b qzCreateSound\n sound \"Hit1.WAV\"");
  GameSoundGroup.SetVolume(0.1f);
  Fire(Node<qzCreateSound>(roots[0]));
  Fire(Node<qzCreateSound>(roots[1]));
  ASSERT_EQ(Audio().volumes.size(), 2u);
  EXPECT_FLOAT_EQ(Audio().volumes[0], effectsVolume.value);
  EXPECT_FLOAT_EQ(Audio().volumes[1], GameSoundGroup.GetVolume());
}

// A looped node triggered again used to leave its first loop playing with no
// handle left to stop it (contrary to the earlier rule that the held handle
// is simply replaced): the first loop now goes before the second starts.
TEST_F(SoundNodes, ARetriggeredLoopLetsItsEarlierLoopGoFirst) {
  const auto roots =
      Load("roots s d\nnode s qzCreateSound\n sound \"Loop.WAV\"\n looped 1\nnode d qzDestroySound\n targets s");
  auto* node = Node<qzCreateSound>(roots[0]);
  Fire(node);
  qzSoundInstance* first = node->Held();
  ASSERT_NE(first, nullptr);
  Fire(node);
  EXPECT_EQ(Audio().instances, (std::vector<qzSoundInstance*>{node->Held()}));
  // The destroy node takes the loop and releases it; a second finds nothing.
  Fire(Node<qzDestroySound>(roots[1]));
  EXPECT_EQ(node->Held(), nullptr);
  EXPECT_TRUE(Audio().instances.empty());
  Fire(Node<qzDestroySound>(roots[1]));
  EXPECT_TRUE(Audio().instances.empty());
}

// Carried by an entity, a spatial loop is heard at the entity's place plus
// the offset turned by it, and follows it each update.
TEST_F(SoundNodes, ACarriedSpatialLoopFollowsItsCarrier) {
  const auto roots = Load(
      "roots s\nnode s qzCreateSound\n sound \"Loop.WAV\"\n looped 1\n spatial 1\n position 0 0 -10\n attach t\n"
      "node t qzTriggerTarget\n position 100 0 0\n rotation 0 0.7071068 0 0.7071068");
  auto* node = Node<qzCreateSound>(roots[0]);
  auto* carrier = Node<qzTriggerTarget>(node->attachSource);
  ASSERT_NE(carrier, nullptr);
  Fire(node);
  ASSERT_NE(node->Held(), nullptr);
  ASSERT_NE(node->Held()->Positional(), nullptr);
  const qzVector3 first = node->Held()->Positional()->position;
  EXPECT_NEAR(first.x, 90.0f, 1e-3f);
  EXPECT_NEAR(first.z, 0.0f, 1e-3f);
  carrier->position = qzVector3(100, 0, 50);
  float step = 1.0f / 75.0f;
  node->OnUpdate(&step);
  EXPECT_NEAR(node->Held()->Positional()->position.z, 50.0f, 1e-3f);
}

// After a reset the track falls by the node's volume per second and goes;
// a node in place can start it again.
TEST_F(SoundNodes, MusicFadesLinearlyAfterAReset) {
  auto* music = Node<qzPlayMusic>(Load("roots m\nnode m qzPlayMusic\n music \"Loop.WAV\"\n volume 0.5")[0]);
  Fire(music);
  ASSERT_NE(music->Instance(), nullptr);
  float still = 0.0f;
  music->OnUpdate(&still);
  EXPECT_FLOAT_EQ(music->Instance()->GetVolume(), 0.5f) << "no listener: heard everywhere at the node's volume";
  uint8_t unused = 0;
  music->HandleMessage(qzTriggerResetMessage.id, &unused, 1, 0);
  for (float expected : {0.4f, 0.3f, 0.2f, 0.1f}) {
    float step = 0.2f;
    music->OnUpdate(&step);
    ASSERT_NE(music->Instance(), nullptr);
    EXPECT_NEAR(music->Instance()->GetVolume(), expected, 1e-4f);
  }
  float last = 0.25f;
  music->OnUpdate(&last);
  EXPECT_EQ(music->Instance(), nullptr);
  Fire(music);
  EXPECT_TRUE(music->Playing());
}

}  // namespace

namespace {

// The show mission's message: its language text, announced by its own sound.
TEST_F(SoundNodes, ATextMessageShowsItsKeysTextAndPlaysItsAnnouncement) {
  auto* game = new qzGame;
  session->Scene()->AddEntity(game);
  session->currentGame = game;
  WriteSound("Audio/72901.WAV");
  auto* node = Node<qzCreateTextMessage>(Load("roots m\nnode m qzCreateTextMessage\n key 72901")[0]);
  ASSERT_NE(node, nullptr);
  Fire(node);
  ASSERT_EQ(game->messages.size(), 1u);
  EXPECT_EQ(game->messages[0].text, EngineLanguageText(72901));
  EXPECT_FALSE(game->messages[0].text.empty());
  EXPECT_EQ(Audio().played, (std::vector<std::string>{"72901.WAV"}));
}

}  // namespace

namespace {

// The listener is what the trigger's activator answers: heard without a
// place at the node's volume while it is what the local player drives, at
// half of it from its place once the player has left it.
TEST_F(SoundNodes, MusicFollowsItsListenerUnlessTheLocalPlayerIsInIt) {
  auto* game = new qzGame;
  session->Scene()->AddEntity(game);
  session->currentGame = game;
  const auto roots = Load(
      "roots m t\nnode m qzPlayMusic\n music \"Loop.WAV\"\n volume 0.8\nnode t qzTriggerTarget\n position 30 0 -40");
  auto* music = Node<qzPlayMusic>(roots[0]);
  const int32_t car = roots[1];
  qzPlayer* player = game->LocalPlayer();
  ASSERT_NE(player, nullptr);
  player->carId = car;
  player->inCar = 1;
  Fire(music, car);
  float step = 1.0f / 75.0f;
  music->OnUpdate(&step);
  qzSoundInstance* track = music->Instance();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->Positional(), nullptr);
  EXPECT_FLOAT_EQ(track->GetVolume(), 0.8f);
  player->inCar = 0;
  music->OnUpdate(&step);
  ASSERT_NE(track->Positional(), nullptr);
  EXPECT_FLOAT_EQ(track->GetVolume(), 0.4f);
  EXPECT_EQ(track->Positional()->position, qzVector3(30, 0, -40));
  EXPECT_FLOAT_EQ(track->Positional()->minDistance, 100.0f);
  EXPECT_FLOAT_EQ(track->Positional()->maxDistance, 1000.0f);
}

}  // namespace
