// The pick-ups over the projectile tests' ground with a real car: what each
// kind gives and to whom, hiding and coming back, and a car driving through.
#include "vehicles/bonus/bonus.h"

#include <limits>

#include "effects/explosions/explosion.h"
#include "frontend/settings.h"
#include "multiplayer/net/net_client_node.h"
#include "tests/support/log_capture.h"
#include "tests/vehicles/weapons/weapon_fixture.h"
#include "world/city/world_model.h"
#include "world/city/world_object.h"
#include "world/session/game.h"

// Adds pick-ups to the weapon tests' scene and car. Place puts one into the scene on a model
// object kept by the fixture, and Touch delivers the collision message directly, so a test can
// choose the car and the moment without running physics.
class BonusTest : public WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    // The settings are global, so money or respect won in an earlier test would upset the expected
    // totals.
    g_settings = qzSettings();
    worldModel.box = qzBox{qzVector3(0.0f, 5.0f, 0.0f), qzVector3(3.0f, 4.0f, 0.0f)};
  }
  void TearDown() override {
    // A test may have pointed this at a node on its own stack, which is gone by now, so it is
    // cleared before the base class tears down. The model objects go last because the pick-ups
    // hold plain pointers to them.
    if (session) session->clientScene = nullptr;
    WeaponTest::TearDown();
    for (auto& o : objects) o.reset();
  }
  template <class Kind>
  Kind* Place(const qzVector3& at) {
    // The vector holds pointers, so its growth moves those and not the objects, and the address
    // handed to the pick-up stays good.
    objects.push_back(std::make_unique<qzDynamicObject>());
    qzDynamicObject* object = objects.back().get();
    object->model = &worldModel;
    object->homePosition = at;
    auto* bonus = new Kind;
    // The model is set before AddEntity, as the sensor has its size and place from the model by
    // the time Place returns.
    bonus->model = object;
    Scene().AddEntity(bonus);
    return bonus;
  }
  // The car touching the bonus's sensor, as the collision pass tells it.
  static void Touch(qzBonus& bonus, qzCar& by) {
    qzCollisionInfo info;
    // The message is seen from the pick-up's side: its own sensor first, the car's chassis as the
    // other.
    info.ownGeom = &bonus;
    info.otherGeom = by.ChassisGeom();
    bonus.HandleMessage(qzCollisionMessage.id, &info, sizeof info, 0);
  }

  qzWorldModel worldModel;
  std::vector<std::unique_ptr<qzDynamicObject>> objects;
};

TEST_F(BonusTest, TheSensorSitsOnTheModelAndADrivenCarTakesIt) {
  auto* bonus = Place<qzRepairBonus>(qzVector3(0.0f, 0.0f, -200.0f));
  EXPECT_EQ(bonus->model->hiddenOnFoot, 1) << "shown to drivers only";
  // The sphere goes round the model's box: half extents 3, 4 and 0 give sqrt(9 + 16 + 0) = 5. Its
  // height is the box centre's 5 above the home position.
  EXPECT_FLOAT_EQ(bonus->GetRadius(), 5.0f);
  EXPECT_NEAR(bonus->GetPosition().y, 5.0f, 1e-4f);
  EXPECT_EQ(bonus->GetCategoryBits(), 16u);
  EXPECT_EQ(bonus->GetCollideBits(), 0x200u);
  EXPECT_EQ(bonus->flags & 0x22u, 0x22u);

  // Two cars coasting side by side, only one of them through the bonus.
  qzCar* other = MakeCar(qzVector3(100.0f, 0.0f, 0.0f), false);
  car->health = 100.0f;
  car->SetPlacement(qzVector3(0.0f, 0.0f, -150.0f), qzQuaternion(), qzVector3(0.0f, 0.0f, -100.0f));
  other->SetPlacement(qzVector3(100.0f, 0.0f, -150.0f), qzQuaternion(), qzVector3(0.0f, 0.0f, -100.0f));
  // Both cars start at the same speed, so whatever slows them alike cancels out and the largest
  // difference is what the pick-up did.
  float worst = 0.0f;
  // One second at about 100 units a second takes the car from z = -150 past the pick-up at -200.
  for (int i = 0; i < 75; ++i) {
    Step();
    qzVector3 v, w;
    car->GetVelocity(v);
    other->GetVelocity(w);
    worst = std::max(worst, std::fabs(v.z - w.z));
  }
  // Taking it sets the timer to -20 and it counts up towards 0, so after the rest of that second
  // it stands a little above -20.
  EXPECT_LT(bonus->respawnTimer, -19.0f) << "taken";
  EXPECT_EQ(car->health, car->maxHealth);
  EXPECT_EQ(bonus->model->hidden, 1);
  EXPECT_FALSE(bonus->IsEnabled());
  EXPECT_LT(worst, 0.01f) << "driven through without a bump";
  Steps(75 * 18);
  EXPECT_EQ(bonus->model->hidden, 1);
  const float timer = bonus->respawnTimer;
  // Runs just past zero: with -1.5 left, 112.5 is cut to 112 and the extra one makes 113 steps.
  Steps(static_cast<int>(-timer * 75.0f) + 1);
  EXPECT_EQ(bonus->model->hidden, 0) << "back after 20 s, from " << timer;
  EXPECT_TRUE(bonus->IsEnabled());
}

TEST_F(BonusTest, WhoGetsWhatAndWhenTheBonusComesBackAtOnce) {
  car->health = 100.0f;
  struct Row {
    const char* what;
    qzBonus* bonus;
    bool wreck;
    bool client;
    bool backNextUpdate;
  };
  // No row may change the car or the profile; what differs is the return. A pick-up that found
  // nobody to serve comes back at the next update, while one touched on a client stays hidden.
  std::vector<Row> rows = {
      {"respect, not the local car", Place<qzRespectBonus>({0, 0, 300}), false, false, true},
      {"cash, not the local car", Place<qzCashBonus>({50, 0, 300}), false, false, true},
      {"repair by a wreck", Place<qzRepairBonus>({100, 0, 300}), true, false, true},
      {"repair on a client", Place<qzRepairBonus>({150, 0, 300}), false, true, false},
      {"fuel on a client", Place<qzFuelBonus>({200, 0, 300}), false, true, false},
      {"rock on a client", Place<qzRockBonus>({250, 0, 300}), false, true, false},
      {"weapon on a client", Place<qzWeaponBonus>({300, 0, 300}), false, true, false},
  };
  qzNetClientNode clientScene;
  for (Row& row : rows) {
    car->boost.charge = 0.5f;
    car->health = row.wreck ? 0.0f : 100.0f;
    session->clientScene = row.client ? &clientScene : nullptr;
    Touch(*row.bonus, *car);
    // Cleared before OnUpdate, so that the update runs under the same conditions for each row and
    // the result depends on the touch alone.
    session->clientScene = nullptr;
    EXPECT_EQ(g_settings.respect, 0) << row.what;
    EXPECT_EQ(g_settings.money, 0) << row.what;
    EXPECT_EQ(car->health, row.wreck ? 0.0f : 100.0f) << row.what;
    EXPECT_EQ(car->boost.charge, 0.5f) << row.what;
    EXPECT_EQ(car->Weapon(), nullptr) << row.what;
    EXPECT_EQ(car->SpecialItem(), nullptr) << row.what;
    EXPECT_EQ(row.bonus->model->hidden, 1) << row.what;
    row.bonus->OnUpdate(kStep);
    EXPECT_EQ(row.bonus->model->hidden == 0, row.backNextUpdate) << row.what;
  }
}

TEST_F(BonusTest, EveryRollOfTheRandomBonusOnTheHost) {
  // Every roll of the random bonus, at the host.
  struct Roll {
    int32_t roll;
    const char* kind;  // the weapon class, or "rock", "fuel", "repair", "blast"
  } const rolls[] = {{0, "fuel"},        {1, "repair"},       {2, "qzCarMine"},   {3, "rock"},  {4, "qzCarMissile"},
                     {5, "qzCarRocket"}, {6, "qzCarMiniGun"}, {7, "qzCarFlamer"}, {8, "blast"}, {9, "qzCarAirStrike"}};
  auto* random = Place<qzRandomBonus>({0, 0, 400});
  for (const Roll& r : rolls) {
    // Weapon, health and boost are reset for each roll, or the effect of an earlier one could pass
    // for this one's.
    car->SetWeapon(nullptr);
    car->health = 100.0f;
    car->boost.charge = 0.5f;
    const size_t blasts = qzExplosion::Live().size();
    // Handing in the roll bypasses chance, and calling it directly lets one pick-up serve all ten
    // without waiting for its return.
    random->ApplyKind(r.roll, car);
    EXPECT_EQ(random->respawnTimer, -20.0f) << r.roll;
    const std::string kind = r.kind;
    // A quarter of the charge is added: 0.5 becomes 0.75.
    if (kind == "fuel") EXPECT_EQ(car->boost.charge, 0.75f);
    else if (kind == "repair") EXPECT_EQ(car->health, car->maxHealth);
    else if (kind == "rock") EXPECT_NE(dynamic_cast<qzCarRock*>(car->SpecialItem()), nullptr) << "the rock";
    else if (kind == "blast") EXPECT_EQ(qzExplosion::Live().size(), blasts + 1);
    else {
      ASSERT_NE(car->Weapon(), nullptr) << kind;
      EXPECT_EQ(car->Weapon()->GetTypeId(), HashTypeName(r.kind));
      EXPECT_EQ(car->Weapon()->scriptFlag, 0);
    }
  }
  LogCapture log;
  // The weapon pick-up numbers its kinds differently from the random one: 6 is the minigun in the
  // rolls above, but unknown here and answered with a log line.
  qzWeaponBonus odd(6);
  odd.Apply(car);
  EXPECT_TRUE(log.Saw("Unknown weapon!"));
}

TEST_F(BonusTest, RespectAndCashGoToTheLocalPlayersProfile) {
  auto* game = new qzGame;
  Scene().AddEntity(game);
  session->currentGame = game;
  // This link makes the car the local player's, so that the same touches which gave nothing in the
  // table above now pay 10 each.
  game->LocalPlayer()->carId = car->GetId();
  g_settings.respect = 100;
  g_settings.money = 5;
  qzBonus* respect = Place<qzRespectBonus>({0, 0, 300});
  qzBonus* cash = Place<qzCashBonus>({50, 0, 300});
  Touch(*respect, *car);
  Touch(*cash, *car);
  EXPECT_EQ(g_settings.respect, 110);
  EXPECT_EQ(g_settings.money, 15);
  EXPECT_EQ(Played("RESPECT.WAV"), 1);
  EXPECT_EQ(Played("CASH.WAV"), 1);
  for (qzBonus* b : {respect, cash}) {
    EXPECT_EQ(b->respawnTimer, -20.0f);
    b->OnUpdate(kStep);
    EXPECT_EQ(b->model->hidden, 1) << "gone for 20 s";
  }

  // The profile's values come unchecked from the settings file and the
  // console: near the top a pick-up fills up to it and never wraps round.
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  constexpr int32_t kBottom = std::numeric_limits<int32_t>::min();
  // The rows try an exact fit (top - 10), a sum cut off at the top (top - 5), a value already
  // there, the lowest value, which takes the 10 normally, and a step across zero from -3 to 7.
  const struct {
    int32_t before, after;
  } sums[] = {{kTop - 10, kTop}, {kTop - 5, kTop}, {kTop, kTop}, {kBottom, kBottom + 10}, {-3, 7}};
  float x = 100.0f;
  for (const auto& sum : sums) {
    g_settings.respect = g_settings.money = sum.before;
    // Each row needs fresh pick-ups, since one that was taken stays away for 20 s. They stand 25
    // apart, at 100 and 125, then 150 and 175.
    Touch(*Place<qzRespectBonus>({x, 0, 300}), *car);
    Touch(*Place<qzCashBonus>({x + 25.0f, 0, 300}), *car);
    x += 50.0f;
    EXPECT_EQ(g_settings.respect, sum.after) << sum.before;
    EXPECT_EQ(g_settings.money, sum.after) << sum.before;
  }
}
