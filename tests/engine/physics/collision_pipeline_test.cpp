// The collision dialogue: which pairs are tested, the order and payloads of
// the messages, the owners' vetoes and edits, and the contact joints left
// for the step.
#include <ode/ode.h>

#include <algorithm>
#include <memory>
#include <set>

#include "engine/physics/contact_surface.h"
#include "tests/engine/physics/physics_fixture.h"

namespace {

// A dynamic box (owner "a") resting 5 cm deep on a static box (owner "b").
class ContactTest : public PhysicsWorldTest {
 protected:
  // Sizes are half extents: box a reaches down to 0.45 - 0.5 = -0.05 and box b's top lies at -1 +
  // 1 = 0, which gives the 0.05 overlap. With gravity off, only contacts move body a. Box b never
  // gets a body here, so it is static.
  ContactTest() : ownerA("a", &journal), ownerB("b", &journal) {
    world.SetGravity(qzVector3::Zero);
    MakeBoxBody(bodyA, boxA, qzVector3(0.0f, 0.45f, 0.0f));
    boxA.owner = &ownerA;
    boxB.owner = &ownerB;
    boxB.SetPosition(qzVector3(0.0f, -1.0f, 0.0f));
    boxA.AddToWorld(&world);
    boxB.AddToWorld(&world);
  }

  // The joints reported to owner b in the last step, by their bodies.
  std::vector<std::pair<qzPhysicsBody*, qzPhysicsBody*>> ReportedJointBodies() const {
    // Forces are reported while the world steps and pile up in the owner, so a test with several
    // cases must clear ownerB.forces before each one.
    std::vector<std::pair<qzPhysicsBody*, qzPhysicsBody*>> bodies;
    for (const qzPhysicsForceInfo& f : ownerB.forces) bodies.emplace_back(f.joint->GetBody1(), f.joint->GetBody2());
    return bodies;
  }

  // The journal is declared before the owners because they keep its address; it is thus built
  // first and destroyed after them.
  Journal journal;
  TestOwner ownerA;
  TestOwner ownerB;
  qzPhysicsBody bodyA{&world};
  qzPhysicsBox boxA{qzVector3(0.5f, 0.5f, 0.5f)};
  qzPhysicsBox boxB{qzVector3(2.0f, 1.0f, 2.0f)};
};

TEST_F(ContactTest, MessagesOfOneContactArriveInOrderWithTheirPayloads) {
  // Each owner gets the record from its own side, with own and other swapped. accept is already 1
  // on arrival, so a handler that changes nothing lets the pair through.
  ownerA.onCull = [&](qzCollisionInfo& info) {
    EXPECT_EQ(info.ownGeom, &boxA);
    EXPECT_EQ(info.otherGeom, &boxB);
    EXPECT_EQ(info.accept, 1);
  };
  ownerB.onCollision = [&](qzCollisionInfo& info) {
    EXPECT_EQ(info.ownGeom, &boxB);
    EXPECT_EQ(info.otherGeom, &boxA);
  };
  std::vector<qzVector3> positionsA, positionsB;
  // Returning 1 marks the record as handled. Box b has no body, so otherBody is null although
  // otherOwner is set.
  ownerA.onContact = [&](qzContactInfo& c) {
    EXPECT_EQ(c.ownBody, &bodyA);
    EXPECT_EQ(c.otherBody, nullptr);
    EXPECT_EQ(c.ownOwner, &ownerA);
    EXPECT_EQ(c.otherOwner, &ownerB);
    EXPECT_NEAR(c.normal.y, 1.0f, 1e-5f);  // seen from a, b pushes up
    EXPECT_NEAR(c.depth, 0.05f, 1e-4f);
    EXPECT_EQ(c.friction, 100.0f);
    EXPECT_EQ(c.accept, 1);
    EXPECT_EQ(c.proceed, 1);
    positionsA.push_back(c.position);
    return 1;
  };
  ownerB.onContact = [&](qzContactInfo& c) {
    EXPECT_EQ(c.ownBody, nullptr);
    EXPECT_EQ(c.otherBody, &bodyA);
    // The normal is turned round for b, while the position stays the same for both owners.
    EXPECT_NEAR(c.normal.y, -1.0f, 1e-5f);
    positionsB.push_back(c.position);
    return 1;
  };
  world.Collide();
  const size_t points = positionsA.size();
  ASSERT_EQ(points, 4u);  // the face of a resting box
  EXPECT_EQ(positionsB, positionsA);
  EXPECT_EQ(world.GetContactCount(), 4);
  // Collide does not promise which geom comes first, so the order is read from the first journal
  // line, which begins with the owner's name.
  const std::string first = journal.lines.at(0).substr(0, 1);
  const std::string second = first == "a" ? "b" : "a";
  // Both culls come before both collision messages, and then the owners alternate point by point.
  // Four points make 2 + 2 + 8 = 12 lines.
  std::vector<std::string> expected = {first + " cull", second + " cull", first + " collision", second + " collision"};
  for (size_t i = 0; i < points; ++i) {
    expected.push_back(first + " contact");
    expected.push_back(second + " contact");
  }
  EXPECT_EQ(journal.lines, expected);

  // Only the force messages of the step are to be counted: 2 owners x 4 joints = 8 lines.
  journal.lines.clear();
  world.Step(kStep);
  EXPECT_EQ(world.GetLastStepLength(), kStep);
  // Both owners handle qzPhysicsForce: each hears of every joint.
  EXPECT_EQ(journal.lines.size(), 2 * points);
  ASSERT_EQ(ownerA.forces.size(), points);
  float pushUp = 0.0f;
  for (const qzPhysicsForceInfo& f : ownerA.forces) {
    EXPECT_EQ(f.joint->GetBody1(), &bodyA);
    EXPECT_EQ(f.joint->GetBody2(), nullptr);
    EXPECT_EQ(f.joint->GetGeom1(), &boxA);
    EXPECT_EQ(f.joint->GetGeom2(), &boxB);
    EXPECT_EQ(f.stepLength, kStep);
    // force1 acts on the joint's first body, here body a, so a positive sum means the contacts
    // lift it out of box b.
    pushUp += f.force1.y;
  }
  EXPECT_GT(pushUp, 0.0f);
  // The joints last for one step only; Step removes them after reporting their forces.
  EXPECT_EQ(world.GetContactCount(), 0);
}

TEST_F(ContactTest, OwnersWithoutForceHandlersAreNotToldOfForces) {
  // The third argument makes an owner that does not handle force messages. Owner a must still hear
  // of all four joints.
  TestOwner quiet("q", &journal, false);
  boxB.owner = &quiet;
  world.Collide();
  world.Step(kStep);
  EXPECT_EQ(ownerA.forces.size(), 4u);
  EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "q force"), 0);
}

TEST_F(ContactTest, VetoesStopThePairAtTheStepWhereTheyAreGiven) {
  struct Case {
    const char* name;
    // The flags go by the order in which the owners are asked, not by their names. collideFirst
    // makes either owner refuse, and as the first refusal ends the pair, the second owner is never
    // asked.
    bool cullA, cullB, collideFirst;
    std::vector<std::string> suffixes;  // the journal without owner names
  };
  const Case cases[] = {
      {"own geom culled", true, false, false, {"cull"}},
      {"other geom culled", false, true, false, {"cull", "cull"}},
      {"first collision vetoed", false, false, true, {"cull", "cull", "collision"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.lines.clear();
    ownerA.onCull = ownerB.onCull = nullptr;
    ownerA.onCollision = ownerB.onCollision = nullptr;
    // Whoever the pipeline asks first plays "a" of the case.
    bool firstCull = true;
    // Each owner stores its own copy of this lambda, but both copies refer to the same firstCull,
    // so whoever is called first clears it for the other.
    auto cull = [&](qzCollisionInfo& info) {
      if ((firstCull && c.cullA) || (!firstCull && c.cullB)) info.accept = 0;
      firstCull = false;
    };
    ownerA.onCull = ownerB.onCull = cull;
    auto veto = [&](qzCollisionInfo& info) { info.accept = c.collideFirst ? 0 : 1; };
    ownerA.onCollision = ownerB.onCollision = veto;
    world.Collide();
    std::vector<std::string> suffixes;
    // Lines read like "a cull", so dropping two characters leaves the message without its owner.
    for (const std::string& line : journal.lines) suffixes.push_back(line.substr(2));
    EXPECT_EQ(suffixes, c.suffixes);
    EXPECT_EQ(world.GetContactCount(), 0);
    // TestPair skips the cull but hears the owners' collision answers.
    EXPECT_EQ(world.TestPair(&boxA, &boxB), !c.collideFirst);
    // In the cull cases TestPair has just made joints. Stepping removes them, and moving body a
    // back restores the overlap for the next case.
    world.Step(kStep);
    bodyA.SetPosition(qzVector3(0.0f, 0.45f, 0.0f));
  }
}

TEST_F(ContactTest, CategoryBitsDecideWhichPairsAreTestedAtAll) {
  struct Case {
    uint32_t categoryA, collideA, categoryB, collideB;
    bool tested;
  };
  // A pair is tested when either geom's collide bits meet the other's category bits. In the second
  // case 0x1 & 0x1 is enough although 0x2 & 0x4 is 0. In the last, a's full mask finds nothing,
  // since b has no category and collides with none.
  const Case cases[] = {
      {0x1, 0x2, 0x4, 0x4, false},
      {0x1, 0x2, 0x4, 0x1, true},  // b collides with a's category
      {0x1, 0x4, 0x4, 0x0, true},  // a collides with b's category
      {0x1, 0xFFFFFFFF, 0x0, 0x0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.categoryA << "/" << c.collideA << " " << c.categoryB << "/"
                                    << c.collideB);
    journal.lines.clear();
    boxA.SetCategoryBits(c.categoryA);
    boxA.SetCollideBits(c.collideA);
    boxB.SetCategoryBits(c.categoryB);
    boxB.SetCollideBits(c.collideB);
    world.Collide();
    // An empty journal means that not even a cull message was sent, so the pair was dropped before
    // its owners came into play.
    EXPECT_EQ(!journal.lines.empty(), c.tested);
    world.Step(kStep);
  }
}

TEST_F(ContactTest, ContactAnswersShapeTheJointsAndTheirBodies) {
  qzPhysicsBody bodyB(&world);
  using Bodies = std::pair<qzPhysicsBody*, qzPhysicsBody*>;
  struct Case {
    const char* name;
    bool bHasBody;
    std::function<int32_t(qzContactInfo&)> answerA, answerB;
    uint32_t flagsB;
    std::vector<Bodies> joints;  // one per reported joint, all alike
  };
  // Keeping a body still leaves it out of the joint, so the contact force acts on the other body
  // alone.
  auto keepOwn = [](qzContactInfo& c) {
    c.keepOwnBodyStill = 1;
    return 1;
  };
  auto keepOther = [](qzContactInfo& c) {
    c.keepOtherBodyStill = 1;
    return 1;
  };
  auto clearOwnBody = [](qzContactInfo& c) {
    c.ownBody = nullptr;
    return 1;
  };
  auto plain = [](qzContactInfo&) { return 1; };
  // When one body is left out, the remaining one is reported as the first body of the joint,
  // whichever box it belongs to.
  const Bodies both{&bodyA, &bodyB}, onlyA{&bodyA, nullptr}, onlyB{&bodyB, nullptr};
  // With a's body left out only b is attached. If both owners keep their own body still, the two
  // requests cancel and both stay attached. With a static b there is nothing left to attach once
  // a's body drops out, so no joint is made.
  const Case cases[] = {
      {"two bodies", true, plain, plain, 0, {both, both, both, both}},
      {"a keeps its own body still", true, keepOwn, plain, 0, {onlyB, onlyB, onlyB, onlyB}},
      {"both keep their own still: both stay", true, keepOwn, keepOwn, 0, {both, both, both, both}},
      {"a keeps the other body still", true, keepOther, plain, 0, {onlyA, onlyA, onlyA, onlyA}},
      {"b passive: it pushes nothing", true, plain, plain, qzGeomPassive, {onlyB, onlyB, onlyB, onlyB}},
      {"a clears its own body", true, clearOwnBody, plain, 0, {onlyB, onlyB, onlyB, onlyB}},
      {"static b, a keeps its own still: no joint", false, keepOwn, plain, 0, {}},
      // An unhandled answer leaves the point, but its keep-still field counts.
      {"a writes a rejection but returns 0",
       false,
       [](qzContactInfo& c) {
         // Returning 0 makes the rejection void. Since box b has no body in this case, the
         // keep-still field alone is enough to leave the joint without any body.
         c.accept = 0;
         c.keepOwnBodyStill = 1;
         return 0;
       },
       plain,
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ownerB.forces.clear();
    // Passing null takes box b off its body and makes it static for this case.
    bodyB.SetGeom(c.bHasBody ? &boxB : nullptr);
    bodyB.SetPosition(qzVector3(0.0f, -1.0f, 0.0f));
    // Only the passive bit is replaced, so a passive case does not carry over into the next and
    // other flags survive.
    boxB.flags = (boxB.flags & ~qzGeomPassive) | c.flagsB;
    bodyB.Enable();
    ownerA.onContact = c.answerA;
    ownerB.onContact = c.answerB;
    // TestPair runs the same pair pipeline with a known order: a, then b.
    world.TestPair(&boxA, &boxB);
    // The joints become visible through the force messages, which are sent during the step, so
    // they can be compared only after it.
    world.Step(kStep);
    EXPECT_EQ(ReportedJointBodies(), c.joints);
    // The step has pushed and perhaps turned the bodies. Pose and velocities are put back so that
    // the next case meets the same four points.
    bodyA.SetPosition(qzVector3(0.0f, 0.45f, 0.0f));
    bodyA.SetLinearVel(qzVector3::Zero);
    bodyA.SetAngularVel(qzVector3::Zero);
    bodyA.SetQuaternion(qzQuaternion::Identity);
    bodyB.SetLinearVel(qzVector3::Zero);
    bodyB.SetAngularVel(qzVector3::Zero);
  }
}

TEST_F(ContactTest, RejectedPointsMakeNoJointAndMayEndThePair) {
  struct Case {
    const char* name;
    int rejectFrom;  // first point index rejected by a
    bool proceed;
    int contactsSeenByA, joints;
  };
  // accept = 0 drops a single point, while proceed = 0 also ends the pair. In the second case
  // point 0 makes a joint and point 1 is refused with a stop, so a sees 2 points and 1 joint
  // remains. 99 lies beyond the four points, so nothing is refused.
  const Case cases[] = {
      {"every point rejected, carry on", 0, true, 4, 0},
      {"second point rejected, stop there", 1, false, 2, 1},
      {"all accepted", 99, true, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int seen = 0;
    ownerA.onContact = [&](qzContactInfo& info) {
      // seen is compared before it is incremented, so it serves as the index of the current point
      // here and as the number of points afterwards.
      if (seen++ >= c.rejectFrom) {
        info.accept = 0;
        info.proceed = c.proceed ? 1 : 0;
      }
      return 1;
    };
    world.TestPair(&boxA, &boxB);
    EXPECT_EQ(seen, c.contactsSeenByA);
    EXPECT_EQ(world.GetContactCount(), c.joints);
    world.Step(kStep);
    bodyA.SetPosition(qzVector3(0.0f, 0.45f, 0.0f));
    bodyA.SetLinearVel(qzVector3::Zero);
  }
}

TEST_F(ContactTest, EditedPointsReachTheOtherOwner) {
  // TestPair asks a before b, so whatever a writes into a point must already be there when b
  // receives the same point.
  ownerA.onContact = [](qzContactInfo& c) {
    c.position = qzVector3(7.0f, 8.0f, 9.0f);
    c.depth = 0.01f;
    return 1;
  };
  std::vector<qzContactInfo> seenByB;
  ownerB.onContact = [&](qzContactInfo& c) {
    // The record is copied because the reference is meant for the duration of the call.
    seenByB.push_back(c);
    return 1;
  };
  world.TestPair(&boxA, &boxB);
  ASSERT_FALSE(seenByB.empty());
  for (const qzContactInfo& c : seenByB) {
    EXPECT_EQ(c.position, qzVector3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(c.depth, 0.01f);
  }
}

TEST(PairFilter, FlagsAndBodiesDecideWhichPairsMayBeTested) {
  qzPhysicsWorld world;
  qzPhysicsBody awake(&world);
  // Only this body is enabled; the other is never enabled and so stands for a sleeping one.
  awake.Enable();
  qzPhysicsBody asleep(&world);
  enum BodyKind { None, Awake, Asleep };
  struct Case {
    const char* name;
    uint32_t flagsA;
    BodyKind bodyA;
    uint32_t flagsB;
    BodyKind bodyB;
    bool allowed;
  };
  const uint32_t sensor = qzGeomPassive | qzGeomProbe;
  // Apart from the space, each allowed row has a probe or an awake body on at least one side. That
  // alone is not enough: a probe is refused against a passive geom without a body, and two passive
  // geoms are refused even with awake bodies.
  const Case cases[] = {
      {"a space passes always", qzGeomSpace, None, qzGeomPassive, None, true},
      {"two probes", qzGeomProbe, None, qzGeomProbe, None, true},
      {"probe meets static geometry", qzGeomProbe, None, 0, None, true},
      {"passive probe (sensor ray) meets static geometry", sensor, None, 0, None, true},
      {"static geometry meets a sensor", 0, None, sensor, None, true},
      {"probe meets a passive geom without body", qzGeomProbe, None, qzGeomPassive, None, false},
      {"two passive geoms, whatever their bodies", qzGeomPassive, Awake, qzGeomPassive, Awake, false},
      {"plain geom without body meets static geometry", 0, None, 0, None, false},
      {"awake body meets static geometry", 0, Awake, 0, None, true},
      {"sleeping body meets static geometry", 0, Asleep, 0, None, false},
      {"sleeping body meets an awake one", 0, Asleep, 0, Awake, true},
      {"passive awake body meets static geometry", qzGeomPassive, Awake, 0, None, true},
  };
  auto body = [&](BodyKind kind) -> qzPhysicsBody* {
    return kind == Awake ? &awake : kind == Asleep ? &asleep : nullptr;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qzPhysicsSphere a(1.0f), b(1.0f);
    a.flags = c.flagsA;
    b.flags = c.flagsB;
    if (body(c.bodyA)) body(c.bodyA)->SetGeom(&a);
    if (body(c.bodyB)) body(c.bodyB)->SetGeom(&b);
    EXPECT_EQ(qzPhysicsWorld::PairAllowed(&a, &b), c.allowed);
    // The filter must give the same answer in both orders, since either geom may come first in a
    // pair.
    EXPECT_EQ(qzPhysicsWorld::PairAllowed(&b, &a), c.allowed);
    // The bodies outlive this iteration but the spheres do not, so they must let go of them before
    // a and b are destroyed.
    awake.SetGeom(nullptr);
    asleep.SetGeom(nullptr);
  }
}

TEST(ContactSurface, OwnersAnswersMixIntoOneSurface) {
  struct Case {
    const char* name;
    std::function<void(qzContactInfo&, qzContactInfo&)> edit;
    int mode;
    double mu, slip1, bounce, bounceVelocity;
    qzVector3 direction;
  };
  // An untouched record carries friction 100, so the mixed default is 100 x 100 = 10000.
  // dContactFDir1 is expected in every mode, even when neither owner names a direction and the
  // vector stays zero.
  const Case cases[] = {
      {"untouched records", [](qzContactInfo&, qzContactInfo&) {}, dContactFDir1, 10000.0, 0.0, 0.0, 0.0, {}},
      {"frictions multiply",
       [](qzContactInfo& a, qzContactInfo& b) {
         a.friction = 2.0f;
         b.friction = 3.0f;
       },
       dContactFDir1,
       6.0,
       0.0,
       0.0,
       0.0,
       {}},
      {"a's friction direction wins",
       [](qzContactInfo& a, qzContactInfo& b) {
         a.frictionDirection = qzVector3(1.0f, 0.0f, 0.0f);
         b.frictionDirection = qzVector3(0.0f, 0.0f, 1.0f);
       },
       dContactFDir1,
       10000.0,
       0.0,
       0.0,
       0.0,
       {1.0f, 0.0f, 0.0f}},
      {"else b's",
       [](qzContactInfo&, qzContactInfo& b) { b.frictionDirection = qzVector3(0.0f, 0.0f, 1.0f); },
       dContactFDir1,
       10000.0,
       0.0,
       0.0,
       0.0,
       {0.0f, 0.0f, 1.0f}},
      {"slips add",
       [](qzContactInfo& a, qzContactInfo& b) {
         // 0.25 + 0.5 = 0.75, and the positive sum switches the flag on.
         a.slip1 = 0.25f;
         b.slip1 = 0.5f;
       },
       dContactFDir1 | dContactSlip1,
       10000.0,
       0.75,
       0.0,
       0.0,
       {}},
      {"a sum of zero or less sets nothing",
       [](qzContactInfo& a, qzContactInfo& b) {
         // The sum is 0.25 - 0.5 = -0.25, so the slip flag must stay off although one owner asked
         // for slip.
         a.slip1 = 0.25f;
         b.slip1 = -0.5f;
       },
       dContactFDir1,
       10000.0,
       0.0,
       0.0,
       0.0,
       {}},
      {"bounce adds, its threshold multiplies",
       [](qzContactInfo& a, qzContactInfo& b) {
         // The bounces add to 0.5 while the thresholds multiply to 2 x 3 = 6.
         a.bounce = 0.25f;
         b.bounce = 0.25f;
         a.bounceVelocity = 2.0f;
         b.bounceVelocity = 3.0f;
       },
       dContactFDir1 | dContactBounce,
       10000.0,
       0.0,
       0.5,
       6.0,
       {}},
      {"softness and the second slip",
       [](qzContactInfo& a, qzContactInfo& b) {
         // A value from just one owner is enough to switch on each of these flags.
         a.softErp = 0.5f;
         b.softCfm = 0.001f;
         a.slip2 = 0.125f;
         a.friction2 = 7.0f;  // never used
       },
       dContactFDir1 | dContactSoftERP | dContactSoftCFM | dContactSlip2,
       10000.0,
       0.0,
       0.0,
       0.0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qzContactInfo a, b;
    c.edit(a, b);
    dContact contact{};
    // A direction left from an earlier point must not leak into this one.
    contact.fdir1[0] = contact.fdir1[1] = contact.fdir1[2] = 5.0;
    qzMixContactSurface(contact, a, b);
    EXPECT_EQ(contact.surface.mode, c.mode);
    EXPECT_DOUBLE_EQ(contact.surface.mu, c.mu);
    EXPECT_EQ(qzVector3(contact.fdir1[0], contact.fdir1[1], contact.fdir1[2]), c.direction);
    // ODE reads slip and bounce only when their mode bits are set, so the numbers are compared
    // only in that case.
    if (c.mode & dContactSlip1) {
      EXPECT_DOUBLE_EQ(contact.surface.slip1, c.slip1);
    }
    if (c.mode & dContactBounce) {
      EXPECT_DOUBLE_EQ(contact.surface.bounce, c.bounce);
      EXPECT_DOUBLE_EQ(contact.surface.bounce_vel, c.bounceVelocity);
    }
  }
}

}  // namespace

namespace {

// ODE aborts when a geom in a space that is being collided gets a body: a
// collision handler that knocks an object loose gives its geom a body there.
TEST_F(PhysicsWorldTest, ABodyGivenDuringTheCollisionOfItsSpaceWaitsForTheEnd) {
  qzPhysicsSpace props(qzBox{qzVector3::Zero, qzVector3(50.0f, 50.0f, 50.0f)}, 4);
  props.AddToWorld(&world);
  TestOwner propOwner("prop", nullptr);
  qzPhysicsBox prop(qzVector3(1.0f, 1.0f, 1.0f));
  prop.owner = &propOwner;
  prop.SetPosition(qzVector3(0.0f, 0.0f, 0.0f));
  props.Add(&prop);
  qzPhysicsBody car(&world);
  qzPhysicsBox carBox(qzVector3(1.0f, 1.0f, 1.0f));
  // The prop spans -1 to 1 and the car 0.5 to 2.5 along x, so they overlap by 0.5 and the contact
  // pushes the prop towards negative x.
  MakeBoxBody(car, carBox, qzVector3(1.5f, 0.0f, 0.0f), 10.0f);
  carBox.AddToWorld(&world);

  // Mass and inertia are set beforehand, so the handler only has to attach the geom, place the
  // body and wake it.
  qzPhysicsBody loose(&world);
  loose.SetMass(1.0f);
  loose.SetBoxInertia(qzVector3(1.0f, 1.0f, 1.0f));
  bool seenDuring = false;
  propOwner.onCollision = [&](qzCollisionInfo&) {
    // The body is attached once; a later collision message finds it in place and leaves it alone.
    if (prop.GetBody()) return;
    loose.SetGeom(&prop);
    loose.SetPosition(qzVector3(0.0f, 0.0f, 0.0f));
    loose.Enable();
    // The engine's geom must name its new body at once, although ODE is given it only when the
    // collision is over.
    seenDuring = prop.GetBody() == &loose;
  };
  world.Collide();
  EXPECT_TRUE(seenDuring) << "the geom reports the waiting body";
  EXPECT_EQ(prop.GetBody(), &loose);
  // This asks ODE itself, since GetBody would already answer with a body that is still waiting.
  EXPECT_EQ(dGeomGetBody(prop.GetOdeGeom()), loose.GetOdeBody()) << "given once the collision ended";
  world.Step(kStep);
  // The contact was made while the geom was still waiting for its body, yet it must act on loose.
  // The car stands at positive x, so the prop moves the other way.
  EXPECT_LT(prop.GetPosition().x, 0.0f) << "the contact made in that collision pushed the new body";

  // Outside a collision nothing has to wait, so the change shows in the engine and in ODE straight
  // away.
  loose.SetGeom(nullptr);
  EXPECT_EQ(prop.GetBody(), nullptr);
  EXPECT_EQ(dGeomGetBody(prop.GetOdeGeom()), nullptr);
}

}  // namespace

namespace {

// A bodiless probe sphere (as a car's wheel is) over a static ground, its
// owner naming a body for the sphere's contacts.
class NamedBodyTest : public PhysicsWorldTest {
 protected:
  NamedBodyTest() : owner("wheel", nullptr, false) {
    ground.SetPosition(qzVector3(0.0f, -1.0f, 0.0f));
    ground.AddToWorld(&world);
    // Without this flag a geom that has no body would never be tested against static ground, as
    // the pair filter cases show. The ground's top lies at y = 0, so the sphere of radius 0.5
    // touches it when its centre is below 0.5.
    wheel.flags |= qzGeomProbe;
    wheel.owner = &owner;
    wheel.AddToWorld(&world);
  }
  // The body gets no geom of its own, so it can meet the ground only through the wheel's contacts.
  static void MakeCarBody(qzPhysicsBody& body, const qzVector3& at) {
    body.SetMass(1.0f);
    body.SetBoxInertia(qzVector3(0.5f, 0.5f, 0.5f));
    body.SetPosition(at);
    body.Enable();
  }

  TestOwner owner;
  qzPhysicsBox ground{qzVector3(10.0f, 1.0f, 10.0f)};
  qzPhysicsSphere wheel{0.5f};
};

TEST_F(NamedBodyTest, TheProbesContactHoldsUpTheBodyItsOwnerNames) {
  qzPhysicsBody car(&world);
  MakeCarBody(car, qzVector3(0.0f, 0.45f, 0.0f));
  owner.onContact = [&](qzContactInfo& c) {
    // The wheel has no body, so naming one here is what gives the contact something to hold up.
    c.ownBody = &car;
    return 1;
  };
  // Two seconds with the wheel moved by hand under the body, as a car does.
  int heldSteps = 0;
  for (int i = 0; i < 150; ++i) {
    // The body does not carry the wheel along, so the wheel is moved first. Otherwise Collide
    // would test last step's position.
    wheel.SetPosition(car.GetPosition());
    world.Collide();
    heldSteps += world.GetContactCount();
    world.Step(kStep);
  }
  // The sphere makes one contact at a time, so the sum counts the steps with support, and more
  // than half of the 150 must have it.
  EXPECT_GT(heldSteps, 75);
  // Unheld, it would have fallen about 20 units.
  EXPECT_NEAR(car.GetPosition().y, 0.5f, 0.05f);
}

TEST_F(NamedBodyTest, OnlyABodyAliveInThisWorldIsAttached) {
  // The second world is declared before its body, so it outlives it.
  qzPhysicsWorld elsewhere;
  qzPhysicsBody foreign(&elsewhere);
  MakeCarBody(foreign, qzVector3(0.0f, 0.45f, 0.0f));
  struct Case {
    const char* name;
    bool foreignBody;  // else a body of this world
    bool destroyInHandler;
    int joints;
  };
  const Case cases[] = {
      {"a live body of this world", false, false, 1},
      {"a body the handler destroyed", false, true, 0},
      {"a body of another world", true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held by a pointer so that the handler can destroy the body in the middle of the collision.
    auto local = std::make_unique<qzPhysicsBody>(&world);
    MakeCarBody(*local, qzVector3(0.0f, 0.45f, 0.0f));
    owner.onContact = [&](qzContactInfo& info) {
      // The address is stored before the body is destroyed, so in the second case the pipeline
      // gets a pointer to a body that no longer exists. It has to notice this, and the foreign
      // body too, before attaching a joint.
      info.ownBody = c.foreignBody ? &foreign : local.get();
      if (c.destroyInHandler) local.reset();
      return 1;
    };
    wheel.SetPosition(qzVector3(0.0f, 0.45f, 0.0f));
    world.Collide();
    EXPECT_EQ(world.GetContactCount(), c.joints);
    // Stepping removes the joint while its body still exists, as local is destroyed at the end of
    // this iteration.
    world.Step(kStep);
  }
}

}  // namespace
