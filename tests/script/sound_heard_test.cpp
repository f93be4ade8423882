// A create-sound node's looped spatial sound heard through the stepped
// output and measured with sox: carried to the listener's right it is louder
// in the right channel, and it follows its carrier to the left.
#include <filesystem>
#include <string>

#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "frontend/game_sound_group.h"
#include "script/script_loading.h"
#include "script/serialize.h"
#include "script/sound_nodes.h"
#include "script/trigger_target.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/script/mission_loading.h"
#include "tests/world/session/session_fixture.h"
#include "tools/script/mission_writer.h"

namespace {

class SoundHeard : public soundtest::SteppedRecording<SessionTest> {
 protected:
  void SetUp() override {
    SteppedRecording::SetUp();
    ASSERT_TRUE(soundtest::Shell("sox -n -r 22050 -c 1 -b 16 Audio/Loop.WAV synth 1 sine 800 vol 0.5"));
    group_ = GameSoundGroup.OwnVolume();
    GameSoundGroup.SetVolume(1.0f);  // the front end mutes it outside a game
  }
  void TearDown() override {
    GameSoundGroup.SetVolume(group_);
    SteppedRecording::TearDown();
  }
  // The RMS of one channel's 800 Hz band over seconds from now on.
  double Band(int channel, double seconds) {
    const double mark = Recorded();
    Hear(seconds);
    const std::string out = soundtest::Output("sox -t raw -r 44100 -e signed -b 16 -c 2 " + recording_ + " -n remix " +
                                              std::to_string(channel) + " trim " + std::to_string(mark) + " =" +
                                              std::to_string(mark + seconds) + " sinc 700-900 stat");
    return soundtest::Stat(out, "RMS     amplitude:");
  }

 private:
  float group_ = 1.0f;
};

TEST_F(SoundHeard, ACarriedLoopIsLouderOnItsCarriersSideAndFollowsIt) {
  const std::vector<int32_t> roots = LoadMissionInto(
      session->Scene(),
      "roots s\nnode s qzCreateSound\n sound \"Loop.WAV\"\n looped 1\n spatial 1\n near 5\n far 1000\n attach t\n"
      "node t qzTriggerTarget\n position 30 0 0");
  auto* node = dynamic_cast<qzCreateSound*>(session->Scene()->FindEntity(roots.at(0)));
  ASSERT_NE(node, nullptr);
  auto* carrier = dynamic_cast<qzTriggerTarget*>(session->Scene()->FindEntity(node->attachSource));
  ASSERT_NE(carrier, nullptr);
  engine.Sound()->Listener().SetPosition(qzVector3());
  engine.Sound()->Listener().SetOrientation(qzQuaternion());

  int32_t activator = 0;
  node->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  Frame();  // the sound system takes the voice's place
  const double left = Band(1, 0.4), right = Band(2, 0.4);
  EXPECT_GT(right, 0.02);
  EXPECT_GT(right, 3.0 * left) << left << " " << right;

  carrier->position = qzVector3(-30.0f, 0.0f, 0.0f);
  float step = 1.0f / 75.0f;
  node->OnUpdate(&step);
  Frame();
  const double movedLeft = Band(1, 0.4), movedRight = Band(2, 0.4);
  EXPECT_GT(movedLeft, 3.0 * movedRight) << movedLeft << " " << movedRight;
}

}  // namespace
