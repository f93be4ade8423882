// Where the weapons put things on a turned car, against GLM's rotations of
// the mounts: launch points and headings, the mines' throw, the minigun's
// muzzle, the flame sensors' poses; and a raw ODE box at a sensor's GLM pose
// touches exactly the spheres our sensor touches.
#include <ode/ode.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "effects/messages/entity_messages.h"
#include "effects/projectiles/grenade.h"
#include "effects/projectiles/missile.h"
#include "effects/shells/shell.h"
#include "render/models/mesh.h"
#include "render/shaders/shader_params.h"
#include "tests/support/glm_values.h"
#include "tests/vehicles/weapons/weapon_fixture.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"

namespace {

void ExpectNear(const glm::vec3& got, const glm::vec3& want, const std::string& what, float tolerance = 1e-3f) {
  EXPECT_LT(glm::length(got - want), tolerance)
      << what << ": (" << got.x << ", " << got.y << ", " << got.z << ") where GLM says (" << want.x << ", " << want.y
      << ", " << want.z << ")";
}

// A small sphere that notes the damage it takes; no body, so it stays put.
class DamageSphere : public qzEntity {
  QZ_DECLARE_TYPE(DamageSphere)
  QZ_DECLARE_DISPATCH(DamageSphere, qzEntity)

 public:
  DamageSphere(qzPhysicsWorld& world, const glm::vec3& at, float radius) : sphere(radius) {
    QZ_REGISTER_HANDLER(s_messages, qzDamageMessageMessage.id, (qzForward<DamageSphere, &DamageSphere::OnDamage>));
    sphere.owner = this;
    sphere.SetCategoryBits(0x1);
    sphere.SetCollideBits(32);
    sphere.SetPosition(qzVector3(at.x, at.y, at.z));
    sphere.AddToWorld(&world);
  }
  ~DamageSphere() override {
    if (sphere.GetWorld()) sphere.RemoveFromWorld(sphere.GetWorld());
  }
  int32_t OnDamage(void*) {
    ++hits;
    return 1;
  }

  qzPhysicsSphere sphere;
  int hits = 0;
};

// The matrix the model's last drawn node was drawn with: "World" holds it
// transposed for the shader, row by row of GLM's matrix.
void ExpectDrawnWith(qzMesh& model, const glm::mat4& want, const std::string& what) {
  const qzShaderVariable* world = model.Find(InternShaderVariable(u"World"));
  ASSERT_NE(world, nullptr) << what;
  ASSERT_NE(world->Data(), nullptr) << what << ": not drawn";
  const float* m = static_cast<const float*>(world->Data());
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_NEAR(m[row * 4 + column], want[column][row], 1e-3f) << what << " row " << row << " column " << column;
}

glm::mat4 NodeMatrix(const qzMeshNode& node) {
  return glm::translate(glm::mat4(1.0f), Glm(node.position)) * glm::mat4_cast(Glm(node.orientation));
}

class WeaponTransformsTest : public WeaponTest {
 protected:
  // Every pass, as the frame draws a seen car.
  void Draw(qzCarWeapon& weapon) {
    car->visible = 1;
    for (int pass = 0; pass < 32; ++pass) {
      qzRender render(&camera, pass);
      weapon.HandleMessage(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render), 0);
    }
  }
  // The car in the air, turned about a slanted axis and moving along its
  // own forward axis; nothing steps, so the pose stays as read.
  void Turn() {
    const glm::quat q = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 0.5f)));
    car->SetPlacement(qzVector3(20.0f, 50.0f, -30.0f), qzQuaternion(q.x, q.y, q.z, q.w), qzVector3(0, 0, -30));
    Read();
  }
  void Read() {
    qzVector3 p, v;
    qzQuaternion q;
    car->GetPosition(p);
    car->GetOrientation(q);
    car->GetVelocity(v);
    at = Glm(p);
    turn = Glm(q);
    velocity = Glm(v);
  }
  glm::vec3 at, velocity;
  glm::quat turn;
};

}  // namespace

TEST_F(WeaponTransformsTest, LaunchPointsHeadingsAndMineThrowsTurnWithTheCar) {
  Turn();
  driver->aim.target = 0;
  driver->aimTargetCopy = 0;
  auto* rockets = static_cast<qzCarRocket*>(GiveRocketItem(car, 0));
  for (size_t tube = 0; tube < 4; ++tube) {
    const std::vector<qzRocket*> before = InScene<qzRocket>();
    rockets->Fire();
    const std::vector<qzRocket*> after = InScene<qzRocket>();
    ASSERT_EQ(after.size(), before.size() + 1);
    const qzRocket* rocket = after.back();
    for (qzRocket* one : after)
      if (std::find(before.begin(), before.end(), one) == before.end()) rocket = one;
    const std::string what = "tube " + std::to_string(tube);
    ExpectNear(Glm(rocket->sphere.GetPosition()), at + turn * Glm(type->rockets[tube].point), what + " launch point");
    ExpectNear(Glm(rocket->direction), turn * Glm(type->rockets[tube].direction), what + " heading");
  }

  static_cast<qzCarMissile*>(GiveMissileItem(car, 0))->Fire();
  ASSERT_EQ(InScene<qzMissile>().size(), 1u);
  const qzMissile* missile = InScene<qzMissile>()[0];
  ExpectNear(Glm(missile->sphere.GetPosition()), at + turn * Glm(type->missilePoint), "missile launch point");
  ExpectNear(Glm(missile->direction), turn * Glm(type->missileDirection), "missile heading");

  // Mines leave backwards and upwards in the car's own axes, on top of the
  // car's own velocity.
  auto* mines = static_cast<qzCarMine*>(GiveMineItem(car, 0));
  for (int n = 0; n < 3; ++n) {
    const std::vector<qzMine*> before = InScene<qzMine>();
    mines->Throw(1.0f);
    const qzMine* mine = nullptr;
    for (qzMine* one : InScene<qzMine>())
      if (std::find(before.begin(), before.end(), one) == before.end()) mine = one;
    ASSERT_NE(mine, nullptr);
    ExpectNear(Glm(mine->body->GetPosition()), at + turn * Glm(type->minePoint), "mine start");
    const glm::vec3 own = glm::inverse(turn) * (Glm(mine->body->GetLinearVel()) - velocity);
    EXPECT_NEAR(own.x, 0.0f, 1e-2f) << "mine " << n;
    EXPECT_NEAR(own.z, 150.0f, 1e-2f) << "mine " << n;
    EXPECT_GE(own.y, 26.0f - 1e-2f) << "mine " << n;
    EXPECT_LE(own.y, 50.0f + 1e-2f) << "mine " << n;
  }
}

TEST_F(WeaponTransformsTest, TheMuzzleAndTheFlameSensorsSitWhereGlmPutsThem) {
  // Yawed and settled on the ground, so the pose moves no more.
  car->SetPlacement(qzVector3(), qzQuaternion(0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f)), qzVector3());
  Steps(60);

  // A shell sensor is made at the muzzle, in the update that follows the
  // step's physics: the car's pose read after the step is the one it used.
  auto* gun = static_cast<qzCarMiniGun*>(GiveMiniGunItem(car, 0));
  gun->Trigger(true, true, false, false);
  Steps(75);
  qzShellSensor* last = gun->shellSensor;
  int made = 0;
  for (int i = 0; i < 40 && made < 2; ++i) {
    Step();
    if (gun->shellSensor == last) continue;
    last = gun->shellSensor;
    ++made;
    Read();
    ExpectNear(Glm(last->GetPosition()), at + turn * Glm(type->minigunEnd), "muzzle");
  }
  EXPECT_EQ(made, 2);
  car->SetWeapon(nullptr);
  Steps(5);

  // Full flame from both mounts (the one at negative x mirrored); the
  // sensors follow the car's pose.
  auto* flamer = static_cast<qzCarFlamer*>(GiveFlamerItem(car, 0));
  flamer->firing = true;
  flamer->intensity = 1.0f;
  flamer->OnUpdate(0.0f);
  Read();
  qzMesh* blade = qzCarFlamer::BladeModel();
  ASSERT_NE(blade, nullptr);
  const glm::vec3 centre = Glm(blade->Bounds().centre), half = Glm(blade->Bounds().halfExtents);
  ASSERT_EQ(flamer->sensors.size(), 2u);
  std::vector<std::unique_ptr<DamageSphere>> spheres;
  std::vector<bool> rawTouches;
  for (size_t i = 0; i < 2; ++i) {
    const glm::vec3 mount = Glm(type->flamers[i].point);
    const glm::vec3 mirrored = mount.x < 0.0f ? glm::vec3(-centre.x, centre.y, centre.z) : centre;
    const glm::vec3 pose = at + turn * (mirrored + mount);
    const std::string what = "sensor " + std::to_string(i);
    ExpectNear(Glm(flamer->sensors[i]->GetPosition()), pose, what + " position");
    const glm::quat got = Glm(flamer->sensors[i]->GetQuaternion());
    EXPECT_NEAR(std::fabs(glm::dot(got, turn)), 1.0f, 1e-4f) << what << " turns with the car";
    ExpectNear(Glm(flamer->sensors[i]->GetHalfExtents()), half, what + " size");

    // The raw box at GLM's pose, and spheres just inside and just outside
    // reach of each of its faces.
    dGeomID box = dCreateBox(nullptr, 2.0 * half.x, 2.0 * half.y, 2.0 * half.z);
    dGeomSetPosition(box, pose.x, pose.y, pose.z);
    const dQuaternion q = {turn.w, turn.x, turn.y, turn.z};
    dGeomSetQuaternion(box, q);
    for (int axis = 0; axis < 3; ++axis)
      for (float side : {-1.0f, 1.0f})
        for (float slack : {-0.3f, 0.3f}) {
          glm::vec3 offset(0.0f);
          offset[axis] = side * (half[axis] + 1.0f + slack);
          const glm::vec3 place = pose + turn * offset;
          spheres.push_back(std::make_unique<DamageSphere>(World().Physics(), place, 1.0f));
          dGeomID ball = dCreateSphere(nullptr, 1.0);
          dGeomSetPosition(ball, place.x, place.y, place.z);
          dContactGeom contact;
          rawTouches.push_back(dCollide(box, ball, 1, &contact, sizeof contact) > 0);
          dGeomDestroy(ball);
        }
    dGeomDestroy(box);
  }
  World().Physics().Collide();
  int touched = 0;
  for (size_t s = 0; s < spheres.size(); ++s) {
    EXPECT_EQ(spheres[s]->hits > 0, rawTouches[s]) << "sphere " << s;
    touched += rawTouches[s] ? 1 : 0;
  }
  EXPECT_EQ(touched, 12) << "the inner sphere of every face";
  flamer->firing = false;
  car->SetWeapon(nullptr);
}

TEST_F(WeaponTransformsTest, TheGunAndTheFlameBladesAreDrawnWhereGlmPutsThem) {
  Turn();
  const glm::mat4 onCar = glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(turn);

  // The gun half slid out, its last part turned about its own z axis.
  auto* gun = static_cast<qzCarMiniGun*>(GiveMiniGunItem(car, 0));
  gun->deploy = 0.5f;
  gun->barrelAngle = 1.25f;
  Draw(*gun);
  qzMesh* model = qzCarMiniGun::GunModel();
  ASSERT_NE(model, nullptr);
  const glm::vec3 slid = Glm(type->minigunStart) + (Glm(type->minigunEnd) - Glm(type->minigunStart)) * 0.5f;
  ExpectDrawnWith(*model, onCar * glm::translate(glm::mat4(1.0f), slid) * NodeMatrix(model->Nodes().back()), "gun");

  // The last blade (j = 9) of the last mount; then of a lone mount at
  // negative x, mirrored.
  auto* flamer = static_cast<qzCarFlamer*>(GiveFlamerItem(car, 0));
  flamer->intensity = 1.0f;
  qzMesh* blade = qzCarFlamer::BladeModel();
  ASSERT_NE(blade, nullptr);
  const glm::mat4 node = NodeMatrix(blade->Nodes().back());
  const glm::vec3 back = turn * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::mat4 ninth = glm::translate(glm::mat4(1.0f), at + back * 4.5f) * glm::mat4_cast(turn);
  for (bool left : {false, true}) {
    if (left) type->flamers = {type->flamers[0]};
    const glm::vec3 mount = Glm(type->flamers.back().point);
    ASSERT_EQ(mount.x < 0.0f, left);
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(left ? -1.0f : 1.0f, 1.0f, 1.0f));
    Draw(*flamer);
    ExpectDrawnWith(*blade, ninth * glm::translate(glm::mat4(1.0f), mount) * mirror * node,
                    left ? "the mirrored blade" : "the blade");
  }
}
