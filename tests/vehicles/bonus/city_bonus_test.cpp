// The sample city's pick-ups as the world loader placed them: one of each
// placed kind beside the road loop, each taken by the player's car driving
// through it (which does not slow it down), applied, hidden, and back after
// 20 seconds.
#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "frontend/settings.h"
#include "tests/vehicles/weapons/city_weapon_fixture.h"
#include "vehicles/bonus/bonus.h"
#include "world/city/world_object.h"
#include "world/session/game.h"

namespace {

class CityBonusTest : public CityWeaponTest {
 protected:
  void SetUp() override {
    CityWeaponTest::SetUp();
    if (HasFatalFailure()) return;
    g_settings = qzSettings();
  }
  qzBonus* Named(const qzWideString& name) {
    for (qzBonus* b : InScene<qzBonus>())
      if (b->model && b->model->roadName == name) return b;
    return nullptr;
  }
  // Turned about the up axis so that the car's forward axis (-z) runs along
  // the given world direction on the ground.
  static qzQuaternion Heading(const qzVector3& along) {
    for (float angle : {0.0f, 1.5707964f, -1.5707964f, 3.1415927f}) {
      const qzQuaternion q = qzQuaternion::FromAxisAngle({0, 1, 0}, angle);
      qzMatrix r;
      q.ToMatrix(r);
      if (Dot(qzVector3(0.0f, 0.0f, -1.0f).TransformNormal(r), along) > 0.99f) return q;
    }
    ADD_FAILURE() << "no heading along " << along.x << " " << along.z;
    return qzQuaternion();
  }
};

struct Placed {
  const char16_t* name;
  const char* type;
  float x, z;       // the object's place on the road
  qzVector3 along;  // the way the road runs there
};
const Placed kPlaced[] = {
    {u"BONUS_A", "qzRespectBonus", 10.0f, 150.0f, {0, 0, -1}},
    {u"BONUS_B", "qzRepairBonus", 300.0f, -890.0f, {1, 0, 0}},
    {u"BONUS_C", "qzCashBonus", 605.0f, 0.0f, {0, 0, -1}},
    {u"BONUS_R", "qzRandomBonus", 200.0f, 305.0f, {1, 0, 0}},
};

}  // namespace

TEST_F(CityBonusTest, TheFourPickUpsStandBesideTheLoopAsTheirNamesSay) {
  EXPECT_EQ(InScene<qzBonus>().size(), 4u);
  for (const Placed& p : kPlaced) {
    const std::string name = qzWideToUtf8(p.name);
    qzBonus* bonus = Named(p.name);
    ASSERT_NE(bonus, nullptr) << name;
    EXPECT_EQ(bonus->GetTypeId(), HashTypeName(p.type)) << name;
    EXPECT_EQ(bonus->model->hidden, name == "BONUS_R" ? 1 : 0) << "a random one shows at its first update";
    EXPECT_EQ(bonus->model->hiddenOnFoot, 1) << name;
    // A cube of 8 standing on the road, the sphere round it.
    EXPECT_NEAR((bonus->GetPosition() - qzVector3(p.x, kCityRoadY + 4.0f, p.z)).Length(), 0.0f, 1e-3f) << name;
    EXPECT_NEAR(bonus->GetRadius(), 4.0f * std::sqrt(3.0f), 1e-3f) << name;
    EXPECT_TRUE(bonus->IsEnabled()) << name;
  }
  Step();
  for (const Placed& p : kPlaced) EXPECT_EQ(Named(p.name)->model->hidden, 0) << qzWideToUtf8(p.name);
}

TEST_F(CityBonusTest, EachIsTakenByACarDrivingThroughItAndComesBackAfterTwentySeconds) {
  auto* game = new qzGame;
  Scene().AddEntity(game);
  session->currentGame = game;
  game->LocalPlayer()->carId = car->GetId();
  int takenAt[4] = {0, 0, 0, 0};
  int step = 0;
  for (int i = 0; i < 4; ++i) {
    const Placed& p = kPlaced[i];
    const std::string name = qzWideToUtf8(p.name);
    qzBonus* bonus = Named(p.name);
    ASSERT_NE(bonus, nullptr) << name;
    // The player's car standing on the road 40 units before the bonus, then
    // driven through it at 100 units a second (its body set going each step,
    // as an engine would keep it going): a step in which it slowed more
    // than in the others would be a bump. It starts with its speed already
    // its last velocity, or the car's impact check would take the jump from
    // rest as a crash and leave it undriveable, tipping on its wheels.
    car->health = 100.0f;
    car->SetPlacement(qzVector3(p.x, kCityRoadY, p.z) - p.along * 40.0f, Heading(p.along), qzVector3());
    car->Body()->Enable();
    for (int s = 0; s < 60; ++s, ++step) Step();
    car->Body()->SetLinearVel(p.along * 100.0f);
    car->GetVelocity(car->previousVelocity);
    float previous = 0.0f, jump = 0.0f, travelled = 0.0f;
    const qzVector3 from = Where(*car);
    for (int s = 0; s < 75; ++s) {
      car->Body()->Enable();
      car->Body()->SetLinearVel(p.along * 100.0f);
      Step();
      ++step;
      if (bonus->model->hidden && takenAt[i] == 0) {
        takenAt[i] = step;
        EXPECT_NEAR(bonus->respawnTimer, -20.0f + kStep, 1e-4f) << name << ": applied, then one update";
        EXPECT_FALSE(bonus->IsEnabled()) << name;
      }
      qzVector3 v;
      car->GetVelocity(v);
      const float speed = Dot(v, p.along);
      if (s > 2) jump = std::max(jump, std::fabs(speed - previous));
      previous = speed;
    }
    travelled = Dot(Where(*car) - from, p.along);
    EXPECT_NE(takenAt[i], 0) << name << " not taken";
    EXPECT_GT(travelled, 80.0f) << name << ": through and past it";
    EXPECT_LT(jump, 0.25f) << name << ": driven through without a bump";
    EXPECT_EQ(car->driveable, 1) << name << ": no crash on the way";
    if (name == "BONUS_A") EXPECT_EQ(g_settings.respect, 10);
    if (name == "BONUS_B") EXPECT_EQ(car->health, car->maxHealth);
    if (name == "BONUS_C") EXPECT_EQ(g_settings.money, 10);
  }
  // Parked far from every bonus, the car waits for them to come back.
  car->SetPlacement(qzVector3(0.0f, kCityRoadY, -600.0f), qzQuaternion(), qzVector3());
  int backAt[4] = {0, 0, 0, 0};
  for (int s = 0; s < 75 * 21 && (backAt[0] == 0 || backAt[1] == 0 || backAt[2] == 0 || backAt[3] == 0); ++s) {
    Step();
    ++step;
    for (int i = 0; i < 4; ++i)
      if (backAt[i] == 0 && Named(kPlaced[i].name)->model->hidden == 0) backAt[i] = step;
  }
  for (int i = 0; i < 4; ++i) {
    const std::string name = qzWideToUtf8(kPlaced[i].name);
    EXPECT_NEAR((backAt[i] - takenAt[i]) * kStep, 20.0f, 1.5f * kStep) << name;
    EXPECT_TRUE(Named(kPlaced[i].name)->IsEnabled()) << name;
  }
  EXPECT_EQ(g_settings.respect, 10) << "taken once";
  EXPECT_EQ(g_settings.money, 10);
}
