// What the launchers draw on a car that was seen this frame: the missile
// until it leaves, and one rocket per loaded tube while rockets are left.
#include <cmath>

#include "effects/projectiles/missile.h"
#include "render/models/mesh.h"
#include "tests/vehicles/weapons/weapon_fixture.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"

// Hands a weapon the render message directly instead of drawing a whole frame, so the count holds
// that weapon's calls and nothing else's. The tests set the car's visible and lightPass fields and
// the weapon's own state by hand, then compare counts with zero or with the count for one rocket.
class LauncherDrawingTest : public WeaponTest {
 protected:
  // Draw calls of the weapon over every pass.
  int Draws(qzCarWeapon& weapon) {
    adapter_->ClearCalls();
    for (int pass = 0; pass < 32; ++pass) {
      qzRender render(&camera, pass);
      weapon.HandleMessage(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render), 0);
    }
    int n = 0;
    // Searching backwards from position 0 can match only at the start of the call, so this is a
    // prefix test whose true or false adds 1 or 0.
    for (const std::string& call : Calls()) n += call.rfind("DrawIndexedPrimitive ", 0) == 0;
    return n;
  }
};

TEST_F(LauncherDrawingTest, LoadedRocketsAndAnUnusedMissileAreDrawnOnlyOnASeenCar) {
  auto* missile = static_cast<qzCarMissile*>(GiveMissileItem(car, 0));
  car->visible = 0;
  EXPECT_EQ(Draws(*missile), 0) << "not seen this frame";
  car->visible = 1;
  const int one = Draws(*missile);
  EXPECT_GT(one, 0);
  car->lightPass = 1;
  EXPECT_EQ(Draws(*missile), 0) << "its own light pass";
  car->lightPass = 0;
  missile->Fire();
  EXPECT_EQ(Draws(*missile), 0) << "gone";

  // The rocket model draws as many calls per rocket as the missile's per
  // missile only by chance; count against one rocket.
  type->rockets.resize(4);
  auto* rocket = static_cast<qzCarRocket*>(GiveRocketItem(car, 0));
  rocket->rocketsLeft = 1;
  // With one rocket left and all tubes loaded, this count is the unit by which the table below is
  // multiplied.
  const int perRocket = Draws(*rocket);
  ASSERT_GT(perRocket, 0);
  struct Row {
    int32_t left;
    int firedTubes;  // the first n tubes are reloading
    int rockets;
  } const rows[] = {{8, 0, 4}, {3, 0, 3}, {8, 2, 2}, {1, 3, 1}, {0, 0, 0}, {-1, 0, 0}};
  // The rockets shown are the smaller of the rockets left and the loaded tubes. With 8 left and 2
  // of 4 tubes reloading, 2 are drawn; with 1 left and 3 reloading, 1; a count of -1 draws none,
  // like 0.
  for (const Row& r : rows) {
    for (auto& tube : rocket->tubes) tube.reload = 0.0f;
    for (int i = 0; i < r.firedTubes; ++i) rocket->tubes[static_cast<size_t>(i)].reload = 0.5f;
    rocket->rocketsLeft = r.left;
    rocket->shotsFired = 0;
    EXPECT_EQ(Draws(*rocket), r.rockets * perRocket) << r.left << " left, " << r.firedTubes << " reloading";
  }
}

TEST_F(LauncherDrawingTest, TheGunAndTheFlamesAreDrawnWhileTheyShow) {
  qzCarWeapon* gun = GiveMiniGunItem(car, 0);
  car->visible = 0;
  EXPECT_EQ(Draws(*gun), 0);
  car->visible = 1;
  EXPECT_GT(Draws(*gun), 0) << "the gun shows while attached";

  auto* flamer = static_cast<qzCarFlamer*>(GiveFlamerItem(car, 0));
  EXPECT_EQ(Draws(*flamer), 0) << "no flame at intensity 0";
  flamer->intensity = 1.0f;
  const int blades = Draws(*flamer);
  EXPECT_GT(blades, 0);
  // Ten blades on two mounts make 20, so the total divides by 20 however many calls one blade
  // takes.
  EXPECT_EQ(blades % 20, 0) << "ten blades on each of the two mounts";
}

TEST_F(LauncherDrawingTest, TheBarrelsTurnByTheBarrelAngleWhateverTheCaseOfTheirName) {
  auto* gun = static_cast<qzCarMiniGun*>(GiveMiniGunItem(car, 0));
  car->visible = 1;
  gun->barrelAngle = 0.5f;
  // The nodes read below get their orientation while the gun is drawn, so the draw has to come
  // after barrelAngle is set and before the model is examined.
  Draws(*gun);
  qzMesh* model = qzCarMiniGun::GunModel();
  ASSERT_NE(model, nullptr);
  const qzMeshNode* barrels = nullptr;
  const qzMeshNode* body = nullptr;
  for (const qzMeshNode& node : model->Nodes()) {
    // Upper-casing works in place, so it is done on a copy and the shared model keeps its own
    // names.
    qzWideString upper = node.name;
    qzWideUpper(upper);
    if (upper == u"VULCAN_ROTATE") barrels = &node;
    if (upper == u"CHAINGUN") body = &node;
  }
  ASSERT_NE(barrels, nullptr) << "the sample gun has its turning part";
  ASSERT_NE(body, nullptr);
  const qzQuaternion turned = qzQuaternion::FromAxisAngle(qzVector3(0, 0, 1), 0.5f);
  // A quaternion and its negative are the same rotation, so the parts are compared without their
  // signs. Half a radian about z gives z = sin 0.25, about 0.247, and w = cos 0.25, about 0.969.
  EXPECT_NEAR(std::fabs(barrels->orientation.z), std::fabs(turned.z), 1e-5f);
  EXPECT_NEAR(std::fabs(barrels->orientation.w), std::fabs(turned.w), 1e-5f);
  EXPECT_NEAR(body->orientation.w, 1.0f, 1e-6f) << "the housing stays";
}
