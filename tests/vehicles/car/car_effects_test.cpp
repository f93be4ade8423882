// What a driven car leaves behind and lights up: skid tracks under its
// wheels, dust, speed trails and lamp sprites, through the game session's
// real effects on the recording device, and what becomes of the handles
// when the car leaves or the game resets.
#include <cmath>
#include <cstring>

#include "effects/ground/skid_marks.h"
#include "effects/ground/speed_trail.h"
#include "engine/maths/random.h"
#include "tests/vehicles/car/car_session_fixture.h"
#include "vehicles/car/car_damage_parts.h"
#include "vehicles/car/car_gadgets.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

using CarEffectsTest = CarInSessionTest;

// The mark lies on the road under the wheel that made it, in world
// coordinates, 5.5 units wide and a tenth above the ground: a mark placed in
// the car's own frame would lie near the world's origin, and one given the
// car's speed as its lift would float far above the road.
TEST_F(CarEffectsTest, ASkiddingWheelLaysItsTrackOnTheGroundUnderIt) {
  Launch(kFarAway, 150.0f);
  int checked = 0;
  for (int step = 0; step < 30; ++step) {
    const int32_t before = car->Wheel(2).skid ? car->Wheel(2).skid->NextVertex() : 0;
    Drive(1, 0.0f, 0.0f, 1.0f);
    qzSkidMarks* marks = car->Wheel(2).skid;
    ASSERT_NE(marks, nullptr) << "a handbrake slide at speed marks, step " << step;
    if (marks->NextVertex() == before) continue;
    const qzVector3 left = VertexAt(*marks, marks->NextVertex() - 2);
    const qzVector3 right = VertexAt(*marks, marks->NextVertex() - 1);
    EXPECT_NEAR((right - left).Length(), 5.5f, 1e-3f);
    EXPECT_NEAR(left.y, 0.0f, 0.2f);
    EXPECT_NEAR(right.y, 0.0f, 0.2f);
    const qzVector3 wheel = car->Wheel(2).worldPosition;
    const qzVector3 middle = (left + right) * 0.5f;
    EXPECT_LT(std::hypot(middle.x - wheel.x, middle.z - wheel.z), 4.0f) << "under the wheel, step " << step;
    qzVector3 velocity;
    car->GetVelocity(velocity);
    EXPECT_NEAR(Dot(right - left, velocity) / velocity.Length(), 0.0f, 0.05f) << "across the slide";
    ++checked;
  }
  EXPECT_GE(checked, 3) << "a mark every tenth of a second";
  EXPECT_GE(car->Wheel(2).skid->Strips().back().indexCount, 12);
  EXPECT_EQ(car->Wheel(1).skid, nullptr) << "cars that raise dust mark with every second wheel";
  EXPECT_EQ(car->Wheel(3).skid, nullptr);

  // Rolling on without sliding, the wheel ends its strip and gives it back.
  qzSkidMarks* marks = car->Wheel(2).skid;
  Launch(kFarAway, 30.0f);
  Drive(60, 0.0f, 0.0f, 0.0f);  // the engine's shown speed catches up
  EXPECT_EQ(car->Wheel(2).skid, nullptr);
  EXPECT_FALSE(marks->Active());
  const std::vector<qzSkidMarks*>& queue = qzSkidMarks::FreeQueue();
  EXPECT_NE(std::find(queue.begin(), queue.end(), marks), queue.end());
  EXPECT_EQ(marks->GetScene(), &Scene()) << "its marks go on fading";
}

TEST_F(CarEffectsTest, AVeryFastCarDrawsTrailsAndEndsThemWhenItSlows) {
  Launch(kFarAway, 600.0f);
  Drive(3, 1.0f, 0.0f, 0.0f);
  qzSpeedTrail* trails[2] = {car->TrailAt(0), car->TrailAt(1)};
  ASSERT_NE(trails[0], nullptr);
  ASSERT_NE(trails[1], nullptr);
  EXPECT_NE(trails[0], trails[1]) << "one trail per mount";
  for (qzSpeedTrail* trail : trails) {
    EXPECT_TRUE(trail->Active());
    EXPECT_EQ(trail->VertexCursor(), 3 * qzSpeedTrail::kRingVertices) << "a ring every step";
  }
  Launch(kFarAway, 100.0f);
  Drive(1, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(car->TrailAt(0), nullptr);
  for (qzSpeedTrail* trail : trails) {
    EXPECT_FALSE(trail->Active());
    const std::vector<qzSpeedTrail*>& queue = qzSpeedTrail::FreeQueue();
    EXPECT_NE(std::find(queue.begin(), queue.end(), trail), queue.end());
  }
}

// A reset reaches the car and its effects in the order of their IDs: either
// may hear it first. The tracks go back to their queue (the reset took them
// out of the scene, so nothing else would ever take or delete them again)
// and the trails, which the reset destroys, are dropped unused.
TEST_F(CarEffectsTest, OnAGameResetTheCarGivesBackItsTracksAndDropsItsTrails) {
  for (const bool carFirst : {true, false}) {
    SCOPED_TRACE(carFirst ? "the car hears the reset first" : "the effects hear it first");
    if (!car) {
      car = new NotingCar(type.get(), 0, &flat.Physics());
      flat.scene.AddEntity(car);
    }
    Launch(kFarAway, 600.0f);
    Drive(3, 0.0f, 0.0f, 1.0f);
    qzSkidMarks* marks = car->Wheel(0).skid;
    ASSERT_NE(marks, nullptr);
    ASSERT_NE(car->TrailAt(0), nullptr);
    const auto resetCar = [this] {
      qzGameReset reset{0};
      flat.scene.Broadcast(qzGameResetMessage.id, &reset, static_cast<int32_t>(sizeof reset), 0);
      car = nullptr;
    };
    if (carFirst) resetCar();
    GameReset();
    if (!carFirst) resetCar();
    Scene().DeletePending();
    flat.scene.DeletePending();
    EXPECT_TRUE(flat.scene.Entities().empty()) << "the car and its horn are gone";
    EXPECT_TRUE(qzSpeedTrail::FreeQueue().empty());
    const std::vector<qzSkidMarks*>& queue = qzSkidMarks::FreeQueue();
    EXPECT_NE(std::find(queue.begin(), queue.end(), marks), queue.end());
    EXPECT_EQ(qzSkidMarks::Acquire(), marks) << "and the next skid takes it back into the scene";
    EXPECT_EQ(marks->GetScene(), &Scene());
    marks->Recycle();
  }
}

TEST_F(CarEffectsTest, DustRisesOnlyWhereTheCameraSawTheCar) {
  const auto dust = [] { return qzShared.smokeMaker->Live().size(); };
  Launch(kFarAway, 150.0f);
  car->visible = 0;
  Drive(10, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(dust(), 0u);
  car->visible = 1;
  Drive(15, 0.0f, 0.0f, 1.0f);
  // Forty bursts a second from the rear wheel of the dusty side.
  EXPECT_GE(dust(), 7u);
  EXPECT_LE(dust(), 9u);
  const qzVector3 wheel = car->Wheel(2).worldPosition;
  const qzParticle& last = *qzShared.smokeMaker->Live().back();
  EXPECT_LT(std::hypot(last.position.x - wheel.x, last.position.z - wheel.z), 3.5f);
}

// A car whose wheels no longer reach the road rides on its body: it sheds
// pieces where the camera sees it, and only while it moves faster than a
// crawl; each piece is drawn with the car's debris model, and the pieces come
// now and then, not one per contact point. A car that shed nothing (the
// sparks never made) or showered the road each step would both fail here.
TEST_F(CarEffectsTest, ABodyScrapingTheRoadShedsPiecesOnlyWhereSeenAndMoving) {
  const auto sparks = [] {
    std::vector<qzDamageSpark*> found;
    for (const auto& entry : g_gameSession->Scene()->Entities())
      if (auto* spark = dynamic_cast<qzDamageSpark*>(entry.second)) found.push_back(spark);
    return found;
  };
  // Wheels of radius 1 hung 6 above the body's foot end above its underside
  // (at 2) however far their suspension drops: the body carries the car.
  std::unique_ptr<qzCarType> stubby = MakeTestCarType();
  for (float& radius : stubby->wheelRadius) radius = 1.0f;
  for (qzVector3& wheel : stubby->wheelPosition) wheel.y = 6.0f;
  auto* scraper = new NotingCar(stubby.get(), 0, &flat.Physics());
  flat.scene.AddEntity(scraper);
  const auto slide = [scraper](float speed) {
    scraper->SetPlacement(kFarAway, qzQuaternion(), qzVector3(0.0f, 0.0f, -speed));
    scraper->GetVelocity(scraper->previousVelocity);
  };
  struct Row {
    const char* what;
    uint8_t visible;
    float speed;
    bool sheds;
  };
  // The game's draws start where a fresh process starts them, whatever ran
  // before in this one, so the pieces shed are the same every run.
  qzSrand(1);
  for (const Row& row : {Row{"unseen", 0, 150.0f, false}, Row{"seen, crawling", 1, 0.0f, false},
                         Row{"seen, sliding", 1, 150.0f, true}}) {
    SCOPED_TRACE(row.what);
    for (qzDamageSpark* spark : sparks()) g_gameSession->Scene()->DeleteEntityById(spark->GetId());
    slide(row.speed);
    int32_t steps = 0;
    for (; steps < 75; ++steps) {
      scraper->visible = row.visible;
      flat.Step();
    }
    EXPECT_FALSE(scraper->HasWheelContact());
    const std::vector<qzDamageSpark*> shed = sparks();
    if (!row.sheds) {
      EXPECT_TRUE(shed.empty());
      continue;
    }
    ASSERT_GE(shed.size(), 3u);
    EXPECT_LT(shed.size(), static_cast<size_t>(steps) / 2);
    for (const qzDamageSpark* spark : shed) {
      EXPECT_EQ(spark->owner, scraper->GetId());
      EXPECT_EQ(spark->model, scraper->DamageModel());
      EXPECT_NE(spark->model, nullptr);
    }
  }
  // The car goes before its type.
  flat.scene.DeleteEntityById(scraper->GetId());
}

// A piece draws its car's debris model only while that car lives: once the
// car has gone, even with another car under its ID (each mission numbers its
// entities from the same point again) whose model the allocator made where
// the old car's was, the piece goes back to its pool without touching the
// model, which went with the old car. A game reset sends a piece in flight
// back to its pool too, so that it keeps no ID the next mission hands out.
// (AddressSanitizer's quarantine keeps a freed block from coming back at
// once: vehicles.CarEffectsReusingFreedBlocks runs this suite without it.)
TEST_F(CarEffectsTest, ADebrisPieceDrawsOnlyWithTheCarThatShedItAndGoesWithTheGame) {
  qzScene& scene = *g_gameSession->Scene();
  const auto draw = [](qzDamageSpark* spark) {
    for (int32_t pass = 0; pass < 32 && spark->GetScene(); ++pass) {
      qzRender render(nullptr, pass);
      spark->HandleMessage(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render), 0);
    }
  };
  auto* shedder = new NotingCar(type.get(), 0, &flat.Physics());
  scene.AddEntity(shedder);
  const int32_t id = shedder->GetId();
  qzDamageSpark* spark = CreateDamageSpark(*shedder, kFarAway, qzVector3());
  ASSERT_NE(spark, nullptr);
  ASSERT_NE(spark->model, nullptr);
  draw(spark);
  EXPECT_EQ(spark->GetScene(), &scene) << "drawn while its car holds the model";

  scene.DeleteEntityById(id);
  auto* successor = new NotingCar(type.get(), 0, &flat.Physics());
  scene.AddEntityWithId(successor, id);
  draw(spark);
  EXPECT_EQ(spark->GetScene(), nullptr) << "another car under the ID is not its car";

  qzDamageSpark* again = CreateDamageSpark(*successor, kFarAway, qzVector3());
  EXPECT_EQ(again, spark) << "taken from the pool";
  qzGameReset reset{0};
  again->HandleMessage(qzGameResetMessage.id, &reset, static_cast<int32_t>(sizeof reset), 0);
  EXPECT_EQ(again->GetScene(), nullptr) << "back in the pool with the game's reset";
  scene.DeleteEntityById(id);
}

TEST_F(CarEffectsTest, LampSpritesComeFromTheHaloGroupsAndFadeWithTheLamps) {
  qzParticleGroupImpl* halo01 = qzShared.halos[3];
  qzParticleGroupImpl* halo02 = qzShared.halos[0];
  EXPECT_EQ(car->Headlights().sprites.size(), 2u);
  EXPECT_EQ(car->Headlights().group, halo01);
  EXPECT_EQ(car->RearLights().group, halo01);
  EXPECT_EQ(car->BrakeLights().group, halo02);
  EXPECT_EQ(halo01->Live().size(), 3u);
  for (const qzParticle* sprite : car->Headlights().sprites)
    EXPECT_FALSE(sprite->flags & qzParticleVisible) << "unseen until put on the car";

  car->lights = 1;
  Drive(10, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(car->Headlights().level, 1.0f) << "in at 10 a second";
  EXPECT_EQ(car->RearLights().level, 0.0f) << "reverse lamps stay dark in first gear";
  car->lights = 0;
  Drive(3, 0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(car->Headlights().level, 1.0f - 3.0f * 5.0f / 75.0f, 1e-5f) << "out at 5 a second";

  qzMatrix chassis;
  chassis.Translate(kFarAway);
  car->PlaceLightSprites(chassis);
  const qzParticle& left = *car->Headlights().sprites[0];
  EXPECT_TRUE(left.flags & qzParticleVisible);
  EXPECT_EQ(left.position, kFarAway + type->headlights[0].point);

  flat.scene.DeleteEntity(car);
  car = nullptr;
  EXPECT_TRUE(halo01->Live().empty()) << "the sprites go back when the car leaves";
  EXPECT_TRUE(halo02->Live().empty());
}

}  // namespace

namespace {

TEST_F(CarEffectsTest, ASirensLampsFlashInTheRedAndBlueHalosOnlyWhileTheCarIsSeen) {
  type->sirens = {{qzVector3(-4.0f, 14.0f, 0.0f), 3.0f, 0}, {qzVector3(4.0f, 14.0f, 0.0f), 3.0f, 1}};
  auto* cop = new NotingCar(type.get(), 0, &flat.Physics());
  flat.scene.AddEntity(cop);
  Launch(kFarAway, 0.0f);
  cop->SetPlacement(kFarAway + qzVector3(50.0f, 0.0f, 0.0f), qzQuaternion(), qzVector3());
  auto* siren = dynamic_cast<qzCarCop*>(cop->Special());
  ASSERT_NE(siren, nullptr);
  ASSERT_EQ(siren->lights.size(), 2u);
  EXPECT_EQ(siren->lights[0].group, qzShared.halos[1]) << "red";
  EXPECT_EQ(siren->lights[1].group, qzShared.halos[2]) << "blue";
  qzParticle* red = siren->lights[0].halo;
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->quads.front().width, 3.0f);

  siren->SwitchOn();
  const auto lit = [&] {
    int shown = 0;
    for (int i = 0; i < 20; ++i) {
      red->flags = static_cast<uint16_t>(red->flags & ~qzParticleVisible);
      flat.Step();
      shown += (red->flags & qzParticleVisible) != 0;
    }
    return shown;
  };
  cop->visible = 0;
  EXPECT_EQ(lit(), 0) << "a car the camera did not see";
  cop->visible = 1;
  EXPECT_GT(lit(), 10) << "flashing";
  qzVector3 at;
  cop->GetPosition(at);
  // Placed at the siren's own update, while the resting car still settles.
  EXPECT_LT((red->position - (at + type->sirens[0].point)).Length(), 0.05f);

  flat.scene.DeleteEntity(cop);
  flat.scene.DeletePending();
  EXPECT_TRUE(qzShared.halos[1]->Live().empty()) << "the halos go back with the siren";
  EXPECT_TRUE(qzShared.halos[2]->Live().empty());
}

}  // namespace
