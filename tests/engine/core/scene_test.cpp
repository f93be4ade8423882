/*
 * Checks how a scene keeps its entities: the ID map, message dispatch through class handler
 * tables, broadcasts, observer groups, moves between scenes, the departure count and the entity
 * dump. The test entities append a line to the vector behind g_events when they are pinged, added,
 * removed or destroyed, so a test can compare the exact order of calls and not just the end state.
 * Tests that care about later events alone clear that vector after their set-up. Heap entities are
 * deleted through the scene or by hand; stack entities must not outlive the scene that holds them.
 */
#include "engine/core/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/scene_departures.h"
#include "engine/log/log_hub.h"
#include "tests/support/log_capture.h"

namespace {

QZ_MESSAGE(qzTestPing);
QZ_MESSAGE(qzTestUpdate);
// No class here registers a handler for this one, so it stands for a message that nobody handles.
QZ_MESSAGE(qzTestOther);

class TestScene : public qzScene {
 public:
  // Hands out the current value and then advances, so after SetNextId(3) the next AddEntity gives
  // ID 3 and leaves the counter at 4.
  int32_t NewId() override { return nextId_++; }
};

// Null outside a running test. The entities check it before writing, so one destroyed after
// TearDown records nothing instead of touching a vector that may be gone.
std::vector<std::string>* g_events = nullptr;

// Handles qzTestPing; may delete itself or broadcast again from its handler.
class Pinger : public qzEntity {
  QZ_DECLARE_TYPE(Pinger)
  QZ_DECLARE_DISPATCH(Pinger, qzEntity)

 public:
  // OnPing is registered as a pointer to a virtual method, so a subclass that overrides it is
  // reached without registering anything itself. Twice and Spawner below depend on this.
  explicit Pinger(std::string name) : name_(std::move(name)) {
    QZ_REGISTER_HANDLER(s_messages, qzTestPingMessage.id, (&qzForward<Pinger, &Pinger::OnPing>));
    QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (&qzForward<Pinger, &Pinger::OnAdd>));
    QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, (&qzForward<Pinger, &Pinger::OnDel>));
  }
  ~Pinger() override {
    if (g_events) g_events->push_back("delete " + name_);
  }
  virtual int32_t OnPing(void* data) {
    if (g_events) g_events->push_back("ping " + name_);
    // During a broadcast or a group send this takes the entity off the ID map at once but leaves
    // the object alive until the send is over, which is why the next line may still use its
    // members and its scene.
    if (deleteSelf) Destroy();
    // The flag is cleared after the inner broadcast returns, so set it together with deleteSelf:
    // an entity still in the map would be pinged again with nested set and would broadcast without
    // end.
    if (nested) GetScene()->Broadcast(qzTestPingMessage.id, data, 1, 0), nested = false;
    // Deliberately not 1: the tests expect a handled message to count 1 per entity, and this value
    // would show up in the sums if handler results were added instead.
    return 5;
  }
  int32_t OnAdd(void*) {
    if (g_events) g_events->push_back("add " + name_);
    return 0;
  }
  int32_t OnDel(void*) {
    if (g_events) g_events->push_back("del " + name_);
    return 0;
  }
  bool deleteSelf = false;
  bool nested = false;
  std::string name_;
};

// Inherits Pinger's table and adds qzTestUpdate.
class Updater : public Pinger {
  QZ_DECLARE_TYPE(Updater)
  QZ_DECLARE_DISPATCH(Updater, Pinger)

 public:
  // The Pinger constructor runs first, so the handlers for ping, add and del are registered before
  // this one.
  explicit Updater(std::string name) : Pinger(std::move(name)) {
    QZ_REGISTER_HANDLER(s_messages, qzTestUpdateMessage.id, (&qzForward<Updater, &Updater::OnUpdate>));
  }
  int32_t OnUpdate(void*) { return 1; }
};

// Handles nothing of its own.
class Plain : public qzEntity {
  // It declares a type but no dispatch table, so a ping returns 0 here and adds nothing to a
  // broadcast's sum.
  QZ_DECLARE_TYPE(Plain)
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { g_events = &events; }
  void TearDown() override { g_events = nullptr; }
  std::vector<std::string> events;
  // Declared after events, so it is destroyed first; by then TearDown has already cleared
  // g_events.
  TestScene scene;
};

}  // namespace

TEST_F(SceneTest, DispatchUsesTheClassTableAndFallsBackToTheBase) {
  // Neither entity is in a scene: dispatch needs the class table alone.
  Updater u("u");
  Plain p;
  EXPECT_TRUE(u.CanHandle(qzTestUpdateMessage.id));
  EXPECT_TRUE(u.CanHandle(qzTestPingMessage.id)) << "inherited from the base class";
  EXPECT_FALSE(u.CanHandle(qzTestOtherMessage.id));
  EXPECT_FALSE(p.CanHandle(qzTestPingMessage.id));
  EXPECT_EQ(u.HandleMessage(qzTestPingMessage.id, &g_noMessageData, 1, 0), 1) << "a hit returns 1";
  EXPECT_EQ(p.HandleMessage(qzTestPingMessage.id, &g_noMessageData, 1, 0), 0);

  qzWideString name;
  u.GetTypeName(name);
  EXPECT_EQ(name, u"Updater");
  // The type ID is the hash of the type's name, so renaming a class changes its ID.
  EXPECT_EQ(u.GetTypeId(), HashTypeName("Updater"));

  // A second object registers nothing more.
  Updater again("again");
  EXPECT_EQ(again.HandleMessage(qzTestUpdateMessage.id, &g_noMessageData, 1, 0), 1);
}

TEST_F(SceneTest, AddFindRemoveAndMessages) {
  // On the heap because the test ends both lives itself: a by a plain delete, b through
  // DeleteEntityById.
  auto* a = new Pinger("a");
  auto* b = new Pinger("b");
  scene.SetNextId(3);
  scene.AddEntity(a);
  scene.AddEntityWithId(b, 10);
  EXPECT_EQ(a->GetId(), 3);
  EXPECT_EQ(scene.FindEntity(3), a);
  EXPECT_EQ(scene.FindEntity(10), b);
  EXPECT_EQ(scene.FindEntity(0), nullptr);
  EXPECT_EQ(scene.FindEntity(99), nullptr);

  EXPECT_TRUE(scene.RemoveEntity(a));
  EXPECT_EQ(a->GetScene(), nullptr);
  EXPECT_EQ(a->GetId(), 3) << "a positive ID is kept";
  EXPECT_FALSE(scene.RemoveEntity(a)) << "nothing left to erase";

  // A negative ID is accepted like another, but unlike the positive 3 above it does not survive
  // removal.
  scene.AddEntityWithId(a, -5);
  scene.RemoveEntity(a);
  EXPECT_EQ(a->GetId(), 0) << "a negative ID is reset";
  delete a;

  scene.DeleteEntityById(10);
  EXPECT_EQ(scene.FindEntity(10), nullptr);
  // The second "del a" comes from the RemoveEntity call that returned false: the message goes out
  // even when there is no map entry to erase. Deleting by ID sends "del b" before the object is
  // destroyed.
  EXPECT_EQ(events, (std::vector<std::string>{"add a", "add b", "del a", "del a", "add a", "del a", "delete a", "del b",
                                              "delete b"}));
}

TEST_F(SceneTest, IdsAreOrderedUnsigned) {
  Pinger a("a"), b("b"), c("c");
  // As an unsigned number -1 is 0xFFFFFFFF, so it sorts behind 2 and 5 and the handlers come out
  // as c, b, a. A signed comparison would put a first.
  scene.AddEntityWithId(&a, -1);
  scene.AddEntityWithId(&b, 5);
  scene.AddEntityWithId(&c, 2);
  std::vector<qzEntity*> found;
  scene.FindHandlers(qzTestPingMessage.id, found);
  EXPECT_EQ(found, (std::vector<qzEntity*>{&c, &b, &a}));
}

TEST_F(SceneTest, BroadcastDefersDeletionToTheOutermostBroadcast) {
  auto* a = new Pinger("a");
  auto* b = new Pinger("b");
  auto* c = new Pinger("c");
  scene.AddEntityWithId(a, 1);
  scene.AddEntityWithId(b, 2);
  scene.AddEntityWithId(c, 3);
  // Sits in the map during the broadcast but handles no ping, so the sum stays 3 with four
  // entities present.
  Plain quiet;
  scene.AddEntityWithId(&quiet, 4);
  events.clear();

  a->deleteSelf = true;
  a->nested = true;  // a nested broadcast must not flush the pending list
  const int32_t sum = scene.Broadcast(qzTestPingMessage.id, &g_noMessageData, 1, 0);
  // Outer: a, b, c; nested from a: b, c (a is already out of the map).
  EXPECT_EQ(sum, 3) << "each handling entity counts 1";
  // The nested broadcast has long finished when "delete a" appears, behind the outer broadcast's
  // own pings of b and c.
  EXPECT_EQ(events, (std::vector<std::string>{"ping a", "del a", "ping b", "ping c", "ping b", "ping c", "delete a"}));
  EXPECT_EQ(scene.FindEntity(1), nullptr);
  EXPECT_EQ(scene.Broadcast(qzTestOtherMessage.id, &g_noMessageData, 1, 0), 0);

  // Deleting twice during one broadcast deletes once.
  events.clear();
  b->deleteSelf = true;
  // Has no type or dispatch declarations of its own, so it shares Pinger's table and is reached
  // through the virtual OnPing.
  class Twice : public Pinger {
   public:
    using Pinger::Pinger;
    int32_t OnPing(void*) override {
      target->Destroy();
      // The target must still be allocated here, which holds because the running broadcast puts
      // off its deletion. Queuing it a second time would delete it twice.
      target->Destroy();
      return 0;
    }
    qzEntity* target = nullptr;
  };
  auto* t = new Twice("t");
  t->target = c;
  // ID 9 sorts behind c's 3, so c has already had its ping when t destroys it.
  scene.AddEntityWithId(t, 9);
  scene.Broadcast(qzTestPingMessage.id, &g_noMessageData, 1, 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), "delete c"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "delete b"), 1);
  scene.DeleteEntity(t);
  // quiet lives on the stack and goes before the fixture's scene, so it is taken out by hand.
  scene.RemoveEntity(&quiet);
}

TEST_F(SceneTest, EntityGroupsTrackHandlers) {
  qzEntityGroup group;
  group.AddMessageId(qzTestUpdateMessage.id);
  Updater u1("u1"), u2("u2");
  Pinger p("p");
  scene.AddEntityWithId(&u2, 20);
  // u2 is already in the scene at this point, so attaching the group has to pick up existing
  // entities as well as later ones.
  scene.AddObserver(&group);
  scene.AddEntityWithId(&p, 5);
  scene.AddEntityWithId(&u1, 30);
  EXPECT_EQ(group.Members(), (std::vector<qzEntity*>{&u2, &u1})) << "in the order they joined";
  EXPECT_EQ(group.Send(qzTestUpdateMessage.id, &g_noMessageData, 1, 0), 2);

  group.AddMessageId(qzTestPingMessage.id);  // rebuilds in ID order
  // One handled message is enough for membership: p handles ping but not update and now joins. IDs
  // 5, 20 and 30 give the order p, u2, u1, although u2 entered the scene first.
  EXPECT_EQ(group.Members(), (std::vector<qzEntity*>{&p, &u2, &u1}));

  scene.RemoveEntity(&u2);
  EXPECT_EQ(group.Members(), (std::vector<qzEntity*>{&p, &u1}));
  scene.RemoveEntity(&p);
  scene.RemoveEntity(&u1);
}

// A member that leaves a group in the middle of a send (here: it destroys
// itself, as a spent projectile does on its update) must not make the send
// skip the member after it; it is deleted once the send is over, and a member
// that joins meanwhile waits for the next send.
TEST_F(SceneTest, GroupSendReachesEveryMemberWhenOneLeavesOrJoinsMeanwhile) {
  qzEntityGroup group;
  group.AddMessageId(qzTestPingMessage.id);
  scene.AddObserver(&group);
  auto* a = new Pinger("a");
  auto* b = new Pinger("b");
  auto* c = new Pinger("c");
  scene.AddEntityWithId(a, 1);
  scene.AddEntityWithId(b, 2);
  scene.AddEntityWithId(c, 3);
  events.clear();

  a->deleteSelf = true;
  // a is counted although it left the group while handling the message.
  EXPECT_EQ(group.Send(qzTestPingMessage.id, &g_noMessageData, 1, 0), 3) << "each member counts 1";
  EXPECT_EQ(events, (std::vector<std::string>{"ping a", "del a", "ping b", "ping c", "delete a"}));
  EXPECT_EQ(group.Members(), (std::vector<qzEntity*>{b, c}));

  class Spawner : public Pinger {
   public:
    using Pinger::Pinger;
    int32_t OnPing(void* data) override {
      Pinger::OnPing(data);
      // The pointer is set while the argument is evaluated, so a later ping finds it non-null and
      // adds no second entity.
      if (!spawned) GetScene()->AddEntityWithId(spawned = new Pinger("late"), 9);
      return 5;
    }
    Pinger* spawned = nullptr;
  };
  auto* spawner = new Spawner("s");
  // ID 4 places the spawner behind c, so c leaves before the new member joins within one send.
  scene.AddEntityWithId(spawner, 4);
  c->deleteSelf = true;  // the last of the old members leaves too
  events.clear();
  group.Send(qzTestPingMessage.id, &g_noMessageData, 1, 0);
  // There is no "ping late": the newcomer joined during this send. c's deletion waits until the
  // spawner has run, and the pointer c must not be used after this send.
  EXPECT_EQ(events, (std::vector<std::string>{"ping b", "ping c", "del c", "ping s", "add late", "delete c"}));
  EXPECT_EQ(group.Members(), (std::vector<qzEntity*>{b, spawner, spawner->spawned}));
  events.clear();
  group.Send(qzTestPingMessage.id, &g_noMessageData, 1, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"ping b", "ping s", "ping late"}));
  // The casts give the list a single element type, as the pointers are of different classes.
  for (qzEntity* e :
       {static_cast<qzEntity*>(b), static_cast<qzEntity*>(spawner), static_cast<qzEntity*>(spawner->spawned)})
    scene.DeleteEntity(e);
}

TEST_F(SceneTest, DuplicateIdsAndStaleEntriesAreHandledSafely) {
  LogCapture log;
  Pinger a("a"), b("b");
  scene.AddEntityWithId(&a, 7);
  scene.AddEntityWithId(&b, 7);  // keeps a under 7, warns
  EXPECT_EQ(scene.FindEntity(7), &a);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_NE(log.lines.back().find("7"), std::string::npos);
  // b carries the ID although the map's entry for 7 is a's, so an ID alone does not prove that an
  // entity can be found under it.
  EXPECT_EQ(b.GetId(), 7);

  // Removing b must not erase a's entry, which shares the ID.
  EXPECT_FALSE(scene.RemoveEntity(&b));
  EXPECT_EQ(scene.FindEntity(7), &a);
  scene.AddEntityWithId(&b, 7);
  scene.Remove(&b);
  EXPECT_EQ(scene.FindEntity(7), &a);
  // b has no map entry under its old ID, so renumbering must leave a's entry for 7 alone while
  // giving b one under 8.
  scene.ReassignId(&b, 8);
  EXPECT_EQ(scene.FindEntity(7), &a);
  EXPECT_EQ(scene.FindEntity(8), &b);
  scene.RemoveEntity(&a);
  scene.RemoveEntity(&b);
}

TEST_F(SceneTest, MoveAllToCarriesEntitiesCounterAndObservers) {
  // Declared before the entities and the group, so it is destroyed after them.
  TestScene target;
  qzEntityGroup group;
  group.AddMessageId(qzTestPingMessage.id);
  scene.AddObserver(&group);
  Pinger a("a"), b("b");
  scene.AddEntityWithId(&a, 4);
  scene.AddEntityWithId(&b, 6);
  scene.SetNextId(50);
  events.clear();
  scene.MoveAllTo(target);
  // An empty list rules out the del messages of the old scene too, since Pinger records both.
  EXPECT_TRUE(events.empty()) << "no qzSceneAdd when moving";
  EXPECT_TRUE(scene.Entities().empty());
  EXPECT_EQ(target.FindEntity(6), &b);
  EXPECT_EQ(a.GetScene(), &target);
  EXPECT_EQ(target.NextId(), 50);
  // A group holds its scene's deletions while it sends: the scene it holds
  // must be the one that outlives the move, not the one deleted after it.
  EXPECT_EQ(group.GetScene(), &target);
  target.RemoveEntity(&a);
  EXPECT_EQ(group.Members(), (std::vector<qzEntity*>{&b})) << "the observer moved with the entities";
  target.RemoveEntity(&b);
}

// What holds entities by pointer and ID trusts them while the departure
// count stands still, so every way an entry can leave a scene's ID map, and
// a scene going, must move it; adding and finding must not.
TEST_F(SceneTest, TheDepartureCountMovesWheneverAnEntryLeavesTheIdMap) {
  // Each action gets a new scene in which b holds ID 1 and a has not been added. The lambdas
  // capture nothing, which lets them convert to a plain function pointer.
  struct Row {
    const char* what;
    bool moves;
    void (*act)(TestScene& scene, Pinger& a, Pinger& b);
  };
  const Row rows[] = {
      {"add", false, [](TestScene& s, Pinger& a, Pinger&) { s.AddEntity(&a); }},
      {"find", false,
       [](TestScene& s, Pinger&, Pinger&) {
         EXPECT_NE(s.FindEntity(1), nullptr);
         EXPECT_EQ(s.FindEntity(99), nullptr);
       }},
      {"add under a taken ID", false, [](TestScene& s, Pinger&, Pinger& b) { s.AddEntityWithId(&b, 1); }},
      {"remove one not in the map", false, [](TestScene& s, Pinger& a, Pinger&) { s.RemoveEntity(&a); }},
      {"remove", true, [](TestScene& s, Pinger&, Pinger& b) { s.RemoveEntity(&b); }},
      {"unlink", true, [](TestScene& s, Pinger&, Pinger& b) { s.Remove(&b); }},
      {"renumber", true, [](TestScene& s, Pinger&, Pinger& b) { s.ReassignId(&b, 50); }},
      {"delete", true,
       [](TestScene& s, Pinger&, Pinger&) {
         auto* c = new Pinger("c");
         s.AddEntity(c);
         s.DeleteEntity(c);
       }},
      {"delete in a broadcast", true,
       [](TestScene& s, Pinger&, Pinger&) {
         auto* c = new Pinger("c");
         s.AddEntity(c);
         c->deleteSelf = true;
         s.Broadcast(qzTestPingMessage.id, &g_noMessageData, 1, 0);
       }},
      {"destroyed in the scene", true,
       [](TestScene& s, Pinger&, Pinger&) {
         auto* c = new Pinger("c");
         s.AddEntity(c);
         delete c;
       }},
      {"move to another scene", true,
       [](TestScene& s, Pinger&, Pinger&) {
         TestScene other;
         s.MoveAllTo(other);
         // Brings b back before the other scene is destroyed, so the loop below finds it in the
         // local scene again.
         other.MoveAllTo(s);
       }},
      {"a scene going", true, [](TestScene&, Pinger&, Pinger&) { TestScene gone; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestScene local;
    Pinger a("a"), b("b");
    local.AddEntityWithId(&b, 1);
    // Taken after b was added, so that the difference reflects the action alone.
    const uint64_t before = qzSceneDepartures();
    row.act(local, a, b);
    // Compares for a change, not for an amount: one action may move the count more than once.
    EXPECT_EQ(qzSceneDepartures() != before, row.moves);
    for (Pinger* p : {&a, &b})
      if (p->GetScene() == &local) local.RemoveEntity(p);
  }
}

TEST_F(SceneTest, EntityDumpLines) {
  LogCapture log;
  scene.EntityDump();
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"^1EntityDump list (0 entities active)", "^1EntityDump stats (0 types active)",
                                      "^1EntityDump complete (0 entities active) (0 types active)"}));
  // Drops the empty scene's lines so that the second dump is compared by itself.
  log.lines.clear();
  Pinger a("a"), b("b");
  Plain p;
  scene.AddEntityWithId(&a, 1);
  scene.AddEntityWithId(&p, 2);
  scene.AddEntityWithId(&b, 3);
  scene.EntityDump();
  // Entities are grouped by type name even though their IDs alternate between Pinger, Plain and
  // Pinger. An empty line closes each type's block.
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "^1EntityDump list (3 entities active)", "^1EntityDump stats (2 types active)",
                           "EntityType: Name = Pinger", "EntityType: Count = 2", "", "EntityType: Name = Plain",
                           "EntityType: Count = 1", "", "^1EntityDump complete (3 entities active) (2 types active)"}));
  scene.RemoveEntity(&a);
  scene.RemoveEntity(&b);
  scene.RemoveEntity(&p);
}
