// Where the sample character's body, muzzles and kick sphere are in the
// world, worked out again with GLM from the figure's rest box and bone
// matrices; and the arms of the firing pose, which point the muzzles where
// the character aims while the plain pose keeps them by the body.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "tests/characters/character_fixture.h"
#include "tests/support/glm_values.h"
namespace {

glm::vec3 Apply(const glm::mat4& m, const glm::vec3& point) { return glm::vec3(m * glm::vec4(point, 1.0f)); }

void ExpectNear(const glm::vec3& a, const qzVector3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// The box round every bone's head and tail at rest, as GLM sums it up.
void RestBox(const qzBone& bone, glm::vec3& low, glm::vec3& high) {
  for (const qzVector3& p : {bone.head, bone.tail}) {
    low = glm::min(low, Glm(p));
    high = glm::max(high, Glm(p));
  }
  for (const qzBone& child : bone.children) RestBox(child, low, high);
}

// Scaled by 1.61, turned by the rotation, lowered by the rest box's centre
// height (not when dead: the body lies at the position), half a turn about
// up, moved to the position.
glm::mat4 Model(const qzVector3& position, const qzQuaternion& rotation, float baseHeight, bool dead) {
  const float s = qzCharacterScale;
  glm::mat4 m = glm::translate(glm::mat4(1.0f), Glm(position));
  m = glm::rotate(m, glm::pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f));
  if (!dead) m = glm::translate(m, glm::vec3(0.0f, -s * baseHeight, 0.0f));
  m = m * glm::mat4_cast(glm::quat(rotation.w, rotation.x, rotation.y, rotation.z));
  return glm::scale(m, glm::vec3(s));
}

TEST_F(CharacterTest, BodyMuzzlesAndKickSphereSitWhereGlmPutsThem) {
  const glm::quat turn = glm::angleAxis(0.7f, glm::vec3(0.0f, 1.0f, 0.0f));
  qzCharacter* c = AddCharacter(qzVector3(40.0f, 0.0f, -30.0f), qzQuaternion(turn.x, turn.y, turn.z, turn.w));
  Run(0.3f);

  glm::vec3 low(1e9f), high(-1e9f);
  for (const qzBone& root : c->Skeleton()->Roots()) RestBox(root, low, high);
  EXPECT_NEAR(c->Skeleton()->BaseHeight(), 0.5f * (low.y + high.y), 1e-4f);
  ExpectNear(0.5f * (high - low), c->Skeleton()->BoundingHalfExtents(), "the rest box's half sizes");
  const float baseHeight = 0.5f * (low.y + high.y);

  // A kick, so that the sphere follows its bone.
  c->attacking = true;
  c->attackTime = 1.0f;
  c->Skeleton()->PlayAnimation(c->attacks[1].get(), 0.0f, 1, 0.0f, 1.0f);
  Run(0.2f);
  // The sphere went where the body was when the step's kick was tested,
  // before the step moved it on.
  const qzVector3 kickedFrom = c->position;
  Step();
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "dead" : "alive");
    const glm::mat4 model = Model(c->position, c->rotation, baseHeight, dead);
    const glm::mat4 ours = Glm(c->ModelMatrix());
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row) EXPECT_NEAR(ours[col][row], model[col][row], 1e-3f) << col << "," << row;
    for (const qzGunPosition& gun : c->gunPositions) {
      qzVector3 point, direction;
      c->Muzzle(gun, point, direction);
      const glm::mat4 bone = Glm(c->Skeleton()->BoneMatrix(gun.bone->index));
      ExpectNear(Apply(model * bone, Glm(gun.point)), point, "the muzzle of " + qzWideToUtf8(gun.bone->name));
    }
    if (!dead) {
      const qzHitSphere& kick = c->hitSpheres[0];
      const glm::mat4 bone = Glm(c->Skeleton()->BoneMatrix(kick.bone->index));
      ExpectNear(Apply(Model(kickedFrom, c->rotation, baseHeight, false) * bone, Glm(kick.centre)),
                 kick.geom->GetPosition(), "the kick sphere");
    }
    qzExtDamageMessage lethal;
    lethal.damage.amount = 1e6f;
    lethal.damage.kind = qzDamageBullet;
    c->HandleMessage(qzExtDamageMessageMessage.id, &lethal, static_cast<int32_t>(sizeof lethal), 0);
  }
}

// The firing clips hold both arms out ahead: a clip built without the aim,
// or a body turned the wrong way about, fires its tracers from hands that
// hang at its sides or point behind it.
TEST_F(CharacterTest, TheFiringPosePointsTheMuzzlesWhereTheCharacterAims) {
  const glm::quat turn = glm::angleAxis(-1.2f, glm::vec3(0.0f, 1.0f, 0.0f));
  qzCharacter* c = AddCharacter(qzVector3(), qzQuaternion(turn.x, turn.y, turn.z, turn.w));
  const glm::vec3 ahead = glm::vec3(Glm(c->Aim()).x, 0.0f, Glm(c->Aim()).z);
  // How far the muzzles point along the aim, the least of them, and how far
  // ahead of the body's axis they are.
  auto along = [&](float& pointing, float& reach) {
    const glm::mat4 model = Glm(c->ModelMatrix());
    pointing = reach = 1e9f;
    ASSERT_EQ(c->gunPositions.size(), 2u);
    for (const qzGunPosition& gun : c->gunPositions) {
      qzVector3 point, direction;
      c->Muzzle(gun, point, direction);
      const glm::vec3 world = glm::normalize(glm::vec3(model * glm::vec4(Glm(direction), 0.0f)));
      pointing = std::min(pointing, glm::dot(world, glm::normalize(ahead)));
      reach = std::min(reach, glm::dot(Glm(point - c->position), glm::normalize(ahead)));
    }
  };
  struct Row {
    const char* what;
    bool firing;
    float forward;
  };
  const Row rows[] = {{"standing", false, 0.0f},
                      {"standing, firing", true, 0.0f},
                      {"running, firing", true, 1.0f},
                      {"running", false, 1.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    c->firing = row.firing;
    c->SetMoveInput(row.forward, 0.0f, 0.0f, 0.0f);
    Run(0.4f);
    float pointing = 0.0f, reach = 0.0f;
    along(pointing, reach);
    if (row.firing) {
      EXPECT_GT(pointing, 0.9f) << "each muzzle within about 25 degrees of the aim";
      EXPECT_GT(reach, 5.0f) << "held out ahead of the body";
    } else {
      EXPECT_LT(reach, 5.0f) << "the arms are not held out";
    }
  }
}

}  // namespace
