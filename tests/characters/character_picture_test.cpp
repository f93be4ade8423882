// The sample character drawn by OpenGL in pass 22 (its skin's pass 2):
// standing, running, firing and dead, each picture kept in test-pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/video/video.h"
#include "tests/characters/character_fixture.h"

namespace {

class CharacterPictureTest : public CharacterTestOn<GLGuiTest> {
 protected:
  // The character alone over grey, seen from 60 units in front, a little above.
  std::vector<uint32_t> Frame(qzCharacter& c) {
    camera.SetPosition(c.position + qzVector3(0.0f, 5.0f, 60.0f));
    camera.SetOrientation(qzQuaternion::Identity);
    return DrawAloneOverGrey(c);
  }
};

TEST_F(CharacterPictureTest, StandingRunningFiringAndDead) {
  qzCharacter* c = AddCharacter();
  c->rotation = qzQuaternion(0.0f, 1.0f, 0.0f, 0.0f);  // facing the camera
  Run(0.3f);
  const std::vector<uint32_t> idle = Frame(*c);
  SavePicture("character_idle", idle, 800, 600);
  c->SetMoveInput(1.0f, 0.0f, 0.0f, 0.0f);
  Run(0.3f);
  const std::vector<uint32_t> running = Frame(*c);
  SavePicture("character_running", running, 800, 600);
  c->firing = true;
  c->SetMoveInput(1.0f, 0.0f, 0.0f, 0.0f);
  Run(0.3f);
  const std::vector<uint32_t> firing = Frame(*c);
  SavePicture("character_firing", firing, 800, 600);
  qzExtDamageMessage lethal;
  lethal.damage.amount = 1e6f;
  lethal.damage.kind = qzDamageBullet;
  c->firing = false;
  c->HandleMessage(qzExtDamageMessageMessage.id, &lethal, static_cast<int32_t>(sizeof lethal), 0);
  Run(1.5f);
  const std::vector<uint32_t> dead = Frame(*c);
  SavePicture("character_dead", dead, 800, 600);

  const int standing = Blue(idle);
  EXPECT_GT(standing, 3000) << "the figure stands in the middle of the picture";
  EXPECT_GT(Blue(running), 2000);
  EXPECT_GT(Blue(firing), 2000);
  EXPECT_GT(Blue(dead), 300);
  EXPECT_NE(idle, running);
  EXPECT_NE(running, firing);
  EXPECT_LT(Blue(dead), standing) << "lying, it covers less of the picture";
}

}  // namespace
