// Traffic-light groups run at the session's 75 steps per second: green for
// 5 s, amber for about 1 s, then the next phase; the road node's stop flag
// follows the state; lamps and pools fade on the frame time, not the step.
#include "world/environment/traffic_light.h"

#include <algorithm>

#include "tests/world/world_fixture.h"

namespace {

class TrafficLightTest : public WorldTest {
 protected:
  // Group "001" with one pole in each of phases 0 and 1, group "002" with
  // one pole in its only phase, each guarding a node of its own.
  void SetUp() override {
    WorldTest::SetUp();
    engine.SetSmoothingCount(1);
    qzWorldFile w = GroundWorld();
    w.roadGraph1 = {{100, {0, 0, 0}, 1, {}, 0}, {101, {10, 0, 0}, 1, {}, 0}, {102, {20, 0, 0}, 1, {}, 0}};
    w.roadGraph2 = w.roadGraph1;
    w.dynamics = {DynamicRecord(u"TRAFFICLITE001_STATE00_BOX100", {0, 20, 0}, 1, 2),
                  DynamicRecord(u"TRAFFICLITE001_STATE01_BOX101", {100, 20, 0}, 1, 2),
                  DynamicRecord(u"TRAFFICLITE002_STATE00_BOX102", {200, 20, 0}, 1, 2)};
    WriteWorld(w);
    LoadAll();
    ASSERT_EQ(qzTLGroupList.size(), 2u);
    pair = qzTLGroupList[0].get();
    single = qzTLGroupList[1].get();
    a = pair->phases.at(0).at(0);
    b = pair->phases.at(1).at(0);
    alone = single->phases.at(0).at(0);
    Reset();
  }
  void Reset() {
    qzGameReset reset;
    for (auto& group : qzTLGroupList) group->HandleMessage(qzGameResetMessage.id, &reset, sizeof reset, 0);
  }
  // One fixed step for the group.
  void Step(qzTLGroup* group, float dt = kStep) {
    qzUpdate update{dt};
    group->HandleMessage(qzUpdateMessage.id, &update, sizeof update, 0);
  }
  // Steps until the light's state changes; the number of steps taken.
  int StepsUntilChange(qzTLGroup* group, qzTLLight* light, int limit = 2000) {
    const uint32_t before = light->state;
    for (int n = 1; n <= limit; ++n) {
      Step(group);
      if (light->state != before) return n;
    }
    return -1;
  }
  // Sets the engine's smoothed frame time for the lamps.
  void FrameTime(double seconds) { Frame(seconds); }

  qzTLGroup* pair = nullptr;
  qzTLGroup* single = nullptr;
  qzTLLight* a = nullptr;
  qzTLLight* b = nullptr;
  qzTLLight* alone = nullptr;
};

TEST_F(TrafficLightTest, PhasesTurnAmberAfterFiveSecondsAndHandOverAboutASecondLater) {
  EXPECT_EQ(a->state, qzTLRed);
  EXPECT_EQ(b->state, qzTLRed);
  // 375 steps of 1/75 s add up to 5 s within a float's rounding.
  const int amberAfter = StepsUntilChange(pair, a);
  EXPECT_GE(amberAfter, 375);
  EXPECT_LE(amberAfter, 376);
  EXPECT_EQ(a->state, qzTLAmber);
  EXPECT_EQ(a->node->stop, 1) << "amber stops traffic";
  EXPECT_EQ(b->state, qzTLRed);
  // The timer jumped by 95: red once it passes 101, about 1 s later.
  const int redAfter = StepsUntilChange(pair, a);
  EXPECT_GE(redAfter, 74);
  EXPECT_LE(redAfter, 77);
  EXPECT_EQ(a->state, qzTLRed);
  EXPECT_EQ(b->state, qzTLGreen);
  EXPECT_EQ(a->node->stop, 1);
  EXPECT_EQ(b->node->stop, 0);
  EXPECT_EQ(pair->currentPhase, 1);
  EXPECT_EQ(pair->timer, 0.0f);
  // Phase 1 runs its own 5 s of green, then phase 0 is green again.
  EXPECT_EQ(StepsUntilChange(pair, b), amberAfter);
  StepsUntilChange(pair, b);
  EXPECT_EQ(a->state, qzTLGreen);
  EXPECT_EQ(pair->currentPhase, 0);
}

TEST_F(TrafficLightTest, ATimerReachingExactlyFiveTurnsAmberAndTlDataTurnsAmberAtTheNextUpdate) {
  pair->timer = 4.5f;
  Step(pair, 0.5f);
  EXPECT_EQ(a->state, qzTLAmber);
  EXPECT_EQ(pair->timer, 100.0f);

  Reset();
  EXPECT_EQ(a->state, qzTLRed);
  EXPECT_EQ(pair->timer, 0.0f);
  uint8_t payload = 0;
  pair->HandleMessage(qzTLDataMessage.id, &payload, 1, 0);
  EXPECT_EQ(pair->timer, 5.0f);
  EXPECT_EQ(a->state, qzTLRed) << "nothing changes before the update";
  Step(pair);
  EXPECT_EQ(a->state, qzTLAmber);
}

TEST_F(TrafficLightTest, AOnePhaseGroupAlternatesGreenAndAmberAndNeverShowsRed) {
  std::vector<uint32_t> seen;
  for (int n = 0; n < 75 * 20; ++n) {
    Step(single);
    if (seen.empty() || seen.back() != alone->state) seen.push_back(alone->state);
    if (n > 75 * 7) {
      EXPECT_NE(alone->state, qzTLRed) << n;
    }
  }
  // Red from the reset, then amber, then green and amber in turn.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen[0], qzTLRed);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], i % 2 ? qzTLAmber : qzTLGreen) << i;
}

TEST_F(TrafficLightTest, SwitchedOffLightsKeepTheirStopFlagUntilGreenAndAResetSwitchesThemOn) {
  a->SwitchOff();
  a->node->stop = 0;  // as a knocked pole may leave its node
  pair->timer = 5.0f;
  Step(pair, 0.0f);
  EXPECT_EQ(a->state, qzTLAmber | qzTLSwitchedOff);
  EXPECT_EQ(a->node->stop, 0) << "a switched-off amber light leaves the flag";
  a->node->stop = 1;
  b->SwitchOff();
  pair->timer = 101.5f;
  Step(pair, 0.0f);
  EXPECT_EQ(b->state, qzTLGreen | qzTLSwitchedOff);
  EXPECT_EQ(b->node->stop, 0) << "green clears the flag even when switched off";
  EXPECT_EQ(a->state, qzTLRed | qzTLSwitchedOff);
  EXPECT_EQ(a->node->stop, 1);

  b->node->stop = 0;
  Reset();
  for (qzTLLight* light : {a, b}) {
    EXPECT_EQ(light->state, qzTLRed) << "switched on again";
    EXPECT_EQ(light->node->stop, 1);
  }
}

TEST_F(TrafficLightTest, LampsFadeOnTheFrameTimeAndAmberLightsBothPools) {
  // Lamps follow the smoothed frame time, not the step: at 0.1 s a lit lamp
  // gains 0.4 per update, a dark one loses 0.1.
  FrameTime(0.1);
  ASSERT_FLOAT_EQ(g_engine->FrameTime(), 0.1f);
  const float green0 = alone->Brightness(2);
  const float amber0 = alone->Brightness(1);
  alone->SetState(qzTLGreen);
  alone->UpdateLamps();
  EXPECT_FLOAT_EQ(alone->Brightness(0), 0.9f);
  EXPECT_FLOAT_EQ(alone->Brightness(1), amber0 - 0.1f);
  EXPECT_FLOAT_EQ(alone->Brightness(2), green0 + 0.4f);
  for (int i = 0; i < 10; ++i) alone->UpdateLamps();
  EXPECT_EQ(alone->Brightness(0), 0.0f);
  EXPECT_EQ(alone->Brightness(1), 0.0f);
  EXPECT_EQ(alone->Brightness(2), 1.0f);
  EXPECT_EQ(alone->redDecal.colour.a, 0.0f);
  EXPECT_EQ(alone->greenDecal.colour.a, 1.0f);

  alone->SetState(qzTLAmber);
  for (int i = 0; i < 10; ++i) alone->UpdateLamps();
  EXPECT_EQ(alone->Brightness(1), 1.0f);
  EXPECT_EQ(alone->Brightness(2), 0.0f);
  EXPECT_EQ(alone->redDecal.colour.a, 1.0f) << "amber alone lights both pools";
  EXPECT_EQ(alone->greenDecal.colour.a, 1.0f);

  // The group's update runs every light's lamps.
  Step(single);
  EXPECT_EQ(alone->Brightness(1), 1.0f);
}

TEST_F(TrafficLightTest, DrawMarksTheLampsAndQueuesOnlyLitPoolsUnlessSwitchedOff) {
  FrameTime(0.1);
  alone->SetState(qzTLGreen);
  for (int i = 0; i < 10; ++i) alone->UpdateLamps();  // red pool dark, green lit
  ASSERT_NE(Decals(), nullptr);
  Decals()->ClearFrame();
  for (qzParticle* lamp : alone->lamps)
    if (lamp) lamp->flags &= ~0x02;

  alone->SwitchOff();
  alone->Draw();
  EXPECT_TRUE(qzDecalFrame.empty());
  for (qzParticle* lamp : alone->lamps) {
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->flags & 0x02, 0);
  }

  alone->SwitchOn();
  alone->Draw();
  ASSERT_EQ(qzDecalFrame.size(), 1u);
  EXPECT_EQ(qzTLGreenMaterial->indices, std::vector<int32_t>{0});
  for (qzParticle* lamp : alone->lamps) {
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->flags & 0x02, 0x02);
  }
}

}  // namespace
