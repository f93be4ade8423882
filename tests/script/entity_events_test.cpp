// The killed event, which watches entities until they die, on test bodies
// and on sample cars wrecked in the sample city; and the two nodes only the
// mission editor loads, the near event and the player-car trigger.
#include "script/entity_events.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "effects/messages/entity_messages.h"
#include "script/logic_triggers.h"
#include "tests/script/script_fixture.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "world/session/world_scene.h"

namespace {

// A body that takes listeners and tells them of its death, as a car does.
class MortalBody : public qzEntity {
  QZ_DECLARE_TYPE(MortalBody)
  QZ_DECLARE_DISPATCH(MortalBody, qzEntity)

 public:
  MortalBody() {
    QZ_REGISTER_HANDLER(s_messages, qzAddEntityListenerMessage.id,
                        (qzForwardRecord<MortalBody, qzEntityListener, &MortalBody::OnAddListener>));
  }
  // Duplicates are kept on purpose: an event that registered twice on one body would leave two IDs
  // here, and the comparison with a one-element list in the killed test would fail.
  void OnAddListener(qzEntityListener* listener) { listeners.push_back(listener->listenerId); }
  void Die(int32_t killer) {
    qzEntityKilled killed;
    killed.killer = killer;
    killed.killed = GetId();
    // The loop runs over a copy of the list because a listener may answer a death by sending
    // another add-listener message, and a push_back into the vector being walked would invalidate
    // its iterators. The body only reports its death; it stays in the scene, and nothing is taken
    // off its list.
    for (int32_t listener : std::vector<int32_t>(listeners)) SendEntityKilled(GetScene(), listener, &killed, 0);
  }
  std::vector<int32_t> listeners;
};

struct KilledCase {
  const char* name;
  bool activatorIsABody;  // fired by a body itself rather than by a node standing for three
  bool ghost;             // the node also answers an ID that names nothing
  int32_t referToKiller;
  int32_t checkForAll;
  bool enabledAtFirstKill;  // the event is enabled again after the first kill
  // Running totals of deliveries, not fires per kill: "1,2,3" is one fire at each of three deaths,
  // and "0,0,1" is a single fire at the third.
  const char* firesAfterEachKill;
  const char* standsFor;  // after the last kill: "a", "b", "c", "killer" or "-"
};

class KilledEvents : public ScriptTest, public ::testing::WithParamInterface<KilledCase> {};

TEST_P(KilledEvents, FireAndStandForWhatTheirFieldsName) {
  const KilledCase& c = GetParam();
  std::vector<MortalBody*> bodies;
  // ID 0 reads as "-", so an answer holding 0 and an empty answer count alike as standing for
  // nobody. An ID that is not in the map yields an empty name, which matches no row.
  std::map<int32_t, std::string> names{{0, "-"}};
  for (const char* name : {"a", "b", "c"}) {
    bodies.push_back(new MortalBody);
    scene.AddEntity(bodies.back());
    names[bodies.back()->GetId()] = name;
  }
  auto* killer = new MortalBody;
  scene.AddEntity(killer);
  names[killer->GetId()] = "killer";
  auto* event = new qzEntityKilledEvent;
  scene.AddEntity(event);
  event->referToKiller = c.referToKiller;
  event->checkForAll = c.checkForAll;
  // Set before the trigger, so the rows that start disabled also prove that a disabled event still
  // puts itself on the bodies' lists when it is fired.
  event->enabled = c.enabledAtFirstKill ? 1 : 0;
  Probe* done = AddProbe();
  event->targets = {done->GetId()};

  if (c.activatorIsABody) {
    Trigger(event, bodies[0]->GetId());
    // Only the pointers are dropped. Bodies b and c stay in the scene, but the loops below no
    // longer expect them to be watched and no longer kill them.
    bodies.resize(1);
  } else {
    Probe* source = AddProbe();
    source->answers = true;
    for (MortalBody* body : bodies) source->stands.push_back(body->GetId());
    // The unknown ID goes second, giving a, 99999, b, c. An event that gave up at the first ID it
    // cannot find would leave b and c without a listener and fail the check below.
    if (c.ghost) source->stands.insert(source->stands.begin() + 1, 99999);
    Trigger(event, source->GetId());
  }
  EXPECT_TRUE(deliveries.empty()) << "starting to watch fires nothing";
  for (MortalBody* body : bodies) EXPECT_EQ(body->listeners, std::vector<int32_t>{event->GetId()});

  std::string fires;
  for (MortalBody* body : bodies) {
    body->Die(killer->GetId());
    // Changes something only in the rows that start disabled. There the first death meets enabled
    // 0 and the later two meet 1, which gives "0,1,2" when every kill should fire.
    event->enabled = 1;
    fires += (fires.empty() ? "" : ",") + std::to_string(deliveries.size());
  }
  EXPECT_EQ(fires, c.firesAfterEachKill);
  for (const Delivery& d : deliveries) EXPECT_EQ(d, (Delivery{done->GetId(), event->GetId()})) << "fires as itself";
  // Asked once, after the last death, and separately from the fires: with checkForAll 2 the event
  // never fires and still stands for c, while with referToKiller 5 it fires three times and stands
  // for nobody.
  const std::vector<int32_t> answer = AskEntities(&scene, event->GetId());
  EXPECT_EQ(answer.empty() ? "-" : names[answer.at(0)], c.standsFor);
}

INSTANTIATE_TEST_SUITE_P(
    Kills, KilledEvents,
    ::testing::Values(
        KilledCase{"EveryKillFires", false, false, 0, 0, true, "1,2,3", "c"},
        KilledCase{"CheckForAllFiresOnceAtTheLastKill", false, false, 0, 1, true, "0,0,1", "c"},
        KilledCase{"AnotherCheckValueNeverFires", false, false, 0, 2, true, "0,0,0", "c"},
        KilledCase{"ReferToKillerStandsForTheKiller", false, false, 1, 0, true, "1,2,3", "killer"},
        KilledCase{"AnotherReferValueStandsForNothing", false, false, 5, 0, true, "1,2,3", "-"},
        // Disabled when fired, it still listens; the first kill
        // is ignored (so the body stays on its list).
        KilledCase{"DisabledItWatchesButIgnoresKills", false, false, 0, 0, false, "0,1,2", "c"},
        KilledCase{"DisabledTheIgnoredKillKeepsCheckForAllFromFiring", false, false, 0, 1, false, "0,0,0", "c"},
        KilledCase{"ABodyThatFiresItIsWatchedItself", true, false, 0, 1, true, "1", "a"},
        // The old rule kept every answered ID on the list, so
        // one that names nothing (a car already gone) could
        // never be killed and "check for all" never fired; such
        // IDs are now left out.
        KilledCase{"AnIdThatNamesNothingIsLeftOutSoCheckForAllStillFires", false, true, 0, 1, true, "0,0,1", "c"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EditorOnlyCase {
  const char* name;
  // Spliced in right after "node x ", so it must begin with the type name; each further line of
  // the string becomes a field line of that node.
  const char* node;
};

class EditorOnlyEvents : public ScriptTest, public ::testing::WithParamInterface<EditorOnlyCase> {};

TEST_P(EditorOnlyEvents, AGameLoadNamesTheFileAndMakesNothing) {
  LogCapture log;
  const auto roots = Load(std::string("roots a\nnode a qzDummyTrigger\n targets x\nnode x ") + GetParam().node);
  EXPECT_EQ(log.Count("Unknown ClassID while reading Scripts\\Test.qzScript"), 1) << log.All();
  // The one node is a, the dummy trigger. Its target x names a type the game's loader does not
  // know, so x is never made, yet the load still goes on and keeps a.
  EXPECT_EQ(Nodes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EditorOnly, EditorOnlyEvents,
                         ::testing::Values(EditorOnlyCase{"NearEvent", "qzNearEvent\n referToTarget 1"},
                                           EditorOnlyCase{"PlayerCarTrigger", "qzPlayerCarTrigger\n nearList a"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The editor registers the two classes itself: their records read and save
// back to the same bytes.
using EditorRecords = ScriptTest;

TEST_F(EditorRecords, TheEditorsNearEventAndPlayerCarTriggerSaveWhatTheyLoad) {
  const std::vector<uint8_t> bytes = Mission(
      "roots n p\nnode n qzNearEvent\n referToTarget 1\n rect 1 2 3 4\n targets p\n"
      "node p qzPlayerCarTrigger\n rect 5 6 7 8\n enterList n\n leaveList n p\n nearList\n targets n n n");
  static qzNodeFactoryOf<qzNearEvent> nearFactory;
  static qzNodeFactoryOf<qzPlayerCarTrigger> carFactory;
  qzMemoryReadStream stream(u"Scripts\\Editor.qzScript", bytes.data(), static_cast<int32_t>(bytes.size()));
  qzSerializeLoad reader;
  reader.scene = &scene;
  reader.RegisterFactory(&nearFactory);
  reader.RegisterFactory(&carFactory);
  std::vector<int32_t> roots;
  reader.LoadStream(stream, roots, true);
  ASSERT_EQ(roots.size(), 2u);
  auto* near = Node<qzNearEvent>(roots[0]);
  auto* car = Node<qzPlayerCarTrigger>(roots[1]);
  ASSERT_TRUE(near && car);
  EXPECT_EQ(near->referToTarget, 1);
  // The near event names p before p's own record comes in the mission text, so this also checks
  // that a reference to a later node ends up as that node's ID.
  EXPECT_EQ(near->targets, std::vector<int32_t>{roots[1]});
  EXPECT_EQ(car->rect[3], 8);
  EXPECT_EQ(car->enterList, std::vector<int32_t>{roots[0]});
  EXPECT_EQ(car->leaveList, (std::vector<int32_t>{roots[0], roots[1]}));
  EXPECT_TRUE(car->nearList.empty());
  // The same name given three times stays three entries; the list is not reduced to distinct
  // targets.
  EXPECT_EQ(car->targets.size(), 3u);
  // Comparing the bytes covers what is not checked field by field, such as the near event's rect,
  // and shows that the order and repeats in the lists survive a save.
  EXPECT_EQ(Save(roots), bytes);
}

// The report carries 11 and 22 in that order. A referToTarget of 0 picks the second, 22, and 1
// picks the first, 11. Any other value, here 2, picks neither, which standsFor writes as 0.
struct NearCase {
  int32_t referToTarget;
  int32_t standsFor;
};

class NearEvents : public ScriptTest, public ::testing::WithParamInterface<NearCase> {};

TEST_P(NearEvents, FireAndStandForTheEntityTheirFieldNames) {
  auto* event = new qzNearEvent;
  scene.AddEntity(event);
  event->referToTarget = GetParam().referToTarget;
  Probe* done = AddProbe();
  event->targets = {done->GetId()};
  qzVolumeNear report(11, 22);
  event->HandleMessage(qzVolumeNearMessage.id, &report, sizeof report, 0);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{done->GetId(), event->GetId()}}));
  // A standsFor of 0 means that the answer must be empty, not that it holds the ID 0.
  const std::vector<int32_t> expected =
      GetParam().standsFor ? std::vector<int32_t>{GetParam().standsFor} : std::vector<int32_t>{};
  EXPECT_EQ(AskEntities(&scene, event->GetId()), expected);
  event->enabled = 0;
  event->HandleMessage(qzVolumeNearMessage.id, &report, sizeof report, 0);
  EXPECT_EQ(deliveries.size(), 1u) << "a disabled near event does not fire";
}

INSTANTIATE_TEST_SUITE_P(Refer, NearEvents, ::testing::Values(NearCase{0, 22}, NearCase{1, 11}, NearCase{2, 0}));

// Notes which volume reports reach it.
class ReportNotes : public qzEntity {
  QZ_DECLARE_TYPE(ReportNotes)
  QZ_DECLARE_DISPATCH(ReportNotes, qzEntity)

 public:
  ReportNotes() {
    QZ_REGISTER_HANDLER(s_messages, qzVolumeEnterMessage.id, (Note<'E'>));
    QZ_REGISTER_HANDLER(s_messages, qzVolumeLeaveMessage.id, (Note<'L'>));
    QZ_REGISTER_HANDLER(s_messages, qzVolumeNearMessage.id, (Note<'N'>));
  }
  // The letter is a template argument, so one body serves as three separate handlers. All three
  // read the payload as a qzVolumeEnter. A payload that does not fit adds nothing to heard but
  // still returns 1, so a bad report shows up in the text and not in the result.
  template <char Kind>
  static int32_t Note(ReportNotes& self, void* data, int32_t size, int32_t) {
    if (auto* report = PayloadAs<qzVolumeEnter>(data, size))
      self.heard += std::string(1, Kind) + std::to_string(report->entity);
    return 1;
  }
  std::string heard;
};

class PlayerCarTriggers : public ScriptTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(PlayerCarTriggers, ForwardEachReportToItsOwnListWhateverTheirEnabledByte) {
  auto* trigger = new qzPlayerCarTrigger;
  scene.AddEntity(trigger);
  trigger->enabled = GetParam();
  ReportNotes* lists[4];
  for (ReportNotes*& notes : lists) {
    notes = new ReportNotes;
    scene.AddEntity(notes);
  }
  trigger->enterList = {lists[0]->GetId()};
  // The same receiver twice: it must hear the report once per entry, which is why "L2L2" is
  // expected below.
  trigger->leaveList = {lists[1]->GetId(), lists[1]->GetId()};
  trigger->nearList = {lists[2]->GetId()};
  trigger->targets = {lists[3]->GetId()};
  int32_t entity = 1;
  for (const qzTypeRecord& message : {qzVolumeEnterMessage, qzVolumeLeaveMessage, qzVolumeNearMessage}) {
    // The entity number goes up with each message, so enter carries 1, leave 2 and near 3. A
    // report sent to the wrong list would then show both a wrong letter and a wrong number.
    qzVolumeEnter report(0, entity++);
    EXPECT_EQ(trigger->HandleMessage(message.id, &report, sizeof report, 0), 1);
  }
  int32_t activator = 0;
  EXPECT_EQ(trigger->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0), 1);
  EXPECT_EQ(trigger->HandleMessage(qzTriggerEnableMessage.id, &activator, 1, 0), 0) << "only its own table answers";
  EXPECT_FALSE(trigger->CanHandle(qzTriggerDestroyMessage.id));
  EXPECT_EQ(lists[0]->heard, "E1");
  EXPECT_EQ(lists[1]->heard, "L2L2");
  EXPECT_EQ(lists[2]->heard, "N3");
  EXPECT_EQ(lists[3]->heard, "") << "the plain list is the editor's";
}

INSTANTIATE_TEST_SUITE_P(Enabled, PlayerCarTriggers, ::testing::Values(0, 1));

// Sample cars on the sample city's west street, as the game puts them there.
class CityKills : public ScriptFolderTest {
 protected:
  void SetUp() override {
    ScriptFolderTest::SetUp();
    // Must name a folder holding Maps and Vehicles. When it is unset the assertion ends the set-up
    // and the test body does not run. The files are copied into the fixture's own folder.
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    namespace fs = std::filesystem;
    const fs::path here(dir_.Path());
    fs::create_directories(here / "Maps");
    fs::copy_file(fs::path(game) / "Maps" / "World.QZW", here / "Maps" / "World.QZW");
    fs::copy(fs::path(game) / "Vehicles", here / "Vehicles", fs::copy_options::recursive);
    session->World().worldFile = u"Maps\\World.QZW";
    // Each stage does its work in slices, keeps its place in step and returns 1.0f when done, so
    // step starts at 0 again for the next one. The header is loaded before the collision. The cap
    // on calls turns a stage that never finishes into a test that goes on instead of one that
    // hangs.
    for (auto stage : {qzWorldScene::LoadHeader, qzWorldScene::LoadCollision}) {
      int32_t step = 0;
      for (int call = 0; call < 100000 && stage(&session->World(), &step) != 1.0f; ++call) {
      }
    }
    type_ = std::make_unique<qzCarType>();
    type_->Load(u"Scooter1.QZC", false);
    ASSERT_TRUE(type_->IsUsable());
  }
  // The cars differ only in z, 40 units apart in the test below. A failed Create is reported here
  // and comes back as null, so callers must check the pointer before using it.
  qzCar* CarAt(float z) {
    qzCar* car = qzCar::Create(type_.get(), 0);
    EXPECT_NE(car, nullptr);
    if (car) car->Spawn(qzVector3(0.0f, -25.0f, z), qzQuaternion(), qzVector3(), 0);
    return car;
  }
  // What a mission's hurt does: script damage past every protection, enough
  // for a car the last blast threw off its wheels (which takes a third).
  void Wreck(qzCar* car) {
    qzDamageMessage hurt;
    // Cut to a third, ten times maxHealth is still about 3.3 times it, more than a car at full
    // health can take.
    hurt.amount = 10.0f * car->maxHealth;
    hurt.kind = qzDamageScript;
    hurt.forced = 1;
    SendDamageMessage(&scene, car->GetId(), &hurt, 0);
  }
  std::unique_ptr<qzCarType> type_;
};

TEST_F(CityKills, WreckedCarsFireTheirEventsAndCheckForAllFiresOnceAtTheThird) {
  qzCar* cars[3] = {CarAt(60.0f), CarAt(100.0f), CarAt(140.0f)};
  ASSERT_TRUE(cars[0] && cars[1] && cars[2]);
  Step(10);
  Probe* created = AddProbe();
  created->answers = true;
  for (qzCar* car : cars) created->stands.push_back(car->GetId());
  auto* each = new qzEntityKilledEvent;
  auto* all = new qzEntityKilledEvent;
  for (qzEntityKilledEvent* event : {each, all}) {
    scene.AddEntity(event);
    // Each event gets a probe of its own, so the ID in a delivery tells which of the two fired.
    event->targets = {AddProbe()->GetId()};
    event->referToKiller = 1;
    Trigger(event, created->GetId());
  }
  // Set after the trigger that starts the watch, so the test also relies on the field being read
  // when a kill arrives and not when the event is fired.
  all->checkForAll = 1;
  std::vector<size_t> fired;
  for (qzCar* car : cars) {
    Wreck(car);
    Step(5);
    EXPECT_LE(car->health, 0.0f);
    fired.push_back(deliveries.size());
    EXPECT_EQ(AskEntities(&scene, each->GetId()), std::vector<int32_t>{car->GetId()})
        << "a car wrecked without a source names itself as its killer";
  }
  // Each kill fires the first event; the third also fires the second.
  EXPECT_EQ(fired, (std::vector<size_t>{1, 2, 4}));
  // At the third wreck both events fire, the per-kill one first, in the order in which they began
  // to watch; the last delivery is therefore the check-for-all event's.
  EXPECT_EQ(deliveries.back().id, all->targets[0]);
}

}  // namespace
