// Graphs that deliver to themselves: each chain stops at the nesting limit
// with one warning naming the node, and the next chain runs again.
#include <cmath>

#include "script/flow_actions.h"
#include "script/logic_triggers.h"
#include "script/trigger_target.h"
#include "tests/script/script_fixture.h"

namespace {

using ScriptNesting = ScriptTest;

// Each of the first node's two deliveries starts a chain; each chain goes
// down one way only, however many ways each node offers below it.
TEST_F(ScriptNesting, AJunctionAmongItsOwnTargetsStopsAtTheLimit) {
  auto* dummy = new qzDummyTrigger;
  scene.AddEntity(dummy);
  dummy->targets = {dummy->GetId(), dummy->GetId()};
  for (int run = 0; run < 2; ++run) {
    LogCapture log;
    g_traced.clear();
    Trigger(dummy, 1);
    EXPECT_EQ(log.Count("qzTrigger: qzDummyTrigger " + std::to_string(dummy->GetId()) +
                        " nests deliveries deeper than 1024; the chain stops"),
              2);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(g_traced.size(), 2u * kMaxScriptNesting);
    EXPECT_EQ(qzScriptNesting::Depth(), 0);
  }
  LogCapture log;
  Send1(dummy, qzTriggerResetMessage);  // the reset goes round as well
  EXPECT_EQ(log.Count("nests deliveries deeper than 1024"), 2);
}

TEST_F(ScriptNesting, APlaceThatIsItsOwnParentAnswersItsOwnPlace) {
  auto* place = new qzTriggerTarget;
  scene.AddEntity(place);
  place->position = qzVector3(1, 2, 3);
  place->parent = place->GetId();
  LogCapture log;
  qzOrientation answer;
  EXPECT_EQ(SendOrientation(&scene, place->GetId(), &answer, 0), 1);
  EXPECT_TRUE(std::isfinite(answer.position.x + answer.position.y + answer.position.z));
  qzTargetMessage target;
  EXPECT_EQ(SendTargetMessage(&scene, place->GetId(), &target, 0), 1);
  EXPECT_EQ(log.Count("qzTrigger: qzTriggerTarget " + std::to_string(place->GetId()) + " nests deliveries"), 2);
}

TEST_F(ScriptNesting, ARandomPickAmongItsOwnTargetsStops) {
  auto* random = new qzRandomTrigger;
  scene.AddEntity(random);
  random->targets = {random->GetId()};
  LogCapture log;
  Trigger(random, 1);
  EXPECT_EQ(AskEntities(&scene, random->GetId()), std::vector<int32_t>{});
  EXPECT_EQ(log.Count("qzTrigger: qzRandomTrigger " + std::to_string(random->GetId()) + " nests deliveries"), 2);
}

using LinkNesting = ScriptFolderTest;

TEST_F(LinkNesting, AScriptLinkingToItselfStops) {
  WriteFile("Scripts/Self.qzScript", Mission("roots s\nnode s qzStartTrigger\n targets l\n"
                                             "node l qzScriptLink\n scriptName \"Self\""));
  LogCapture log;
  LoadAndStartScript(u"Scripts\\Self.qzScript");
  EXPECT_EQ(log.Count("nests deliveries deeper than 1024; the chain stops"), 1);
  EXPECT_EQ(log.lines.size(), 1u);
  // Each load is a start and a link, two deliveries deep.
  EXPECT_LE(Nodes().size(), static_cast<size_t>(kMaxScriptNesting) + 2);
  EXPECT_EQ(qzScriptNesting::Depth(), 0);
}

// The fuzz target's bound: once spent, every further delivery is refused.
TEST_F(ScriptNesting, ASpentDeliveryBudgetRefusesTheRest) {
  auto* dummy = new qzDummyTrigger;
  scene.AddEntity(dummy);
  Probe* probe = AddProbe();
  dummy->targets = {probe->GetId(), probe->GetId(), probe->GetId()};
  qzSetScriptDeliveryBudget(2);
  Trigger(dummy, 1);
  EXPECT_EQ(deliveries.size(), 2u);
  qzSetScriptDeliveryBudget(-1);
  Trigger(dummy, 1);
  EXPECT_EQ(deliveries.size(), 5u);
}

}  // namespace
