/*
 * Checks that the Send functions bring a record to the entity with a given id, and that its answer
 * comes back. A Victim is added to a Scene and notes the id, size, extra value and data pointer of
 * each message it accepts, and the tests compare those notes with what was sent. Records travel by
 * pointer, so an entity answers by writing into the sender's own buffer. Extended damage has a
 * second path: an entity that takes only plain damage gets the same buffer under the plain id. The
 * last test pins the records' defaults, some sizes and their registered names.
 */
#include "effects/messages/entity_messages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "script/messages/orientation_message.h"

namespace {

class Scene : public qzScene {
 public:
  int32_t NewId() override { return ++nextId_; }
};

// Notes what it receives; handles the plain damage message and, when asked,
// the extended one.
class Victim : public qzEntity {
  QZ_DECLARE_TYPE(Victim)

 public:
  explicit Victim(bool extended) : extended_(extended) {}
  bool CanHandle(int32_t id) override { return Handles(id); }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override {
    // A refused message is not noted, so received lists accepted messages only.
    if (!Handles(id)) return 0;
    received.push_back({id, size, extra, data});
    // The cast is sound only because the id was compared first. The 42 lands in the sender's
    // record, where the sender test looks for it.
    if (id == qzTargetMessageMessage.id) static_cast<qzTargetMessage*>(data)->health = 42.0f;
    return 1;
  }
  // Holds the sender's pointer and no copy of the record, so data may be read only while that
  // record lives.
  struct Received {
    int32_t id, size, extra;
    void* data;
  };
  std::vector<Received> received;

 private:
  // CanHandle and HandleMessage both ask here, so they cannot disagree. The listener messages are
  // left out, which gives the sender test a message that nobody handles.
  bool Handles(int32_t id) const {
    return id == qzDamageMessageMessage.id || id == qzTargetMessageMessage.id || id == qzGetGeometryMessage.id ||
           id == qzEntityKilledMessage.id || id == qzOrientationMessage.id ||
           (extended_ && id == qzExtDamageMessageMessage.id);
  }
  bool extended_;
};

}  // namespace

TEST(EntityMessages, EdgeCases) {
  Scene scene;
  Victim plain(false);
  scene.AddEntity(&plain);
  const int32_t gone = 77;

  // A target that no longer exists: 0, and the query keeps its defaults.
  qzTargetMessage target;
  EXPECT_EQ(SendTargetMessage(&scene, gone, &target, 0), 0);
  EXPECT_EQ(target.position, qzVector3());
  EXPECT_EQ(target.velocity, qzVector3());
  EXPECT_EQ(target.health, 0.0f);
  EXPECT_EQ(target.rotation.w, 1.0f);
  EXPECT_EQ(target.geom, nullptr);

  // Extended damage to an entity that handles only the plain message: the
  // same buffer again as the plain message, with its size.
  qzExtDamageMessage damage;
  damage.damage.amount = 25.0f;
  damage.damage.kind = qzDamageBullet;
  damage.impactPosition = qzVector3(1, 2, 3);
  // The result is 1 although the extended id is refused, because the plain delivery succeeded. The
  // single entry in received is that second try.
  EXPECT_EQ(SendExtDamageMessage(&scene, plain.GetId(), &damage, 9), 1);
  ASSERT_EQ(plain.received.size(), 1u);
  EXPECT_EQ(plain.received[0].id, qzDamageMessageMessage.id);
  EXPECT_EQ(plain.received[0].size, static_cast<int32_t>(sizeof(qzDamageMessage)));
  EXPECT_EQ(plain.received[0].data, static_cast<void*>(&damage));
  EXPECT_EQ(plain.received[0].extra, 9);
  // Reading the extended buffer as a plain record works because the plain one sits at offset 0,
  // which the next test asserts at compile time.
  EXPECT_EQ(static_cast<qzDamageMessage*>(plain.received[0].data)->amount, 25.0f);
  // The entity is a local that dies before the scene, so it is taken out first and the scene keeps
  // no pointer to it.
  scene.RemoveEntity(&plain);
}

TEST(EntityMessages, ExtendedDamageGoesOnceToWhoHandlesIt) {
  Victim extended(true);
  qzExtDamageMessage damage;
  // This call takes the entity itself, so no scene or id is needed; a null entity yields 0.
  EXPECT_EQ(DeliverExtDamageMessage(&extended, &damage, 0), 1);
  ASSERT_EQ(extended.received.size(), 1u);
  EXPECT_EQ(extended.received[0].id, qzExtDamageMessageMessage.id);
  EXPECT_EQ(extended.received[0].size, static_cast<int32_t>(sizeof(qzExtDamageMessage)));
  EXPECT_EQ(DeliverExtDamageMessage(nullptr, &damage, 0), 0);
  static_assert(offsetof(qzExtDamageMessage, damage) == 0, "the extended record begins with the plain one");
}

TEST(EntityMessages, SendersDeliverTheRecordSizeToTheEntityWithTheId) {
  Scene scene;
  Victim victim(false);
  scene.AddEntity(&victim);
  const int32_t id = victim.GetId();
  qzDamageMessage damage;
  qzTargetMessage target;
  qzGetGeometry geometry;
  qzEntityKilled killed;
  qzOrientation orientation;
  // Pairs a sender with the id and size that must arrive. The lambdas capture the records by
  // reference, so what the victim writes stays visible after the loop. The literal sizes 8 and 28
  // are checked against sizeof in the last test.
  struct Row {
    int32_t message;
    int32_t size;
    std::function<int32_t(qzScene*, int32_t)> send;
  };
  const Row rows[] = {
      {qzDamageMessageMessage.id, static_cast<int32_t>(sizeof damage),
       [&](qzScene* s, int32_t to) { return SendDamageMessage(s, to, &damage, 3); }},
      {qzTargetMessageMessage.id, static_cast<int32_t>(sizeof target),
       [&](qzScene* s, int32_t to) { return SendTargetMessage(s, to, &target, 3); }},
      {qzGetGeometryMessage.id, static_cast<int32_t>(sizeof geometry),
       [&](qzScene* s, int32_t to) { return SendGetGeometry(s, to, &geometry, 3); }},
      {qzEntityKilledMessage.id, 8, [&](qzScene* s, int32_t to) { return SendEntityKilled(s, to, &killed, 3); }},
      {qzOrientationMessage.id, 28, [&](qzScene* s, int32_t to) { return SendOrientation(s, to, &orientation, 3); }},
  };
  for (const Row& row : rows) {
    // Emptied for each row, so that entry 0 belongs to this row's message.
    victim.received.clear();
    EXPECT_EQ(row.send(&scene, id), 1) << row.message;
    ASSERT_EQ(victim.received.size(), 1u);
    EXPECT_EQ(victim.received[0].id, row.message);
    EXPECT_EQ(victim.received[0].size, row.size);
    EXPECT_EQ(victim.received[0].extra, 3);
    EXPECT_EQ(row.send(nullptr, id), 0) << "no scene";
    EXPECT_EQ(row.send(&scene, 0), 0) << "ID 0";
    EXPECT_EQ(row.send(&scene, id + 1), 0) << "unknown ID";
    // Still one entry: none of the three failed sends reached the victim.
    EXPECT_EQ(victim.received.size(), 1u);
  }
  EXPECT_EQ(target.health, 42.0f) << "answered in place";
  qzEntityListener listener(5);
  EXPECT_EQ(SendAddEntityListener(&scene, id, &listener, 0), 0) << "not handled";
  scene.RemoveEntity(&victim);
}

TEST(EntityMessages, RecordsStartAsTheQueriesDefaultsAndNameTheirMessages) {
  qzDamageMessage damage;
  EXPECT_EQ(damage.source, nullptr);
  EXPECT_EQ(damage.onlyGeom, nullptr);
  EXPECT_EQ(damage.direction, qzVector3());
  EXPECT_EQ(damage.hitZone, 0);
  EXPECT_EQ(damage.forced, 0);
  qzExtDamageMessage ext;
  EXPECT_EQ(ext.extReserved, 0);
  EXPECT_EQ(ext.impactDirection, qzVector3());
  qzOrientation orientation;
  EXPECT_EQ(orientation.rotation, qzQuaternion(0, 0, 0, 1));
  qzTargetMessage target;
  EXPECT_EQ(target.maxHealth, 0.0f);
  EXPECT_EQ(target.radius, 0.0f);
  EXPECT_EQ(target.targetWeight, 0.0f);
  EXPECT_EQ(sizeof(qzEntityKilled), 8u);
  EXPECT_EQ(sizeof(qzEntityListener), 4u);
  EXPECT_EQ(sizeof(qzOrientation), 28u);
  // A message's id must lead back to its own name in the shared table. The null check has to be an
  // ASSERT, since the name is dereferenced right after it.
  for (const qzTypeRecord* record :
       {&qzDamageMessageMessage, &qzExtDamageMessageMessage, &qzTargetMessageMessage, &qzGetGeometryMessage,
        &qzEntityKilledMessage, &qzAddEntityListenerMessage, &qzDelEntityListenerMessage, &qzOrientationMessage}) {
    const qzWideString* name = qzMessageNames().Find(record->id);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, record->name);
  }
}
