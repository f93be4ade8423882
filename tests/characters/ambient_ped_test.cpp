// Walkers and hookers on the sample city: walking the pavement lanes, dead
// ends, deaths and the alert spheres they leave, flight and prayer, the shared
// scream cooldown, wall hits, fire, and the hookers' places.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "effects/fire/fire.h"
#include "effects/messages/entity_messages.h"
#include "engine/maths/random.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "render/models/skinned_mesh.h"
#include "tests/characters/pedestrian_fixture.h"
#include "tests/support/command_output.h"
#include "tests/support/step_constants.h"
#include "world/session/session_shared.h"

namespace {

qzVector3 RightOf(const qzVector3& from, const qzVector3& to) {
  qzVector3 d(to.x - from.x, 0.0f, to.z - from.z);
  d.Normalize();
  return qzVector3(d.z, 0.0f, -d.x);
}

// The horizontal distance of p from the line through a and b.
float Aside(const qzVector3& p, const qzVector3& a, const qzVector3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::fabs((p.x - a.x) * dz - (p.z - a.z) * dx) / std::sqrt(dx * dx + dz * dz);
}

int32_t IndexOf(const qzPathNode* node) { return static_cast<int32_t>(node - g_pathGraph.nodes.data()); }

void Hurt(qzSmartPed& ped, float amount, int32_t kind, const qzVector3& direction = {1, 0, 0}) {
  qzExtDamageMessage hit;
  hit.damage.amount = amount;
  hit.damage.kind = kind;
  hit.impactPosition = ped.GetPosition();
  hit.impactDirection = direction;
  ped.HandleMessage(qzExtDamageMessageMessage.id, &hit, sizeof hit, 0);
}

// The city's building footprints {x1, z1, x2, z2}, read from the text the
// city is built from, apart from the world file.
std::vector<std::array<float, 4>> BuildingFootprints() {
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/content/city/buildings.txt");
  std::vector<std::array<float, 4>> found;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    std::array<float, 4> box{};
    if (words >> kind && kind == "building" && words >> box[0] >> box[1] >> box[2] >> box[3]) found.push_back(box);
  }
  return found;
}

using Tests = PedestrianTest;

TEST_F(Tests, WalkersKeepToTheirLanesOnLinksOfThePavementGraphTheCityFileHolds) {
  // The links as python reads them from the built file, apart from the loader.
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  const std::string listed = CommandOutput("cd '" + std::string(source ? source : ".") +
                                           "/tests/world' && /usr/bin/python3 -c \"import qzw_format as q\n"
                                           "w=q.World.parse(open('" +
                                           std::filesystem::current_path().string() +
                                           "/Maps/World.QZW','rb').read())\n"
                                           "for i,n in enumerate(w.graphs.pedestrians):\n"
                                           "  for j in n.links: print(i, j)\"");
  std::set<std::pair<int32_t, int32_t>> links;
  std::istringstream in(listed);
  for (int32_t a, b; in >> a >> b;) links.insert({a, b});
  ASSERT_FALSE(links.empty());

  const std::vector<std::array<float, 4>> buildings = BuildingFootprints();
  ASSERT_FALSE(buildings.empty());

  std::vector<qzAmbientPed*> walkers;
  for (size_t i = 0; i < g_pathGraph.nodes.size(); i += 9) walkers.push_back(Walker(&g_pathGraph.nodes[i], 7.5f));
  std::set<std::pair<int32_t, int32_t>> walked;
  std::vector<qzVector3> lastEnd(walkers.size());
  std::vector<const qzPathNode*> lastTo(walkers.size(), nullptr);
  int turns = 0;
  // 10 s: each walker turns a corner or two at 20 units a second.
  for (int step = 0; step < 10 * 75; ++step) {
    Step();
    for (size_t i = 0; i < walkers.size(); ++i) {
      qzAmbientPed* w = walkers[i];
      ASSERT_EQ(w->state, qzSmartPed::kWalk) << "nothing scares it";
      ASSERT_NE(w->toNode, nullptr);
      walked.insert({IndexOf(w->fromNode), IndexOf(w->toNode)});
      const qzVector3 a = w->fromNode->position, b = w->toNode->position;
      const qzVector3 feet = w->GetPosition();
      EXPECT_NEAR(feet.y, b.y, 0.01f) << "the feet stay at the lane's height";
      // It takes its next node once within reach of its lane's end, the
      // node beside the line by its lane offset, as its own right axis
      // (which lags its turns) sets it (its smoothed velocity swings it wide
      // round corners, so in between it may stray).
      if (lastTo[i] && lastTo[i] != w->toNode) {
        EXPECT_LT(Horizontal(feet, lastEnd[i]), std::sqrt(4.0f * w->reachFactor) + 1.5f) << "walker " << i;
        ++turns;
      }
      EXPECT_LT(Aside(feet, a, b), 25.0f) << "walker " << i << " at step " << step;
      // Walkers pass through walls (no wall is in their collision bits):
      // one that cut a corner into a building vanished from the street.
      for (const auto& box : buildings)
        EXPECT_FALSE(feet.x > box[0] + 1.0f && feet.x < box[2] - 1.0f && feet.z > box[1] + 1.0f &&
                     feet.z < box[3] - 1.0f)
            << "walker " << i << " at step " << step << " walks inside the building at " << box[0] << " " << box[1]
            << " (" << feet.x << " " << feet.z << ")";
      lastEnd[i] = b + RightOf(a, b) * w->laneOffset;
      lastTo[i] = w->toNode;
    }
  }
  EXPECT_GE(turns, static_cast<int>(walkers.size()) / 2);
  EXPECT_GE(walked.size(), walkers.size() + turns) << "they moved on along the graph";
  for (const auto& segment : walked)
    EXPECT_TRUE(links.count(segment)) << segment.first << " to " << segment.second << " is no link of the file";
}

TEST_F(Tests, AWalkerWithNowhereToGoStandsIdleAtItsNode) {
  // On a node without links it stands at the node: it reads no first link
  // that is not there, and walks nowhere.
  qzPathNode lonely;
  lonely.position = qzVector3(300.0f, kCityGroundY + kFeetAboveGround, -600.0f);
  qzAmbientPed* stranded = Walker(&lonely);
  EXPECT_EQ(stranded->toNode, nullptr);
  // At a dead end (a node without links) it stops there.
  qzPathNode start, end;
  start.position = qzVector3(300.0f, kCityGroundY + kFeetAboveGround, -500.0f);
  end.position = start.position + qzVector3(0.0f, 0.0f, -40.0f);
  start.links.push_back(&end);
  qzAmbientPed* walker = Walker(&start, 0.0f);
  Run(4.0f);
  for (qzAmbientPed* w : {stranded, walker}) EXPECT_EQ(w->state, qzSmartPed::kIdle);
  EXPECT_LT(Horizontal(stranded->GetPosition(), lonely.position), 0.01f);
  EXPECT_EQ(walker->toNode, &end);
  EXPECT_LT(Horizontal(walker->GetPosition(), end.position), 5.0f);
  const qzVector3 there = walker->GetPosition();
  Run(1.0f);
  EXPECT_LT(Horizontal(walker->GetPosition(), there), 0.5f) << "it stays";
}

TEST_F(Tests, AWalkerKilledByABlastLiesAcrossItOthersFallAsTheyFaced) {
  struct Row {
    int32_t kind;
    bool across;
  } rows[] = {{qzDamageCrush, true}, {qzDamageBullet, false}, {qzDamageExplosion, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    qzAmbientPed* w = Walker(&g_pathGraph.nodes[3]);
    const qzVector3 facing = w->ForwardAxis();
    const qzVector3 blow = qzVector3(0.6f, 0.0f, 0.8f);
    Hurt(*w, 1000.0f, row.kind, blow);
    ASSERT_EQ(w->state, qzSmartPed::kDead);
    EXPECT_EQ(w->health, 0.0f);
    EXPECT_EQ(w->skeleton->GetCurrentAnimation(), walkerType->dieBack.get());
    const float expected = row.across ? 0.0f : 1.0f;
    EXPECT_NEAR(Dot(w->ForwardAxis(), row.across ? blow : facing), expected, 1e-4f);
    EXPECT_NEAR(w->ForwardAxis().y, 0.0f, 1e-4f) << "lying flat";
    Scene().DeleteEntity(w);
  }
}

TEST_F(Tests, ADeadWalkersAlertSphereScattersTheOthersEachOnceItsFearPassesZero) {
  // 16 walkers on a short piece of pavement that leads on into the lanes;
  // one of them dies.
  qzPathNode start, end;
  start.position = qzVector3(300.0f, kCityGroundY + kFeetAboveGround, -600.0f);
  end.position = start.position + qzVector3(0.0f, 0.0f, -10.0f);
  start.links.push_back(&end);
  end.links.push_back(&g_pathGraph.nodes[0]);
  std::vector<qzAmbientPed*> walkers;
  for (int i = 0; i < 16; ++i) walkers.push_back(Walker(&start, 5.0f + 0.3f * i));
  Hurt(*walkers[0], 1000.0f, qzDamageBullet);
  const auto spheres = All<qzDetector>();
  ASSERT_EQ(spheres.size(), 1u) << "the body's alert sphere";
  const qzVector3 danger = spheres[0]->sphere.GetPosition();
  EXPECT_FLOAT_EQ(spheres[0]->sphere.GetRadius(), 50.0f);
  EXPECT_FLOAT_EQ(spheres[0]->lifeTime, 10.0f);

  std::vector<int> reactedAt(walkers.size(), -1);
  std::vector<float> distanceAt(walkers.size(), 0.0f);
  std::set<int> moments;
  for (int step = 1; step <= 3 * 75; ++step) {
    std::vector<float> before(walkers.size());
    for (size_t i = 1; i < walkers.size(); ++i) before[i] = walkers[i]->fear;
    Step();
    for (size_t i = 1; i < walkers.size(); ++i) {
      if (reactedAt[i] >= 0 || walkers[i]->state == qzSmartPed::kWalk) continue;
      reactedAt[i] = step;
      distanceAt[i] = Horizontal(walkers[i]->GetPosition(), danger);
      moments.insert(step);
      EXPECT_LE(before[i], 0.0f) << "not before its fear passes 0";
      EXPECT_GT(walkers[i]->fear, 0.0f);
    }
  }
  for (size_t i = 1; i < walkers.size(); ++i) {
    ASSERT_GE(reactedAt[i], 0) << "walker " << i << " never reacted";
    EXPECT_TRUE(walkers[i]->state == qzSmartPed::kRun || walkers[i]->state == qzSmartPed::kPray);
  }
  EXPECT_GT(moments.size(), 3u) << "they scatter at different moments";
  Run(1.0f);
  for (size_t i = 1; i < walkers.size(); ++i) {
    if (walkers[i]->state != qzSmartPed::kRun) continue;
    EXPECT_GT(Horizontal(walkers[i]->GetPosition(), danger), distanceAt[i]) << "walker " << i << " runs away";
  }
}

TEST_F(Tests, AfterTwentySixFlightsAWalkerPraysFacingTheDanger) {
  qzAmbientPed* w = Walker(&g_pathGraph.nodes[5]);
  w->fleeCount = 26;
  w->fear = 0.0f;
  const qzVector3 danger = w->GetPosition() + w->RightAxis() * 30.0f;
  AlertAt(danger);
  Step();
  ASSERT_EQ(w->state, qzSmartPed::kPray);
  EXPECT_EQ(w->dangerPoint, danger);
  EXPECT_EQ(w->skeleton->GetCurrentAnimation(), walkerType->pray.get());
  Run(2.0f);
  qzVector3 towards = danger - w->GetPosition();
  towards.y = 0.0f;
  towards.Normalize();
  EXPECT_GT(Dot(w->ForwardAxis(), towards), 0.99f);
}

TEST_F(Tests, AHookerNeverTurnsBackSheRunsToANewNodeOrCowers) {
  const auto hookers = All<qzHookerPed>();
  ASSERT_EQ(hookers.size(), 2u) << "the city's two markers";
  qzHookerPed& h = *hookers[0];
  std::set<int32_t> outcomes;
  for (int round = 0; round < 40; ++round) {
    GameReset();
    ASSERT_EQ(h.state, qzSmartPed::kShow);
    h.fear = 0.0f;
    const qzPathNode* from = h.fromNode;
    qzDetector* alert = AlertAt(h.GetPosition() + qzVector3(20.0f, 0.0f, 0.0f), 0.5f);
    Step();
    outcomes.insert(h.state);
    if (h.state == qzSmartPed::kRun) {
      EXPECT_NE(h.toNode, from) << "she never turns back";
    } else {
      ASSERT_EQ(h.state, qzSmartPed::kPray);
      EXPECT_EQ(h.dangerPoint, alert->sphere.GetPosition());
      EXPECT_EQ(h.fromNode, from);
    }
    Scene().DeleteEntity(alert);
  }
  EXPECT_TRUE(outcomes.count(qzSmartPed::kRun));
}

TEST_F(Tests, AHookerPosesAtHerMarkerAgainAfterAGameReset) {
  const auto hookers = All<qzHookerPed>();
  ASSERT_EQ(hookers.size(), 2u);
  qzHookerPed& h = *hookers[0];
  const qzVector3 home = h.homePosition;
  // Added to the scene she stands somewhere between her marker's two points.
  EXPECT_LE(Horizontal(h.GetPosition(), home) + Horizontal(h.GetPosition(), h.nodeB.position),
            Horizontal(home, h.nodeB.position) + 0.01f);
  EXPECT_NEAR(h.GetPosition().y, kCityGroundY + kFeetAboveGround, 0.01f);
  EXPECT_EQ(h.state, qzSmartPed::kShow);
  EXPECT_FLOAT_EQ(h.health, 5.0f);
  // Hurt and scared, she runs off.
  h.fear = 0.0f;
  Hurt(h, 1.0f, qzDamageBullet);
  AlertAt(h.GetPosition());
  Run(2.0f);
  ASSERT_NE(h.state, qzSmartPed::kShow);
  GameReset();
  Step();
  EXPECT_EQ(All<qzHookerPed>().size(), 2u) << "a reset does not remove her";
  EXPECT_LT(Horizontal(h.GetPosition(), home), 0.01f);
  EXPECT_EQ(h.state, qzSmartPed::kShow);
  EXPECT_FLOAT_EQ(h.health, 5.0f);
  EXPECT_FALSE(h.physicsMode);
  const qzAnimation* pose = h.skeleton->GetCurrentAnimation();
  EXPECT_TRUE(pose == h.type->show1.get() || pose == h.type->show2.get());
  // She faces her marker's second point again.
  qzVector3 towards = h.nodeB.position - home;
  towards.Normalize();
  EXPECT_GT(Dot(h.ForwardAxis(), towards), 0.999f);
}

TEST_F(Tests, PedestriansScreamingInOneFrameSoundOnceTheNextNoSoonerThanATenth) {
  std::vector<qzAmbientPed*> walkers;
  for (int i = 0; i < 4; ++i) walkers.push_back(Walker(&g_pathGraph.nodes[static_cast<size_t>(10 + i)]));
  Run(1.0f);  // the cooldown has run out
  const int before = Audio().Count("Scream1.WAV");
  for (qzAmbientPed* w : walkers) w->SetState(qzSmartPed::kRun);
  EXPECT_EQ(Audio().Count("Scream1.WAV"), before + 1);
  const float cooldown = qzSmartPed::ScreamCooldown();
  EXPECT_GE(cooldown, 0.1f);
  EXPECT_LE(cooldown, 0.5f);
  // One count down a frame, however many pedestrians update in it.
  Step();
  EXPECT_NEAR(qzSmartPed::ScreamCooldown(), cooldown - kStep, 1e-5f);
}

TEST_F(Tests, OnlyAWallTurnsAWalkerToANewNodeAFloorOrCeilingChangesNothing) {
  struct Row {
    qzVector3 normal;
    bool turns;
  } rows[] = {{{1, 0, 0}, true},
              {{0.7f, 0.09f, 0.7f}, true},
              {{0, 1, 0}, false},
              {{0, -1, 0}, false},
              {{0.6f, 0.2f, 0.77f}, false}};
  qzAmbientPed* w = Walker(&g_pathGraph.nodes[20]);
  for (const Row& row : rows) {
    const qzPathNode* before = w->toNode;
    bool changed = false;
    // A new node is drawn at random: some draws find none.
    for (int draw = 0; draw < 10 && !changed; ++draw) {
      w->OnWallHit(qzContactCorrection{row.normal, 0.0f, 1.0f});
      changed = w->toNode != before;
      if (changed) {
        const float d = Horizontal(w->toNode->position, w->GetPosition());
        EXPECT_GT(d, 100.0f);
        EXPECT_LT(d, 1000.0f);
      }
    }
    EXPECT_EQ(changed, row.turns) << row.normal.x << " " << row.normal.y;
    w->toNode = const_cast<qzPathNode*>(before);
  }
}

// A hit of no number or an endless one is dropped whole, its fire and blood
// with it: health taken down by NaN never reads as dead again, and -inf makes
// it endless. The next real hit still kills.
TEST_F(Tests, AHitOfNoNumberOrEndlessIsDroppedAndTheNextRealHitKills) {
  qzAmbientPed* w = Walker(&g_pathGraph.nodes[2]);
  const float health = w->health;
  const size_t blood = qzShared.bloodMaker->Live().size();
  for (float amount : {kNaN, kInfinity, -kInfinity}) {
    for (int32_t kind : {qzDamageFire, qzDamageBullet}) {
      Hurt(*w, amount, kind);
      qzDamageMessage plain;
      plain.amount = amount;
      plain.kind = kind;
      w->HandleMessage(qzDamageMessageMessage.id, &plain, sizeof plain, 0);
      EXPECT_EQ(w->health, health) << amount << " kind " << kind;
    }
  }
  EXPECT_EQ(w->CurrentFire(), nullptr) << "no fire lit";
  EXPECT_EQ(qzShared.bloodMaker->Live().size(), blood) << "no blood";
  Hurt(*w, 1000.0f, qzDamageBullet);
  EXPECT_EQ(w->state, qzSmartPed::kDead);
}

TEST_F(Tests, BurningAgainPutsOutOnlyAFireStillOnThisWalker) {
  qzAmbientPed* first = Walker(&g_pathGraph.nodes[2]);
  qzAmbientPed* second = Walker(&g_pathGraph.nodes[30]);
  first->maxHealth = first->health = second->maxHealth = second->health = 1000.0f;
  Hurt(*first, 1.0f, qzDamageFire);
  qzFire* fire = first->CurrentFire();
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->burning, first->GetId());
  // Its 5 s over, the fire goes back to the pool and burns the second next.
  Run(5.5f);
  EXPECT_EQ(first->CurrentFire(), nullptr);
  Hurt(*second, 1.0f, qzDamageFire);
  ASSERT_EQ(second->CurrentFire(), fire) << "the pool hands the same fire on";
  // Burnt again, the first must not put out the fire that burns the second.
  Hurt(*first, 1.0f, qzDamageFire);
  EXPECT_EQ(second->CurrentFire(), fire);
  EXPECT_EQ(fire->burning, second->GetId());
  EXPECT_NE(first->CurrentFire(), nullptr);
  EXPECT_NE(first->CurrentFire(), fire);
}

// The recorded calls of one draw of the pedestrian in a pass: how many
// draws, and whether they lay inside an occlusion query.
struct Drawn {
  int draws = 0;
  bool inQuery = false;
};

TEST_F(Tests, AFarOccludedWalkerDrawsOnlyItsBoxInAQueryUntilSeenAgain) {
  ASSERT_NE(qzShared.unitBox, nullptr);
  // Standing 400 units down the start view's street, well beyond 250.
  qzPathNode lonely;
  lonely.position = qzVector3(0.0f, kCityGroundY + kFeetAboveGround, -400.0f);
  qzAmbientPed* w = Walker(&lonely);
  auto draw = [&](int32_t pass) {
    const size_t before = Calls().size();
    qzRender render(&camera, pass);
    w->HandleMessage(qzRenderMessage.id, &render, sizeof render, 0);
    Drawn d;
    bool open = false;
    for (size_t i = before; i < Calls().size(); ++i) {
      const std::string& call = Calls()[i];
      if (call.find("Query") == 0) open = call.find("begin") != std::string::npos;
      if (call.find("Draw") == 0) {
        ++d.draws;
        d.inQuery = open;
      }
    }
    return d;
  };
  const Drawn seen = draw(2);
  EXPECT_GT(seen.draws, 0) << "seen, its body draws, asking as it goes";
  w->SetOccluded(true);
  w->occlusionQuery().pending = 0;  // the last answer is in
  const Drawn hidden = draw(2);
  EXPECT_EQ(hidden.draws, 1) << "only the box";
  EXPECT_TRUE(hidden.inQuery);
  EXPECT_EQ(draw(1).draws, 0) << "other passes draw nothing while it is hidden";
  EXPECT_EQ(draw(2).draws, 0) << "nothing while the question is out";
  w->SetOccluded(false);  // the query saw it
  w->occlusionQuery().pending = 0;
  EXPECT_EQ(draw(2).draws, seen.draws) << "its body again";
}

// The bodies skinned as their skeletons draw them (bone matrix x model
// matrix): a walker on its lane and a hooker at her marker stand on the
// pavement, their lowest points within 1 of the ground.
TEST_F(Tests, PosedSolesLieOnThePavement) {
  qzAmbientPed* walker = Walker(&g_pathGraph.nodes[4]);
  std::vector<qzSmartPed*> peds = {walker};
  for (qzHookerPed* h : All<qzHookerPed>()) peds.push_back(h);
  ASSERT_EQ(peds.size(), 3u);
  Run(0.5f);
  for (qzSmartPed* p : peds) {
    SCOPED_TRACE(qzWideToUtf8(p->type->name));
    p->skeleton->Advance(0.5f);
    qzWideString file = u"Pedestrians\\" + p->type->name + u"\\Body.QZM";
    qzSkinnedMesh body(file);
    ASSERT_NE(body.Data(), nullptr);
    const qzMatrix m = p->ModelMatrix();
    float lowest = 1e9f;
    for (const qzSkinnedBufferSet& set : body.Data()->bufferSets)
      for (const qzSkinnedStream& stream : set.streams)
        for (const qzSkinnedVertex& v : stream.vertices)
          lowest = std::min(lowest, v.position.Transform(p->skeleton->BoneMatrix(v.bone) * m).y);
    EXPECT_NEAR(lowest, kCityGroundY, 1.0f);
  }
}

}  // namespace
