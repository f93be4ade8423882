// Rock debris: nothing without a debris model; with one, a count drawn
// between the minimum and the maximum and pieces that fly, fall at a quarter
// of the world's gravity and go back to the pool when their life ends.
#include "effects/debris/rock_debris.h"

#include <algorithm>
#include <string>

#include "tests/effects/effects_fixture.h"
#include "tools/models/mesh_builder.h"
#include "tools/models/qzm_writer.h"
#include "world/session/world_scene.h"

namespace {

class RockDebrisTest : public EffectsTest {
 protected:
  // Must run before the first Create of a test that wants debris. The model is a single flat quad,
  // two units on a side, enough for pieces to have something to load.
  void WriteRock() {
    qzMeshBuilder builder(false);
    const int32_t material = builder.AddMaterial(u"Model.QZS");
    builder.AddQuad(material, {-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1});
    const std::vector<uint8_t> bytes = WriteMeshFile(builder.Build(u"Rock"));
    Write("Models/DebrisA.qzm", std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(RockDebrisTest, NoDebrisModelMakesNoDebris) {
  EXPECT_EQ(qzRockDebris::Create(qzVector3(), 7.0f, 12, 23, 100.0f, false, u""), nullptr);
  EXPECT_TRUE(qzRockDebris::Models().empty());
}

TEST_F(RockDebrisTest, PieceCountsRunFromTheMinimumToJustBelowTheMaximum) {
  WriteRock();
  // Draws in step with the game's generator, so every number Create takes has to be taken from
  // here too.
  ReferenceRand r;
  int smallest = 100, largest = 0;
  for (int i = 0; i < 300; ++i) {
    qzRockDebris* debris = qzRockDebris::Create(qzVector3(1, 2, 3), 7.0f, 12, 23, 100.0f, false, u"");
    ASSERT_NE(debris, nullptr);
    // A draw of 16384 gives 12 + 5.5002 = 17.5002, which the cast cuts to 17 pieces.
    const double drawn = 12.0 + r.Next() * 11.0 / 32767.0;
    const int expected = static_cast<int>(static_cast<float>(drawn));
    ASSERT_EQ(static_cast<int>(debris->pieces.size()), expected) << i;
    // Each piece uses eleven draws, so 12 pieces use 132. Skipping a different number would put
    // every later round's expected count out of step.
    for (int k = 0; k < expected * 11; ++k) r.Next();  // model, rotation, velocity, spin
    smallest = std::min(smallest, expected);
    largest = std::max(largest, expected);
    for (const qzDebrisPiece& p : debris->pieces) {
      EXPECT_EQ(p.position, qzVector3(1, 2, 3));
      EXPECT_NEAR(p.velocity.Length(), 100.0f, 1e-3f);
      EXPECT_GT(p.velocity.y, 0.0f) << "thrown upwards";
      EXPECT_NEAR(p.spin.Length(), 1.0f, 1e-5f);
    }
    // Handed back each round, so a later Create may reuse it and must still come out with exactly
    // the newly drawn count.
    debris->Recycle(nullptr);
  }
  EXPECT_EQ(smallest, 12);
  EXPECT_LE(largest, 22);
  // 300 creations leave one entry: the model list does not grow with use.
  EXPECT_EQ(qzRockDebris::Models().size(), 1u);
}

TEST_F(RockDebrisTest, PiecesFallAtAQuarterOfGravityAndTheDebrisGoesBackToThePool) {
  WriteRock();
  qzRockDebris* debris = qzRockDebris::Create(qzVector3(), 1.0f, 12, 23, 100.0f, false, u"");
  ASSERT_NE(debris, nullptr);
  // Copied by value, because the step changes the piece in place.
  const qzVector3 before = debris->pieces[0].velocity;
  const qzQuaternion turned = debris->pieces[0].rotation;
  Step(0.5f);
  const qzVector3 g = session->World().Physics().GetGravity();
  // Half a second at quarter strength: a gravity of -400 would change the velocity by -50.
  EXPECT_NEAR(debris->pieces[0].velocity.y, before.y + g.y * 0.25f * 0.5f, 1e-3f);
  EXPECT_NE(debris->pieces[0].rotation, turned) << "it tumbles";
  EXPECT_EQ(debris->GetScene(), session->Scene());
  // The two half steps add up to exactly the life of 1.0 given to Create.
  Step(0.5f);
  EXPECT_EQ(debris->GetScene(), nullptr) << "its life is over";
  EXPECT_EQ(qzRockDebris::Create(qzVector3(), 1.0f, 1, 2, 1.0f, false, u""), debris) << "from the pool";
  Render(1);
}

}  // namespace
