// The rock boss: its sphere and body, free fall checked against bare ODE
// calls, rolling without slipping down a slope, its roll and contact sounds,
// how it meets cars and other geoms, and the records that keep a client's
// copy on the host's track.
#include "vehicles/bosses/rock_boss.h"

#include <ode/ode.h>

#include <cmath>
#include <filesystem>
#include <glm/glm.hpp>

#include "engine/sound/sound_instance.h"
#include "render/models/mesh.h"
#include "tests/vehicles/bosses/boss_fixture.h"

namespace {

const float kSlope = 20.0f * 3.14159265358979f / 180.0f;

using RockTest = BossTest;

class SlopeTest : public GroundTest {
 protected:
  float Tilt() const override { return kSlope; }
};

TEST_F(RockTest, TheModelGivesTheSphereAndTheBodyIsAHundredUnitsHeavy) {
  qzRockBoss* rock = SpawnRock(qzVector3(0, 300, 0), 60);
  EXPECT_EQ(Scene().FindEntity(60), rock);
  ASSERT_NE(rock->model->Data(), nullptr);
  const float radius = rock->model->Bounds().halfExtents.y;
  EXPECT_GT(radius, 15.0f);
  EXPECT_EQ(rock->sphere.GetRadius(), radius);
  EXPECT_EQ(rock->sphere.GetCategoryBits(), 2u);
  EXPECT_EQ(rock->sphere.GetCollideBits(), 0x201u);
  ASSERT_NE(rock->body, nullptr);
  EXPECT_EQ(rock->sphere.GetBody(), rock->body.get());
  EXPECT_TRUE(rock->body->IsEnabled());
  dMass mass;
  dBodyGetMass(rock->body->GetOdeBody(), &mass);
  EXPECT_EQ(mass.mass, 100.0);
  EXPECT_FLOAT_EQ(static_cast<float>(mass.I[0]), 0.4f * 100.0f * radius * radius);
  EXPECT_FLOAT_EQ(static_cast<float>(mass.I[5]), 0.4f * 100.0f * radius * radius);
  EXPECT_EQ(rock->body->GetPosition(), qzVector3(0, 300, 0));
  EXPECT_EQ(rock->contactSounds,
            (std::vector<qzWideString>{u"RockContact1.WAV", u"RockContact2.WAV", u"RockContact3.WAV"}));
  ASSERT_NE(rock->rollSound, nullptr);
  EXPECT_TRUE(rock->rollSound->IsPlaying());
  EXPECT_EQ(rock->rollSound->GetVolume(), 0.0f);

  // Without contact sounds in the game folder, the one default name.
  for (const char* name : {"RockContact1.WAV", "RockContact2.WAV", "RockContact3.WAV"})
    std::filesystem::remove(std::filesystem::path("Audio") / name);
  qzRockBoss* bare = SpawnRock(qzVector3(100, 300, 0));
  EXPECT_EQ(bare->contactSounds, std::vector<qzWideString>{u"RockContact.WAV"});
}

TEST_F(RockTest, InFreeFallItGoesWhereBareOdeCallsInTheSessionsOrderPutItBitForBit) {
  qzRockBoss* rock = SpawnRock(qzVector3(-200, 1400, 100));
  const float radius = rock->sphere.GetRadius();

  dWorldID world = dWorldCreate();
  dWorldSetCFM(world, 1e-8);
  dWorldSetERP(world, 0.1);
  dWorldSetGravity(world, 0.0, -147.15f, 0.0);
  dWorldSetQuickStepNumIterations(world, 3);
  dBodyID body = dBodyCreate(world);
  dMass mass;
  dMassSetZero(&mass);
  mass.mass = 100.0f;
  const float inertia = 0.4f * 100.0f * radius * radius;
  mass.I[0] = mass.I[5] = mass.I[10] = inertia;
  dBodySetMass(body, &mass);
  dBodySetPosition(body, -200.0f, 1400.0f, 100.0f);

  for (int i = 0; i < 75; ++i) {
    // The session: collide, step, then the updates (the rock adds its force
    // for the next step).
    Step();
    dWorldQuickStep(world, kStep);
    dBodyAddForce(body, 0.0, -100000.0, 0.0);
  }
  const dReal* p = dBodyGetPosition(body);
  const dReal* v = dBodyGetLinearVel(body);
  EXPECT_EQ(rock->body->GetPosition(), qzVector3(float(p[0]), float(p[1]), float(p[2])));
  EXPECT_EQ(rock->body->GetLinearVel(), qzVector3(float(v[0]), float(v[1]), float(v[2])));
  EXPECT_NEAR(rock->body->GetLinearVel().y, -(147.15f + 1000.0f * 74.0f / 75.0f), 0.5f);
  dWorldDestroy(world);
}

// The contact's softness (CFM 0.001 against the ground, with the world's
// error reduction 0.1) lets the rock sink until the ground carries it: about
// m (g + 1000) cos 20 x step x CFM / ERP = 14 of its 19 units of radius. It
// then rolls on the ground at its sunken contact, a wheel of the centre's
// height h, and speeds up at g' sin 20 / (1 + I / (m h^2)) with
// g' = 147.15 + 1000: 5/7 of g' sin 20 only for a sphere that did not sink.
TEST_F(SlopeTest, DownATwentyDegreeSlopeItRollsWithoutSlippingOnItsSunkenContact) {
  qzRockBoss* rock = PutDown(-600.0f);
  const float radius = rock->sphere.GetRadius();
  const glm::vec3 down(std::cos(kSlope), -std::sin(kSlope), 0.0f);
  Steps(75);  // settled into the ground
  const float v0 = glm::dot(Glm(rock->body->GetLinearVel()), down);
  float heights = 0.0f, arms = 0.0f;
  for (int i = 0; i < 75; ++i) {
    Step();
    heights += HeightOverGround(rock);
    // Rolling, not sliding: v = w d, with d the distance from the centre to
    // where it grips the ground, which lies a little inside the ground's
    // surface (the contact of a sunken sphere).
    const float v = glm::length(Glm(rock->body->GetLinearVel())), w = glm::length(Glm(rock->body->GetAngularVel()));
    arms += v / w;
    const glm::vec3 spin = glm::normalize(Glm(rock->body->GetAngularVel()));
    EXPECT_GT(glm::dot(spin, glm::vec3(0, 0, -1)), 0.999f) << "it rolls down the slope";
  }
  const float v1 = glm::dot(Glm(rock->body->GetLinearVel()), down);
  const float h = heights / 75.0f, d = arms / 75.0f;
  EXPECT_NEAR(d, h, 0.03f * h) << "it grips the ground at its sunken contact";
  // The friction there turns the rock as much as it holds it back.
  const float g = 147.15f + 1000.0f;
  const float wanted = g * std::sin(kSlope) / (1.0f + 0.4f * radius * radius / (d * d));
  EXPECT_NEAR(v1 - v0, wanted, 0.03f * wanted);
  EXPECT_LT(rock->timeSinceContact, 0.1f);
  ::testing::Test::RecordProperty("sink", std::to_string(radius - h));
  std::printf("a rock of radius %.2f sinks %.2f into the slope and speeds up at %.1f (5/7 g' sin 20 = %.1f)\n", radius,
              radius - h, v1 - v0, 5.0f / 7.0f * g * std::sin(kSlope));
}

TEST_F(GroundTest, ItRumblesWhileRollingFastOnTheGroundAndFadesAtRest) {
  qzRockBoss* rock = PutDown(-800.0f);
  Steps(75);  // settled into the ground
  ASSERT_LT(rock->timeSinceContact, 0.1f);
  rock->rollVolume = 1.0f;
  Steps(150);
  EXPECT_LT(rock->timeSinceContact, 0.1f) << "resting, it keeps touching the ground";
  EXPECT_NEAR(rock->rollVolume, std::pow(1.0f - 0.5f * kStep, 150.0f), 1e-3f);
  EXPECT_EQ(rock->rollSound->GetVolume(), rock->rollVolume);

  // Pushed along the ground: gripping it at its sunken contact, it keeps
  // a seventh of the push as it starts to roll (1 / (1 + I / (m h^2)) with
  // h a quarter of its radius), fast enough to rumble.
  rock->rollVolume = 0.0f;
  rock->body->SetLinearVel(qzVector3(1000, 0, 0));
  Steps(45);
  EXPECT_GT(rock->body->GetLinearVel().x, 100.0f);
  EXPECT_LT(rock->body->GetLinearVel().x, 250.0f);
  EXPECT_GT(rock->rollVolume, 0.5f);
  // Thrown up into the air it is not rolling, however fast.
  rock->body->SetLinearVel(qzVector3(0, 400, 0));
  for (int i = 0; i < 20 && rock->timeSinceContact < 0.1f; ++i) Step();
  ASSERT_GE(rock->timeSinceContact, 0.1f) << "off the ground";
  const float rolling = rock->rollVolume;
  Steps(10);
  EXPECT_NEAR(rock->rollVolume, rolling * std::pow(1.0f - 0.5f * kStep, 10.0f), 1e-4f);
}

TEST_F(RockTest, ContactsHoldFastSoftlyAgainstCarsAndSoundOncePerQuarterSecond) {
  qzRockBoss* rock = SpawnRock(qzVector3(0, 500, 0));
  qzPhysicsBox car(qzVector3(10, 10, 10));
  car.SetCategoryBits(0x204);
  qzPhysicsBox wall(qzVector3(10, 10, 10));
  wall.SetCategoryBits(0x1);
  const struct {
    qzPhysicsGeom* other;
    uint8_t proceed;
    float cfm;
  } rows[] = {{&car, 1, 0.00001f}, {&wall, 0, 0.001f}, {nullptr, 0, 0.001f}};
  for (const auto& row : rows) {
    qzContactInfo contact;
    contact.ownGeom = &rock->sphere;
    contact.otherGeom = row.other;
    contact.proceed = 0;
    contact.normal = qzVector3(0, 1, 0);
    rock->HandleMessage(qzContactMessage.id, &contact, sizeof contact, 0);
    EXPECT_EQ(contact.friction, 100000.0f);
    EXPECT_EQ(contact.proceed, row.proceed);
    EXPECT_EQ(contact.softCfm, row.cfm);
    EXPECT_EQ(contact.softErp, 0.0f);
    EXPECT_NEAR(Dot(contact.frictionDirection, contact.normal), 0.0f, 1e-6f);
    EXPECT_NEAR(contact.frictionDirection.Length(), 1.0f, 1e-6f);
  }

  // The first contact above sounded; the others came within 0.25 s.
  auto contactSounds = [&] {
    int n = 0;
    for (const char* name : {"ROCKCONTACT1.WAV", "ROCKCONTACT2.WAV", "ROCKCONTACT3.WAV"}) n += Played(name);
    return n;
  };
  EXPECT_EQ(contactSounds(), 1);
  const struct {
    float wait;  // seconds of updates before the contact
    int sounds;  // in all, after it
  } times[] = {{0.2f, 1}, {0.2f, 1}, {0.26f, 2}, {0.0f, 2}, {0.3f, 3}};
  for (const auto& t : times) {
    qzUpdate update{t.wait};
    rock->HandleMessage(qzUpdateMessage.id, &update, sizeof update, 0);
    qzContactInfo contact;
    contact.otherGeom = &wall;
    contact.position = qzVector3(1, 2, 3);
    rock->HandleMessage(qzContactMessage.id, &contact, sizeof contact, 0);
    EXPECT_EQ(contactSounds(), t.sounds) << t.wait;
  }
  EXPECT_EQ(Audio().positions.back(), qzVector3(1, 2, 3));
}

TEST_F(RockTest, TheHostSendsItsMotionEverySecondAndAClientJumpsToIt) {
  BecomeHost();
  qzRockBoss* rock = SpawnRock(qzVector3(-800, 40, 300), 70);
  rock->body->SetLinearVel(qzVector3(200, 0, 0));
  Steps(75 * 3 + 10);
  const std::vector<RelayedFrame> frames = SentOf(qzRockDataMessage);
  ASSERT_EQ(frames.size(), 4u) << "at once, then once a second";
  for (const RelayedFrame& frame : frames) {
    EXPECT_EQ(frame.target, 70);
    ASSERT_EQ(frame.payload.size(), 36u);
    const auto fields = ConstructParse("rockdata", frame.payload);
    EXPECT_EQ(fields.count("angular"), 1u);
  }
  qzRockData last;
  ASSERT_TRUE(DecodeRockData(frames.back().payload.data(), 36, last));
  EXPECT_GT(last.position.x, -800.0f);
  GameReset();
  LeaveRoles();

  BecomeClient();
  qzRockBoss* copy = SpawnRock(qzVector3(0, 300, 0), 70);
  Steps(5);
  Scene().FindEntity(70)->HandleMessage(qzRockDataMessage.id, const_cast<uint8_t*>(frames.back().payload.data()), 36,
                                        0);
  EXPECT_EQ(copy->body->GetPosition(), last.position);
  EXPECT_EQ(copy->body->GetLinearVel(), last.velocity);
  EXPECT_EQ(copy->body->GetAngularVel(), last.angularVelocity);
  Steps(10);
  EXPECT_NE(copy->body->GetPosition(), last.position) << "between records it simulates by itself";

  // Refused: other sizes, values that are no numbers, places beyond the
  // world and motions no boss makes; taken: the largest motions allowed.
  // Before each row the rock stands, moves and turns otherwise than any
  // record says, so a record taken shows in every field and a refused one
  // in none: a refused turn left the place alone anyway.
  LogCapture log;
  const struct {
    float qzVector3::*axis;
    int field;  // 0 place, 1 velocity, 2 turning
    float value;
    bool taken;
  } rows[] = {
      {&qzVector3::y, 1, std::numeric_limits<float>::infinity(), false},
      {&qzVector3::z, 0, std::nanf(""), false},
      {&qzVector3::x, 0, 3.0e7f, false},
      {&qzVector3::x, 0, -1.0e6f, true},
      {&qzVector3::x, 1, 1.5e5f, false},
      {&qzVector3::z, 1, -1.0e5f, true},
      {&qzVector3::z, 2, 1001.0f, false},
      {&qzVector3::x, 2, -1000.0f, true},
  };
  for (const auto& row : rows) {
    const qzVector3 at = last.position + qzVector3(0, 50, 0);
    const qzVector3 moving = last.velocity + qzVector3(1, 2, 3);
    const qzVector3 turning = last.angularVelocity + qzVector3(0.5f, 0.25f, 0.125f);
    copy->body->SetPosition(at);
    copy->body->SetLinearVel(moving);
    copy->body->SetAngularVel(turning);
    qzRockData record = last;
    qzVector3* fields[] = {&record.position, &record.velocity, &record.angularVelocity};
    fields[row.field]->*row.axis = row.value;
    qzRockDataBytes bytes = EncodeRockData(record);
    copy->HandleMessage(qzRockDataMessage.id, bytes.data(), 36, 0);
    EXPECT_EQ(copy->body->GetPosition(), row.taken ? record.position : at) << row.field << " " << row.value;
    EXPECT_EQ(copy->body->GetLinearVel(), row.taken ? record.velocity : moving) << row.field << " " << row.value;
    EXPECT_EQ(copy->body->GetAngularVel(), row.taken ? record.angularVelocity : turning)
        << row.field << " " << row.value;
  }
  const qzVector3 before = copy->body->GetPosition();
  qzRockData moved = last;
  moved.position.y += 50.0f;
  qzRockDataBytes bytes = EncodeRockData(moved);
  copy->HandleMessage(qzRockDataMessage.id, bytes.data(), 35, 0);
  EXPECT_EQ(copy->body->GetPosition(), before);
  EXPECT_TRUE(Logged(log, "qzRockBoss 70: a qzRockData record of 35 bytes is refused"));
}

}  // namespace

namespace {

// The bundled sample city as the build put it into the game folder.
class SampleCityRockTest : public BossTest {
 protected:
  void WriteTestWorld() override {
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    std::filesystem::copy(std::filesystem::path(game) / "Maps", "Maps",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    World().worldFile = u"Maps\\World.QZW";
  }
  qzVector3 Marker(const char16_t* name) {
    for (const qzTape& tape : World().contents.markers)
      if (tape.name == name) return tape.position;
    ADD_FAILURE() << "no marker";
    return {};
  }
};

// Dropped onto the road at a drop point, the rock comes to rest on it, sunk
// into its soft contact, and rolls along the road when pushed, rumbling,
// without falling through it. The sample city's roads lie at its ground
// level, y -25; its drop points stand 30 units over them.
TEST_F(SampleCityRockTest, OnTheCitysRoadItComesToRestThenRollsAndRumbles) {
  const qzVector3 drop = Marker(u"DROPPOINT EastNorth");
  const float road = -25.0f;
  const float radius = qzRockBoss().sphere.GetRadius();
  qzRockBoss* rock = SpawnRock(qzVector3(drop.x, road + radius + 5.0f, drop.z));
  Steps(150);
  ASSERT_LT(rock->timeSinceContact, 0.1f);
  ASSERT_LT(std::fabs(rock->body->GetLinearVel().y), 0.5f) << "at rest";
  const float rest = rock->body->GetPosition().y;
  EXPECT_GT(rest, road) << "its centre stays over the road";
  ::testing::Test::RecordProperty("sink", std::to_string(radius - (rest - road)));
  std::printf("on the city's road a rock of radius %.2f sinks %.2f\n", radius, radius - (rest - road));
  // Along the road (it runs north-south there).
  rock->body->SetLinearVel(qzVector3(0, 0, 700));
  for (int i = 0; i < 40; ++i) {
    Step();
    // The push presses it a little further into its soft contact; it does
    // not fall through what holds it.
    EXPECT_NEAR(rock->body->GetPosition().y, rest, 0.25f * radius) << i;
  }
  EXPECT_LT(rock->timeSinceContact, 0.1f);
  EXPECT_GT(rock->body->GetPosition().z, drop.z + 20.0f);
  EXPECT_GT(std::fabs(rock->body->GetAngularVel().x), 1.0f) << "rolling";
  EXPECT_GT(rock->rollVolume, 0.4f);
}

}  // namespace

#include <glm/gtc/quaternion.hpp>

#include "tests/vehicles/car/test_car.h"

namespace {

// A rock rolling into the flank of a car standing broadside on the plain
// ground of the session's world, or into a plain body of the car's chassis
// box and mass standing in its place.
class RockIntoCarTest : public GroundTest {
 protected:
  void TearDown() override {
    // The car goes before its type.
    if (car && Scene().FindEntity(car->GetId()) == car) Scene().DeleteEntityById(car->GetId());
    block.reset();
    blockBox.reset();
    GroundTest::TearDown();
  }
  qzPhysicsBody* Obstacle() const { return car ? car->Body() : block.get(); }
  // The distance from the rock's surface to the chassis box, below 0 when
  // the rock is inside it.
  float Gap(qzRockBoss* rock) const {
    const qzVector3 at = Obstacle()->GetPosition();
    const qzQuaternion q = Obstacle()->GetQuaternion();
    const glm::vec3 local = glm::inverse(glm::quat(q.w, q.x, q.y, q.z)) * (Glm(rock->body->GetPosition()) - Glm(at)) -
                            (car ? Glm(type->boxCentre) : glm::vec3(0.0f));
    const glm::vec3 out = glm::abs(local) - Glm(type->boxHalfSize);
    const float outside = glm::length(glm::max(out, glm::vec3(0.0f)));
    const float inside = std::min(0.0f, std::max(out.x, std::max(out.y, out.z)));
    return outside + inside - rock->sphere.GetRadius();
  }
  struct Meeting {
    float came = 0.0f;     // the speed between them as the rock arrived
    float deepest = 0.0f;  // the least gap after it
    int touching = 0;      // steps of the 75 after the arrival with the gap below a unit
    float pushed = 0.0f;   // how far the obstacle went
  };
  Meeting RollInto() {
    Steps(40);  // the obstacle settles
    qzRockBoss* rock = PutDown(-150.0f);
    Steps(75);  // the rock settles into the ground
    rock->body->SetLinearVel(qzVector3(1000, 0, 0));
    Meeting meeting;
    for (int i = 0; i < 150 && Gap(rock) >= 1.0f; ++i) Step();
    meeting.came = rock->body->GetLinearVel().x - Obstacle()->GetLinearVel().x;
    const float start = Obstacle()->GetPosition().x;
    for (int i = 0; i < 75; ++i) {
      Step();
      const float gap = Gap(rock);
      meeting.deepest = std::min(meeting.deepest, gap);
      if (gap < 1.0f) ++meeting.touching;
    }
    meeting.pushed = Obstacle()->GetPosition().x - start;
    std::printf("came at %.1f, deepest %.2f, touching %d of 75 steps, pushed %.2f\n", meeting.came, meeting.deepest,
                meeting.touching, meeting.pushed);
    return meeting;
  }

  std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  qzCar* car = nullptr;
  std::unique_ptr<qzPhysicsBox> blockBox;
  std::unique_ptr<qzPhysicsBody> block;
};

// Against a car the rock's contacts hold fast: arriving at about 100 a
// second, it pushes the car along and stays touching its flank (the gap
// below a unit) for most of the next second, inside it by no more than a
// few units. Against a plain body of the same box and mass, its contacts as
// soft as the ground's, the same push throws it back off within half that.
TEST_F(RockIntoCarTest, ARockRollingIntoACarSticksToItsFlankWithoutSinkingIn) {
  car = new qzCar(type.get(), 0, &World().Physics());
  Scene().AddEntity(car);
  car->SetPlacement(qzVector3(0, 0, 0.37f), qzQuaternion(), qzVector3());
  const Meeting withCar = RollInto();
  EXPECT_GT(withCar.came, 50.0f) << "it came rolling";
  EXPECT_GE(withCar.touching, 45) << "it keeps touching the car rather than bouncing off";
  EXPECT_GT(withCar.deepest, -0.3f * qzRockBoss().sphere.GetRadius()) << "it does not sink into the car";
  EXPECT_GT(withCar.pushed, 3.0f) << "it pushes the car along";
  Scene().DeleteEntityById(car->GetId());
  car = nullptr;
  GameReset();
  Scene().DeletePending();

  blockBox = std::make_unique<qzPhysicsBox>(type->boxHalfSize);
  blockBox->SetCategoryBits(1);
  blockBox->AddToWorld(&World().Physics());
  block = std::make_unique<qzPhysicsBody>(&World().Physics());
  block->SetGeom(blockBox.get());
  block->SetMass(type->mass);
  block->SetBoxInertia(type->boxHalfSize);
  block->SetPosition(qzVector3(0, type->boxHalfSize.y, 0.37f));
  block->Enable();
  const Meeting withBlock = RollInto();
  EXPECT_GT(withBlock.came, 50.0f);
  EXPECT_LT(withBlock.touching, 40);
  EXPECT_GT(withCar.touching, withBlock.touching + 15) << "it sticks to the car, not to what is no car";
}

}  // namespace
