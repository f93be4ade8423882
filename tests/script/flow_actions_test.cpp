// The flow nodes: clean, link, time scale and note.
#include "script/flow_actions.h"

#include <algorithm>
#include <climits>

#include "script/logic_triggers.h"
#include "script/start_trigger.h"
#include "tests/script/script_fixture.h"

namespace {

// Notes in one shared list the resets, destroys and triggers it receives.
class Witness : public qzEntity {
  QZ_DECLARE_TYPE(Witness)

 public:
  Witness(std::vector<std::string>& log, const char* name) : log_(log), name_(name) {}
  bool CanHandle(int32_t id) override {
    return id == qzGameResetMessage.id || id == qzTriggerDestroyMessage.id || id == qzTriggerMessageMessage.id;
  }
  // A reset is noted with the first byte of its payload, so "reset other 1" means the byte was 1.
  // A destroy is only noted: the witness does not leave the scene, and can therefore still be
  // triggered or told to go again.
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id == qzGameResetMessage.id)
      log_.push_back("reset " + name_ + " " + std::to_string(*static_cast<uint8_t*>(data)));
    else if (id == qzTriggerDestroyMessage.id) log_.push_back("destroy " + name_);
    else if (id == qzTriggerMessageMessage.id) log_.push_back("trigger " + name_);
    else return 0;
    return 1;
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

class ScriptClean : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Build();
  }
  // A clean node with one target, another node and another entity.
  void Build() {
    // The order of the AddEntity calls matters: other comes before target, and the expected logs
    // list their resets in that order.
    clean = new qzScriptClean;
    scene.AddEntity(clean);
    other = new Witness(log, "other");
    scene.AddEntity(other);
    target = new Witness(log, "target");
    scene.AddEntity(target);
    node = new qzDummyTrigger;
    scene.AddEntity(node);
    clean->targets = {target->GetId()};
    // The run under test deletes the clean node, after which the clean pointer must not be
    // followed. The ID is copied here so that Gone can still ask about it.
    cleanId = clean->GetId();
  }
  bool Gone(int32_t id) const { return scene.FindEntity(id) == nullptr; }

  std::vector<std::string> log;
  qzScriptClean* clean = nullptr;
  Witness* other = nullptr;
  Witness* target = nullptr;
  qzDummyTrigger* node = nullptr;
  int32_t cleanId = 0;
};

TEST_F(ScriptClean, OnAHostTheMissionGoesFirstThenTheTargetsRunAndGoAndTheNodeLast) {
  RelayingHostScene host;
  g_gameSession->hostScene = &host;
  const int32_t nodeId = node->GetId();
  Trigger(clean, 4242);
  // Both witnesses are reset, but the first round of destroys passes over the target. It has to
  // live long enough to be triggered, and only then is it told to go.
  EXPECT_EQ(log, (std::vector<std::string>{"reset other 1", "reset target 1", "destroy other", "trigger target",
                                           "destroy target"}));
  EXPECT_TRUE(Gone(cleanId));
  EXPECT_TRUE(Gone(nodeId));
  EXPECT_EQ(scene.BroadcastDepth(), 0);
  ASSERT_EQ(host.Sent().size(), 2u);
  // A host sends the phase in the activator's place: 0 for the first message and 1 for the second,
  // as four little-endian bytes. The 4242 that fired the node is not passed on.
  EXPECT_EQ(host.Sent()[0].payload, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(host.Sent()[1].payload, (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(host.Sent()[1].target, cleanId);
}

// Started as a root with activator 0 or 1, a clean node without a network
// must still run both phases: reading 0 as the destroy phase alone would
// leave the scene's deletions deferred for good.
TEST_F(ScriptClean, OfflineBothPhasesRunWhateverTheActivator) {
  for (int32_t activator : {0, 1}) {
    // The second pass needs a fresh scene, since the first has used up its clean node. The
    // broadcast comes before ClearNodes so that nodes still waiting for deletion are gone before
    // new ones are built.
    if (activator == 1) {
      uint8_t unused = 0;
      scene.Broadcast(qzTriggerResetMessage.id, &unused, 1, 0);  // the deferred ones go here
      ClearNodes();
      log.clear();
      Build();
    }
    Trigger(clean, activator);
    EXPECT_EQ(log, (std::vector<std::string>{"reset other 1", "reset target 1", "destroy other", "trigger target",
                                             "destroy target"}))
        << activator;
    EXPECT_TRUE(Gone(cleanId));
    EXPECT_EQ(scene.BroadcastDepth(), 0);
  }
}

TEST_F(ScriptClean, OnAClientTheActivatorIsThePhase) {
  OwningNetScene<qzNetClientNode> client;
  g_gameSession->clientScene = &client;
  // Phase 0 resets both witnesses and tells everything but the target to go, then stops with the
  // broadcast depth raised by one. The clean node must outlive this phase, because the next
  // message is addressed to it.
  Trigger(clean, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"reset other 1", "reset target 1", "destroy other"}));
  EXPECT_FALSE(Gone(cleanId));
  EXPECT_EQ(scene.BroadcastDepth(), 1) << "deletions wait for the second phase";
  Trigger(clean, 1);
  EXPECT_EQ(log.back(), "destroy target");
  EXPECT_TRUE(Gone(cleanId));
  EXPECT_EQ(scene.BroadcastDepth(), 0);
}

TEST_F(ScriptClean, ASecondPhaseAloneLowersNothingItDidNotRaise) {
  OwningNetScene<qzNetClientNode> client;
  g_gameSession->clientScene = &client;
  scene.RaiseBroadcastDepth();  // someone else's
  Trigger(clean, 1);
  // Still the 1 raised above. A second phase that lowered the depth without its own first phase
  // would bring it to 0 and let somebody else's deferred deletions happen too early.
  EXPECT_EQ(scene.BroadcastDepth(), 1);
  EXPECT_TRUE(Gone(cleanId));
  // Not even "trigger target" is logged, although the target is still in the node's list: the
  // targets to run are gathered in the first phase, which never came.
  EXPECT_EQ(log, std::vector<std::string>{}) << "nothing was collected, nothing reset";
  scene.LowerBroadcastDepth();
}

TEST_F(ScriptClean, WithoutItsSettingsItNeitherResetsNorDestroys) {
  clean->cleanWorld = 0;
  clean->destroyNodes = 0;
  Trigger(clean, 5);
  // With both settings at 0 the node only fires its targets. The target is triggered but not told
  // to go, and the node itself stays and can be fired again.
  EXPECT_EQ(log, (std::vector<std::string>{"trigger target"}));
  EXPECT_FALSE(Gone(cleanId));
  EXPECT_EQ(scene.BroadcastDepth(), 0);
  Send1(clean, qzTriggerDisableMessage);
  Trigger(clean, 5);
  EXPECT_EQ(log.size(), 1u);
}

using ScriptLink = ScriptFolderTest;

TEST_F(ScriptLink, AHostTellsTheClientsTheNextIdsThenLoadsAndFires) {
  WriteFile("Scripts/Next.qzScript", Mission("roots s\nnode s qzStartTrigger\n targets n\nnode n qzTextNote"));
  RelayingHostScene host;
  g_gameSession->hostScene = &host;
  auto* link = new qzScriptLink;
  scene.AddEntity(link);
  link->scriptName = u"Next";
  link->targets = {AddProbe()->GetId()};
  host.SetNextId(2000);
  // Read before the trigger, because loading uses IDs up. The new nodes are numbered from this
  // scene's own counter, while the message to the clients quotes the host scene's, set to 2000
  // above.
  const int32_t firstNew = scene.NextId();
  Trigger(link, 9);
  ASSERT_GE(host.Sent().size(), 1u);
  EXPECT_EQ(host.Sent()[0].target, link->GetId());
  EXPECT_EQ(host.Sent()[0].messageId, qzScriptLinkMessageMessage.id);
  // Two little-endian words: D0 07 is 0x07D0, or 2000, the host's next ID, and then the activator
  // 9.
  EXPECT_EQ(host.Sent()[0].payload, (std::vector<uint8_t>{0xD0, 0x07, 0, 0, 9, 0, 0, 0}));
  // The order shows the sequence: the loaded start trigger runs first with its own ID as
  // activator, then fires the note, and only after that does the link fire its own targets, as
  // itself.
  EXPECT_EQ(g_traced, (std::vector<Traced>{{"qzStartTrigger", firstNew, firstNew},
                                           {"qzTextNote", firstNew + 1, firstNew},
                                           {"Probe", link->targets[0], link->GetId()}}));
}

TEST_F(ScriptLink, AMissingScriptIsNamedAndTheTargetsStillFire) {
  auto* link = new qzScriptLink;
  scene.AddEntity(link);
  link->scriptName = u"Nope";
  link->targets = {AddProbe()->GetId()};
  LogCapture log;
  Trigger(link, 9);
  EXPECT_EQ(log.Count("Cannot find script Scripts\\Nope.qzScript"), 1);
  EXPECT_EQ(deliveries.size(), 1u);
}

// The client's counter holds the host's next ID while the link runs on it,
// so the nodes it loads are numbered as on the host, then moves to the top bit.
TEST_F(ScriptLink, AClientNumbersTheNewNodesAsTheHostDidThenFromTheTopBit) {
  WriteFile("Scripts/Next.qzScript", Mission("roots s\nnode s qzStartTrigger\n targets n\nnode n qzTextNote"));
  OwningNetScene<qzNetClientNode> client;
  session->clientScene = &client;
  auto* link = new qzScriptLink;
  scene.AddEntity(link);
  link->scriptName = u"Next";
  // These are static because the observer below captures nothing, and a lambda can name static
  // locals without a capture. They outlive one run of the test, so both are set again before the
  // observer is installed.
  static std::vector<int32_t> countersSeen;
  static qzNetClientNode* watched;
  countersSeen.clear();
  watched = &client;
  // This takes the place of the observer that fills g_traced, so it has to call TraceTriggers
  // itself or the checks on g_traced below would find nothing.
  qzSetScriptDeliveryObserver([](const qzEntity* receiver, int32_t message, const void* data, int32_t size) {
    TraceTriggers(receiver, message, data, size);
    countersSeen.push_back(watched->NextId());
  });
  qzScriptLinkData data{3000, 77};
  link->HandleMessage(qzScriptLinkMessageMessage.id, &data, sizeof(data), 0);
  ASSERT_FALSE(countersSeen.empty());
  EXPECT_EQ(countersSeen.front(), 3000) << "the host's next ID while the link's trigger runs";
  // INT_MIN has only the top bit set, so IDs the client hands out later start in the negative
  // range and stay clear of the host's positive ones.
  EXPECT_EQ(client.NextId(), INT_MIN);
  EXPECT_EQ(g_traced.at(0), (Traced{"qzScriptLink", link->GetId(), 77}));
  ASSERT_GE(g_traced.size(), 2u);
  EXPECT_EQ(g_traced.at(1).node, "qzStartTrigger") << "the linked mission is loaded and started";
  // Four bytes hold just one of the message's two words.
  uint8_t shortFrame[4] = {};
  const size_t before = Nodes().size();
  g_traced.clear();
  link->HandleMessage(qzScriptLinkMessageMessage.id, shortFrame, 4, 0);
  EXPECT_EQ(Nodes().size(), before) << "a frame without both words is dropped";
  EXPECT_TRUE(g_traced.empty());
}

// The old mission's nodes are told to go before the link loads the new one;
// the link and the clean node go after it.
TEST_F(ScriptLink, ACleanNodeLinkingOnClearsTheOldMissionFirst) {
  WriteFile("Scripts/Next.qzScript", Mission("roots s\nnode s qzStartTrigger"));
  WriteFile("Scripts/Old.qzScript", Mission(R"(
roots start
node start qzStartTrigger
  targets old clean
node old qzTimeTrigger
  duration 100
node clean qzScriptClean
  cleanWorld 0
  targets link
node link qzScriptLink
  scriptName "Next"
)"));
  LoadAndStartScript(u"Scripts\\Old.qzScript");
  // start #0, old #1, clean #2, link #3; the new start is #4.
  EXPECT_EQ(scene.FindEntity(kFirstId), nullptr);
  EXPECT_EQ(scene.FindEntity(kFirstId + 1), nullptr);
  EXPECT_EQ(scene.FindEntity(kFirstId + 2), nullptr);
  EXPECT_EQ(scene.FindEntity(kFirstId + 3), nullptr);
  EXPECT_NE(dynamic_cast<qzStartTrigger*>(scene.FindEntity(kFirstId + 4)), nullptr);
  // Only the linked mission's start trigger remains. It is #4 although #0 to #3 are gone, because
  // freed IDs are not handed out again.
  EXPECT_EQ(Nodes().size(), 1u);
  EXPECT_EQ(g_traced.back(), (Traced{"qzStartTrigger", kFirstId + 4, kFirstId + 4}));
}

class TimeScalar : public ScriptTest {
 protected:
  qzTimeScalar* MakeScalar(float scalar, float fadeIn, float wait, float fadeOut) {
    auto* node = new qzTimeScalar;
    scene.AddEntity(node);
    node->scalar = scalar;
    node->fadeIn = fadeIn;
    node->wait = wait;
    node->fadeOut = fadeOut;
    // The timer counts up from the start of the effect, and at the sum of the three times the
    // effect is over. Setting it to that sum makes the new node idle until it is triggered.
    node->timer = fadeIn + wait + fadeOut;
    return node;
  }
  // Real seconds pass: the step the session sends is already scaled.
  void Advance(qzTimeScalar* node, float seconds) {
    // At a scale of 0.5, half a real second arrives as a step of 0.25, which the node has to
    // divide by the scale to move its timer by 0.5.
    float step = seconds * g_gameSession->timeScale;
    node->HandleMessage(qzUpdateMessage.id, &step, 4, 0);
  }
};

TEST_F(TimeScalar, FadesInHoldsFiresAtTheEndOfTheHoldAndFadesOut) {
  qzTimeScalar* node = MakeScalar(0.5f, 1.0f, 2.0f, 1.0f);
  node->targets = {AddProbe()->GetId()};
  Trigger(node, 3);
  // The timer runs 0.5, 1.0, 2.9, 3.0, 3.5, 4.0. Halfway through the fade in the scale is 0.75,
  // halfway between 1 and 0.5. The step to 2.9 stops just short of the end of the hold at 3.0, so
  // the target fires in the next one and not again. The last step finds the node idle.
  const struct {
    float seconds;
    float scale;
    size_t fired;
  } steps[] = {{0.5f, 0.75f, 0}, {0.5f, 0.5f, 0}, {1.9f, 0.5f, 0}, {0.1f, 0.5f, 1},
               {0.5f, 0.75f, 1}, {0.5f, 1.0f, 1}, {0.5f, 1.0f, 1}};
  for (const auto& step : steps) {
    Advance(node, step.seconds);
    EXPECT_NEAR(g_gameSession->timeScale, step.scale, 1e-5f) << node->timer;
    EXPECT_EQ(deliveries.size(), step.fired) << node->timer;
  }
  EXPECT_FALSE(node->Active());
}

TEST_F(TimeScalar, PrintsItsStateEveryActiveStep) {
  qzTimeScalar* node = MakeScalar(0.5f, 1.0f, 2.0f, 1.0f);
  Trigger(node, 3);
  LogCapture log;
  Advance(node, 0.5f);
  // The timer is printed after the step has been added, and the last line is the scale just set.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"Timer = 0.50", "Fadein = 1.00", "Wait = 2.00", "Fadeout = 1.00", "0.75"}));
}

TEST_F(TimeScalar, WithoutAFadeOutTheScaleReturnsInTheStepThatEndsTheHold) {
  qzTimeScalar* node = MakeScalar(0.25f, 0.0f, 1.0f, 0.0f);
  Trigger(node, 3);
  Advance(node, 0.5f);
  EXPECT_EQ(g_gameSession->timeScale, 0.25f);
  Advance(node, 0.5f);
  EXPECT_EQ(g_gameSession->timeScale, 1.0f);
  EXPECT_FALSE(node->Active());
}

// At a scale of 0 the fixed step never runs again and the game freezes.
TEST_F(TimeScalar, NoScaleBelowTheFloorIsSet) {
  // NaN is in the list because every comparison with it is false, so a plain test for "less than
  // the floor" would let it through.
  for (float scalar : {0.0f, -2.0f, std::nanf("")}) {
    qzTimeScalar* node = MakeScalar(scalar, 0.0f, 5.0f, 0.0f);
    Trigger(node, 3);
    Advance(node, 1.0f);
    EXPECT_EQ(g_gameSession->timeScale, qzTimeScalar::kMinTimeScale) << scalar;
    Advance(node, 1.0f);
    EXPECT_NEAR(node->timer, 2.0f, 1e-4f) << "the timer still counts real time";
    // Restores the scale for the next round of the loop too; the node must not be used after this.
    node->Destroy();
    EXPECT_EQ(g_gameSession->timeScale, 1.0f) << "a node destroyed while active restores the scale";
  }
}

// A frame simulates one second of game time at most, so a scale past what a
// frame can hold runs no faster; dividing the steps by it, the timer would
// stand still and the game would stay at that scale for good.
TEST_F(TimeScalar, AHugeScaleIsHeldToTheCeilingAndTheEffectEnds) {
  for (float scalar : {1e30f, 1e6f}) {
    SCOPED_TRACE(scalar);
    qzTimeScalar* node = MakeScalar(scalar, 0.1f, 0.2f, 0.1f);
    Trigger(node, 3);
    float highest = 0.0f;
    // The effect lasts 0.4 seconds, or 24 frames of a sixtieth. The limit of 600 frames ends the
    // loop if the timer stands still, and the check on Active then fails.
    int frames = 0;
    // Frames of a sixtieth of a second, scaled as the session scales them.
    for (; node->Active() && frames < 600; ++frames) {
      session->World().FixedStep(nullptr, session->timeScale / 60.0f);
      highest = std::max(highest, session->timeScale);
    }
    EXPECT_FALSE(node->Active()) << node->timer << " after " << frames << " frames";
    // Equality proves two things: the scale never went above the ceiling, and it did get there.
    EXPECT_EQ(highest, qzTimeScalar::kMaxTimeScale);
    EXPECT_EQ(session->timeScale, 1.0f);
    node->Destroy();
  }
}

// Told to go while its deletion must wait, the node restores the scale at
// once, and its late deletion leaves a newer node's scale alone.
TEST_F(TimeScalar, ADestroyedNodeRestoresTheScaleWhenToldToGo) {
  qzTimeScalar* going = MakeScalar(0.5f, 0.0f, 5.0f, 0.0f);
  qzTimeScalar* next = MakeScalar(0.25f, 0.0f, 5.0f, 0.0f);
  Trigger(going, 3);
  Advance(going, 1.0f);
  // With the depth raised, a destroyed node cannot be deleted at once, which opens the gap between
  // being told to go and going that this test needs.
  scene.RaiseBroadcastDepth();
  Send1(going, qzTriggerDestroyMessage);
  EXPECT_EQ(g_gameSession->timeScale, 1.0f);
  Trigger(next, 3);
  Advance(next, 1.0f);
  scene.LowerBroadcastDepth();
  uint8_t unused = 0;
  scene.Broadcast(qzTriggerPreCacheMessage.id, &unused, 1, 0);  // the deletion comes here
  EXPECT_EQ(scene.FindEntity(next->GetId()), next);
  // A deletion that restored the scale a second time would leave 1.0 here and end the newer node's
  // effect on the game while that node is still active.
  EXPECT_EQ(g_gameSession->timeScale, 0.25f);
}

TEST_F(TimeScalar, AResetJumpsToTheFadeOutEvenOnAnIdleNode) {
  qzTimeScalar* node = MakeScalar(0.5f, 1.0f, 2.0f, 1.0f);
  Trigger(node, 3);
  Advance(node, 1.5f);
  // The timer stands at 1.5, inside the hold. The reset moves it to 3.0, the start of the fade
  // out, and sets the scale to 1 at once. The next step still computes the fade from its timer, so
  // half a second later, at 3.5, the scale would be 0.75 again, as the idle case below shows.
  Send1(node, qzTriggerResetMessage);
  EXPECT_EQ(g_gameSession->timeScale, 1.0f);
  EXPECT_EQ(node->timer, 3.0f);
  Advance(node, 1.0f);
  EXPECT_FALSE(node->Active());
  Send1(node, qzTriggerResetMessage);  // idle: the fade out runs once more
  EXPECT_TRUE(node->Active());
  Advance(node, 0.5f);
  EXPECT_NEAR(g_gameSession->timeScale, 0.75f, 1e-5f);
  Send1(node, qzTriggerDisableMessage);
  // Carries the timer from 3.5 past the end at 4.0, so that an active node after the trigger could
  // only mean that the trigger had started it again.
  Advance(node, 1.0f);
  Trigger(node, 3);
  EXPECT_FALSE(node->Active()) << "a disabled node does not start";
}

TEST_F(TimeScalar, RelaysNothing) {
  RelayingHostScene host;
  g_gameSession->hostScene = &host;
  qzTimeScalar* node = MakeScalar(0.5f, 1.0f, 2.0f, 1.0f);
  Trigger(node, 3);
  EXPECT_TRUE(host.Sent().empty());
}

TEST(TextNote, PassesItsTriggerOnAndRelaysIt) {
  OwningScene scene;
  RelayingHostScene host;
  qzGameSession session;
  session.hostScene = &host;
  std::vector<Delivery> log;
  auto* note = new qzTextNote;
  scene.AddEntity(note);
  auto* probe = new Probe(log);
  scene.AddEntity(probe);
  note->targets = {probe->GetId()};
  int32_t activator = 808;
  note->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  // The note hands on the activator it was given, 808, where the link and the killed event put
  // their own ID in its place.
  EXPECT_EQ(log, (std::vector<Delivery>{{probe->GetId(), 808}}));
  ASSERT_EQ(host.Sent().size(), 1u);
  EXPECT_EQ(host.Sent()[0].target, note->GetId());
}

}  // namespace
