// A written mission using every node class, loaded and started as the game
// does and run on the fixed step: the triggers it delivers, offline, on a
// network host (with what it relays) and on a client (where nothing fires).
#include "script/script_parameter.h"
#include "tests/script/script_fixture.h"

namespace {

const char* const kMission = R"(
roots start
node start qzStartTrigger
  targets note place
node note qzTextNote
  targets count
node count qzCountTrigger
  limit 2
  targets dummy
node dummy qzDummyTrigger
  targets delay cache random
node delay qzDelayTrigger
  targets key
node key qzKeyTrigger
node cache qzEntityCache
  targets control
node control qzControlItem
  subjects place
  targets param
node param qzScriptParameter
  name "Players"
node random qzRandomTrigger
  targets scalar
node scalar qzTimeScalar
  scalar 0.5
  fadeIn 0.1
  wait 1
  fadeOut 0.1
  targets clean
node clean qzScriptClean
  targets link
node link qzScriptLink
  scriptName "Second"
node place qzTriggerTarget
  position 1 2 3
  targets time
node time qzTimeTrigger
  duration 0.2
  targets compare disable
node compare qzCompareTrigger
  firstSources place
  secondSources place
  targets count
node disable qzDisableTrigger
  targets note
)";

const char* const kSecond = "roots start\nnode start qzStartTrigger\n targets note\nnode note qzTextNote";

// Node names by class, short for the tables.
std::string Short(const qzWideString& type) {
  std::string name = qzWideToUtf8(type);
  return name.rfind("qz", 0) == 0 ? name.substr(2) : name;
}

qzScene* g_runScene = nullptr;
std::vector<std::string> g_run;  // "receiver<-activator", at delivery time

void TraceRun(const qzEntity* receiver, int32_t message, const void* data, int32_t size) {
  if (message != qzTriggerMessageMessage.id || size < 4) return;
  qzWideString to, from = u"?";
  receiver->GetTypeName(to);
  if (qzEntity* activator = g_runScene->FindEntity(*static_cast<const int32_t*>(data))) activator->GetTypeName(from);
  g_run.push_back(Short(to) + "<-" + Short(from));
}

class Receiver : public qzScriptParameterImplBase {
  QZ_DECLARE_TYPE(Receiver)

 public:
  void Apply(const std::vector<int32_t>&) override { ++applied; }
  int applied = 0;
};

class MissionRun : public ScriptFolderTest {
 protected:
  void SetUp() override {
    ScriptFolderTest::SetUp();
    WriteFile("Scripts/Mission.qzScript", Mission(kMission));
    WriteFile("Scripts/Second.qzScript", Mission(kSecond));
    g_runScene = &scene;
    g_run.clear();
    qzSetScriptDeliveryObserver(TraceRun);
    receiver = new Receiver;
    receiver->name = u"Players";
    scene.AddEntity(receiver);
    qzScriptParameterList.push_back(receiver->GetId());
  }
  // Three seconds of frames of one fixed step each.
  void Run() {
    LoadAndStartScript(u"Scripts\\Mission.qzScript");
    Step(75 * 3);
  }
  std::vector<std::string> Remaining() const {
    std::vector<std::string> names;
    for (const auto& entry : Nodes()) {
      qzWideString name;
      entry.second->GetTypeName(name);
      names.push_back(Short(name));
    }
    return names;
  }

  Receiver* receiver = nullptr;
};

const std::vector<std::string> kOfflineRun = {
    // Started: the first round through the counter.
    "StartTrigger<-StartTrigger", "TextNote<-StartTrigger", "CountTrigger<-StartTrigger", "DummyTrigger<-StartTrigger",
    "EntityCache<-StartTrigger", "ControlItem<-EntityCache", "ScriptParameter<-EntityCache",
    "RandomTrigger<-StartTrigger", "TimeScalar<-StartTrigger", "DelayTrigger<-StartTrigger", "KeyTrigger<-StartTrigger",
    "TriggerTarget<-StartTrigger", "TimeTrigger<-StartTrigger",
    // 0.2 s on: the timer's compare holds and runs the second round.
    "CompareTrigger<-TimeTrigger", "CountTrigger<-CompareTrigger", "DummyTrigger<-CompareTrigger",
    "EntityCache<-CompareTrigger", "ControlItem<-EntityCache", "ScriptParameter<-EntityCache",
    "RandomTrigger<-CompareTrigger", "TimeScalar<-CompareTrigger", "DelayTrigger<-CompareTrigger",
    "KeyTrigger<-CompareTrigger", "DisableTrigger<-TimeTrigger",
    // The slowed hold ends: the mission is cleaned and the next one linked.
    "ScriptClean<-TimeScalar", "ScriptLink<-ScriptClean", "StartTrigger<-StartTrigger", "TextNote<-StartTrigger"};

using OfflineRun = MissionRun;

TEST_F(OfflineRun, DeliversTheTriggersOfTheTable) {
  LogCapture log;
  Run();
  EXPECT_EQ(g_run, kOfflineRun);
  EXPECT_EQ(receiver->applied, 2);
  EXPECT_EQ(Remaining(), (std::vector<std::string>{"Receiver", "StartTrigger", "TextNote"}));
  EXPECT_EQ(g_gameSession->timeScale, 1.0f) << "the scalar went with the clean";
  // Printed every active step; at half speed its 1.1 s of hold and fade in
  // take at least 0.55 s of game time, 41 steps.
  EXPECT_EQ(log.Count("Timer = "), log.Count("Fadein = "));
  EXPECT_GE(log.Count("Timer = "), 41);
}

using HostRun = MissionRun;

TEST_F(HostRun, DeliversTheSameAndRelaysTheNodesThatKeepClientsInStep) {
  // The game scene is the host's network scene, with two clients.
  auto* host = static_cast<qzNetHostNode*>(session->Scene());
  RelayingConnection net(*host);
  session->hostScene = host;
  Run();
  EXPECT_EQ(g_run, kOfflineRun);
  std::vector<std::string> relays;
  auto id = [](int32_t v) { return v >= kFirstId ? "#" + std::to_string(v - kFirstId) : std::to_string(v); };
  // Every relay goes to both clients alike (Sent compares them).
  for (const RelayedFrame& frame : net.Sent()) {
    ASSERT_GE(frame.payload.size(), 4u);
    const int32_t word = frame.payload[0] | frame.payload[1] << 8 | frame.payload[2] << 16 | frame.payload[3] << 24;
    relays.push_back(id(frame.target) + (frame.messageId == qzScriptLinkMessageMessage.id ? " link " : " ") + id(word));
  }
  // Numbered from the first ID (the receiver) in the order the file defines them:
  // start #1, note #2, count #3, cache #7, place #9 inside the control item,
  // time #10, compare #11, disable #12, param #13, clean #16, link #17; the
  // linked mission's start and note are #18 and #19.
  EXPECT_EQ(relays, (std::vector<std::string>{"#2 #1", "#3 #1", "#13 #7", "#10 #1", "#3 #11", "#13 #7", "#12 #10",
                                              "#16 0", "#17 link #18", "#19 #18", "#16 1"}));
}

using ClientRun = MissionRun;

TEST_F(ClientRun, StartsTheRootButFiresNothingItself) {
  OwningNetScene<qzNetClientNode> client;
  session->clientScene = &client;
  Run();
  EXPECT_EQ(g_run, (std::vector<std::string>{"StartTrigger<-StartTrigger"}));
  EXPECT_EQ(receiver->applied, 0);
  EXPECT_EQ(Nodes().size(), 18u) << "the receiver and the seventeen nodes";
}

// The session's role is read from its network scenes: one left behind by the
// client game would keep every node of the next offline mission silent.
TEST_F(ClientRun, AfterTheClientGameEndsAnOfflineMissionRunsInFull) {
  OwningNetScene<qzNetClientNode> client;
  session->clientScene = &client;
  Run();
  session->EndSession();
  EXPECT_FALSE(session->IsClient());
  EXPECT_FALSE(session->IsHost());
  g_run.clear();
  Run();
  EXPECT_EQ(g_run, kOfflineRun);
}

}  // namespace
