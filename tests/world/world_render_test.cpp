// The world render object on the recording device: streaming parts gathered
// into one indexed draw per material (copied or transformed, last reference
// first), the overflow frame, parts of their own buffer sets, falling leaves,
// the texture search report and the per-frame constants checked against GLM.
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <sstream>

#include "render/shaders/shader_instance.h"
#include "tests/support/log_capture.h"
#include "tests/world/world_render_fixture.h"
#include "vehicles/camera/entity_camera.h"
#include "world/environment/sky_set.h"

namespace {

// Material 1 and 2 draw from the streaming pools; models 1 (transformed) and
// 2 (already in world space) use material 1, model 3 material 2. Objects:
// 0 and 1 of model 1, 2 of model 2, 3 of model 3.
qzWorldFile StreamingWorld() {
  // The ground world already brings material 0 and model 0, so what is added here starts at 1. The
  // model numbers in the object records below depend on this order of calls.
  qzWorldFile w = GroundWorld();
  w.materials.push_back({u"Shaders\\WorldLit.QZS", {}});
  w.materials.push_back({u"Shaders\\WorldLitB.QZS", {}});
  AddStreamingModel(w, Square(), kSquareIndices, 1, 0);
  // Built with 5 instead of the default, so copied vertices can be told from transformed ones. The
  // last argument, 1, is the space flag that has the part copied as it stands.
  AddStreamingModel(w, Square(5.0f), kSquareIndices, 1, 1);
  AddStreamingModel(w, Square(), kSquareIndices, 2, 0);
  // A and B share model 1, so its square must appear twice under material 1. A and D turn about
  // different axes while B keeps the default rotation, so a rotation applied backwards or taken
  // from another object shows in the positions.
  w.objects = {{u"A", u"", {100, 0, 0}, qzQuaternion::FromAxisAngle({0, 1, 0}, 0.5f), {}, 1, {0, 0}},
               {u"B", u"", {0, 0, 100}, {}, {}, 1, {0, 0}},
               {u"C", u"", {0, 0, 0}, {}, {}, 2, {0, 0}},
               {u"D", u"", {-100, 0, 0}, qzQuaternion::FromAxisAngle({1, 0, 0}, 0.25f), {}, 3, {0, 0}}};
  return w;
}

glm::vec3 ToGlm(const qzVector3& v) { return {v.x, v.y, v.z}; }
// GLM's constructor takes w first, so the components cannot be passed in the order x, y, z, w.
glm::quat ToGlm(const qzQuaternion& q) { return glm::quat(q.w, q.x, q.y, q.z); }

void ExpectNear(const glm::vec3& a, const glm::vec3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The numbers of the recorded DrawIndexedPrimitive calls, in order:
// type, base vertex, min index, vertex count, start index, primitive count.
std::vector<std::vector<long>> IndexedDraws(const std::vector<std::string>& calls) {
  std::vector<std::vector<long>> draws;
  for (const std::string& call : calls) {
    // rfind with position 0 matches only at the start of the string, which makes it a prefix test;
    // calls of other kinds are skipped.
    if (call.rfind("DrawIndexedPrimitive ", 0) != 0) continue;
    // The name and its space take 21 characters; what follows is read as numbers until one does
    // not parse.
    std::istringstream in(call.substr(21));
    std::vector<long> numbers;
    for (long n; in >> n;) numbers.push_back(n);
    draws.push_back(numbers);
  }
  return draws;
}

// Builds the geometry once and checks it at three levels: the ranges kept per render list entry,
// the vertices and indices in the shared buffers, and the draws a pass makes from them. The build
// has to come first, as the pass draws from what it wrote.
TEST_F(WorldRenderTest, EachMaterialDrawsItsStreamingPartsInOneIndexedDrawLastReferenceFirst) {
  WriteWorld(StreamingWorld());
  LoadAll();
  ASSERT_EQ(Contents().worldObjects.size(), 4u);
  qzWorldRender::ClearRenderList();
  for (size_t i = 0; i < 4; ++i) AddVisible(Static(i));
  Render().BuildDynamicGeometry();
  EXPECT_EQ(qzTransformedPartCount, 3) << "objects A, B and D; C is already in world space";

  EXPECT_EQ(Entry(0).indices.count, 0);
  // Material 1 holds three squares (A, B, C): 3 x 4 = 12 vertices and 3 x 6 = 18 indices. Material
  // 2 follows directly in the same buffers, so its square starts at vertex 12 and index 18.
  EXPECT_EQ(Entry(1).vertices.first, 0);
  EXPECT_EQ(Entry(1).vertices.count, 12);
  EXPECT_EQ(Entry(1).indices.first, 0);
  EXPECT_EQ(Entry(1).indices.count, 18);
  EXPECT_EQ(Entry(2).vertices.first, 12);
  EXPECT_EQ(Entry(2).vertices.count, 4);
  EXPECT_EQ(Entry(2).indices.first, 18);
  EXPECT_EQ(Entry(2).indices.count, 6);

  // Written last reference first: C copied, then B and A transformed, then D.
  const qzWorldObject* order[4] = {&Static(2), &Static(1), &Static(0), &Static(3)};
  // Sixteen vertices are the four squares of both materials, read back from the buffer itself.
  const auto* v = static_cast<const qzWorldPoolVertex*>(Render().streamingVertices->Lock(qzRange{0, 16}, 0));
  ASSERT_NE(v, nullptr);
  for (int o = 0; o < 4; ++o) {
    const qzWorldObject& object = *order[o];
    const bool copied = object.model->spaceFlag == 1;
    const std::vector<qzWorldPoolVertex> square = Square(copied ? 5.0f : 0.0f);
    const glm::quat q = ToGlm(object.homeRotation);
    for (int k = 0; k < 4; ++k) {
      // Object o of the written order owns vertices 4o to 4o + 3, so D, the fourth, has 12 to 15.
      const qzWorldPoolVertex& got = v[o * 4 + k];
      // The expected place is worked out with GLM, apart from the engine's own matrices: turn the
      // model's vertex, then add the object's position. Normals are turned but not moved.
      const glm::vec3 position = copied
                                     ? ToGlm(square[static_cast<size_t>(k)].position)
                                     : ToGlm(object.homePosition) + q * ToGlm(square[static_cast<size_t>(k)].position);
      const glm::vec3 normal = copied ? glm::vec3(0, 1, 0) : q * glm::vec3(0, 1, 0);
      const std::string what = "object " + std::to_string(o) + " vertex " + std::to_string(k);
      ExpectNear(ToGlm(got.position), position, what + " position");
      ExpectNear(ToGlm(got.normal), normal, what + " normal");
      EXPECT_EQ(got.u, square[static_cast<size_t>(k)].u) << what;
      EXPECT_EQ(got.v, square[static_cast<size_t>(k)].v) << what;
    }
  }
  Render().streamingVertices->Unlock();
  qzIndexBuffer& indices = *Render().streamingIndices;
  ASSERT_TRUE(indices.Is16Bit());
  ASSERT_NE(indices.Lock(qzRange{0, 24}, qzLockReadIndices), nullptr);
  // Indices count from the start of the shared buffer, across materials too. Index 13 belongs to
  // the third square (13 / 6 = 2) and is 8 plus the square's second index; index 18 opens material
  // 2 with 12 plus its first.
  for (int32_t i = 0; i < 24; ++i)
    EXPECT_EQ(*indices.Element(i), static_cast<uint32_t>(4 * (i / 6) + kSquareIndices[static_cast<size_t>(i % 6)]))
        << "index " << i;
  indices.Unlock();

  adapter_->ClearCalls();
  Pass(0);
  const std::vector<std::vector<long>> draws = IndexedDraws(Calls());
  ASSERT_EQ(draws.size(), 2u) << "one draw per material with streaming parts";
  // Columns 4 and 5 are the start index and the triangle count: 18 indices from 0 make 6
  // triangles, and 6 indices from 18 make 2.
  EXPECT_EQ(draws[0][4], 0);
  EXPECT_EQ(draws[0][5], 6);
  EXPECT_EQ(draws[1][4], 18);
  EXPECT_EQ(draws[1][5], 2);
  // A pass none of the shaders has draws nothing.
  adapter_->ClearCalls();
  Pass(1);
  EXPECT_EQ(Count("DrawIndexedPrimitive"), 0);
}

// Goes through three kinds of frame in turn: one that fits, two that overflow and one with nothing
// visible. The overflowing frames must leave the entries of the first one alone, while the empty
// frame must clear them.
TEST_F(WorldRenderTest, AFrameWithoutStreamingPartsDrawsNothingAndAnOverflowingOneKeepsThePreviousGeometry) {
  WriteWorld(StreamingWorld());
  LoadAll();
  // The flag is static and outlives a test, so it is reset here; if it were still set, the warning
  // counted below would not come.
  qzWorldRender::overflowWarned = false;
  qzWorldRender::ClearRenderList();
  AddVisible(Static(3));
  Render().BuildDynamicGeometry();
  ASSERT_EQ(Entry(2).indices.count, 6);

  // 17,500 references of four vertices: 70,000 vertices, 105,000 indices.
  LogCapture log;
  // Two overflowing frames are needed to show that the warning is given once and not once per
  // frame.
  for (int frame = 0; frame < 2; ++frame) {
    qzWorldRender::ClearRenderList();
    // The same object is added again and again: references are counted one by one, not merged. At
    // four vertices each this passes the 65,536 that 16-bit indices can tell apart.
    for (int i = 0; i < 17500; ++i) AddVisible(Static(1));
    Render().BuildDynamicGeometry();
    EXPECT_EQ(Entry(1).indices.count, 0) << "frame " << frame << ": the previous fill stays";
    EXPECT_EQ(Entry(2).indices.count, 6) << "frame " << frame;
    adapter_->ClearCalls();
    Pass(0);
    EXPECT_EQ(Count("DrawIndexedPrimitive"), 1) << "the previous frame's streaming geometry";
  }
  EXPECT_EQ(log.Count("70000 vertices"), 1) << "one warning per run with the counts:\n" << log.All();
  EXPECT_EQ(log.Count("105000 indices"), 1) << log.All();

  // With no references there is nothing to overflow, so the build does run and sets the ranges of
  // each entry back to zero, the start values included.
  qzWorldRender::ClearRenderList();
  Render().BuildDynamicGeometry();
  for (const qzRenderListEntry& entry : qzDefaultRenderList) {
    EXPECT_EQ(entry.indices.count, 0);
    EXPECT_EQ(entry.vertices.count, 0);
    EXPECT_EQ(entry.indices.first, 0);
    EXPECT_EQ(entry.vertices.first, 0);
  }
  adapter_->ClearCalls();
  Pass(0);
  EXPECT_EQ(Count("DrawIndexedPrimitive"), 0);
}

// The house and the standing tree are drawn from their own indexed buffers. Once the fall timer
// runs, the tree's indexed draw gives way to an unindexed one from its leaf buffer, and at 20 that
// one stops as well.
TEST_F(WorldRenderTest, OwnBufferPartsDrawOneByOneAndFallingLeavesFromTheirLeafBufferUntilTwenty) {
  qzWorldFile w = GroundWorld();
  // Material 0 is the ground world's own, so the house and the tree are both drawn through the
  // leaf shader and Entry(0) holds the instance to look at.
  w.materials[0].shader = u"Shaders\\qzDynamic_Leaf.QZS";
  w.objects = {StaticRecord(u"HOUSE", {50, 0, 0})};
  w.dynamics = {DynamicRecord(u"TREE", {0, 0, 50}, 1, 3)};
  WriteWorld(w);
  LoadAll();
  qzDynamicObject& tree = Dynamic(0);
  const qzWorldModelPart& part = tree.model->parts.at(0);
  ASSERT_NE(part.leafBuffer, nullptr);
  qzShaderInstance* shader = Entry(0).shader;
  ASSERT_NE(shader, nullptr);
  const int32_t fallTimer = InternShaderVariable(u"FallTimer");

  struct Case {
    float timer;
    int indexed;  // the house, and the tree while it stands
    int leaves;
    int32_t style;
  };
  // At 0 the tree stands: two indexed draws. At 19.9 the house alone is indexed and the leaves are
  // drawn. At 20 and beyond only the house is left. The style is compared only in a case that
  // draws leaves.
  const Case cases[] = {{0.0f, 2, 0, 0}, {19.9f, 1, 1, 1}, {20.0f, 1, 0, 1}, {25.0f, 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    // Put back before each case, so a style of 1 afterwards was set by this pass and is not left
    // from the case before.
    shader->SetStyleIndex(0);
    tree.fallTimer = c.timer;
    qzWorldRender::ClearRenderList();
    AddVisible(Static(0));
    AddVisible(tree);
    Render().BuildDynamicGeometry();
    adapter_->ClearCalls();
    Pass(0);
    EXPECT_EQ(Count("DrawIndexedPrimitive"), c.indexed);
    // Type 4 is Direct3D's triangle list, drawn from vertex 0, with three leaf vertices to a
    // triangle.
    EXPECT_EQ(Count("DrawPrimitive 4 0 " + std::to_string(part.leafBuffer->VertexCount() / 3)), c.leaves);
    // Counts unindexed draws with whatever numbers, so one with a different range would be noticed
    // too.
    EXPECT_EQ(Count("DrawPrimitive "), c.leaves);
    if (c.leaves) {
      EXPECT_EQ(shader->CurrentStyle(), c.style);
      const int32_t index = shader->FindIndex(fallTimer);
      ASSERT_GE(index, 0);
      float stored = 0.0f;
      // The variable's data is raw bytes; copying four of them gives the float without a pointer
      // cast.
      std::memcpy(&stored, shader->Variables()[static_cast<size_t>(index)]->Data(), 4);
      EXPECT_FLOAT_EQ(stored, c.timer);
    }
  }
}

// The search names are set anew for each case and the log is captured around a single pass. Names
// without pass 3, or pass 3 without names, must log nothing.
TEST_F(WorldRenderTest, TheTextureSearchReportsMaterialsAndObjectsInPassThreeOnly) {
  WriteWorld(RichWorld());
  LoadAll();
  ClearTextureSearchNames();
  // The render list stays empty, so the counts reported cannot come from what is visible.
  qzWorldRender::ClearRenderList();
  struct Case {
    std::vector<qzWideString> names;
    int32_t pass;
    std::vector<std::string> lines;
  };
  // Each dynamic object of this world is expected in the report, so the number is taken from the
  // loaded contents.
  const int32_t dynamics = static_cast<int32_t>(Contents().dynamicObjects.size());
  const Case cases[] = {
      {{}, 3, {}},
      {{u"PAINT"}, 0, {}},
      {{u"PAINT"},
       3,
       {"Found 1 materials", "Found 2 static objects", "Found " + std::to_string(dynamics) + " dynamic objects"}},
      // A material found by two names is listed twice.
      {{u"PAINT", u"PAI"}, 3, {"Found 2 materials", "Found 2 static objects"}},
      {{u"NOTHING"}, 3, {"Found 0 materials", "Found 0 static objects", "Found 0 dynamic objects"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    ClearTextureSearchNames();
    for (const qzWideString& name : c.names) AddTextureSearchName(name);
    LogCapture log;
    Pass(c.pass);
    if (c.lines.empty()) EXPECT_EQ(log.Count("Found "), 0) << log.All();
    for (const std::string& line : c.lines) EXPECT_EQ(log.Count(line), 1) << line << "\n" << log.All();
  }
  // The names are kept outside the fixture's objects, so they are cleared again for the tests that
  // follow.
  ClearTextureSearchNames();
}

// The matrix a stored variable holds, as the shader reads it (its sixteen
// floats are the transpose of the row-vector matrix, so GLM's column-major
// reading gives the mathematical matrix back).
glm::mat4 StoredMatrix(const qzShaderParams& block, const char16_t* name) {
  const qzShaderVariable* v = block.Find(InternShaderVariable(name));
  EXPECT_NE(v, nullptr) << qzWideToUtf8(name);
  // A function that returns a value cannot use the fatal ASSERT macros, so a missing variable
  // gives a zero matrix: the comparison then fails instead of reading through null.
  if (!v || !v->Data()) return glm::mat4(0.0f);
  return glm::make_mat4(static_cast<const float*>(v->Data()));
}
// GLM reads the rows as columns, and the transpose undoes that. The result keeps the row-vector
// form with the translation in the bottom row, so products read left to right in the order they
// are applied.
glm::mat4 Mathematical(const qzMatrix& m) { return glm::transpose(glm::make_mat4(&m.m[0][0])); }
std::vector<float> Stored(const qzShaderParams& block, const char16_t* name, size_t count) {
  const qzShaderVariable* v = block.Find(InternShaderVariable(name));
  EXPECT_NE(v, nullptr) << qzWideToUtf8(name);
  std::vector<float> values(count);
  // Copies count floats, so the variable has to hold at least that many; a missing one leaves
  // zeros.
  if (v && v->Data()) std::memcpy(values.data(), v->Data(), count * 4);
  return values;
}
void ExpectMatrixNear(const glm::mat4& a, const glm::mat4& b, const std::string& what) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << what << " column " << c << " row " << r;
}

TEST_F(WorldRenderTest, FrameConstantsFollowTheCameraTheWorldBoxAndTheSkyLights) {
  WriteWorld(GroundWorld(2000.0f));
  LoadAll();
  auto* sky = new qzSkySet;
  const glm::quat turns[3] = {glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 0))),
                              glm::angleAxis(-1.2f, glm::vec3(0, 1, 0)), glm::angleAxis(2.0f, glm::vec3(0, 0, 1))};
  // One intensity above 1, one below and one at 1 cover the cap, the scaling and the unchanged
  // case.
  const float intensities[3] = {2.5f, 0.5f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    // Static and dynamic lights get equal values, so one set of expectations serves both parameter
    // blocks below.
    for (qzSkyLight* light : {&sky->staticLights[i], &sky->dynamicLights[i]}) {
      // The four direction numbers are a quaternion in the order x, y, z, w, not a vector.
      light->direction[0] = turns[i].x;
      light->direction[1] = turns[i].y;
      light->direction[2] = turns[i].z;
      light->direction[3] = turns[i].w;
      light->intensity = intensities[i];
      light->diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
      light->specular = {1.0f, 0.5f, 0.0f, 1.0f};
      light->ambient = {0.1f, 0.2f, 0.3f, 0.4f};
    }
  }
  sky->fogRange = 0.5f;
  sky->fogColour = {0.2f, 0.4f, 0.6f, 1.0f};
  sky->fogIntensity = 0.5f;
  World().SetSkySet(sky);
  camera.SetPosition(qzVector3(10, 20, 30));
  Render().timer = 3.5f;
  Render().SetFrameConstants(&camera);

  const qzShaderParams& world = World();
  const float far = 4000.0f;
  // Distances are squared: FogNear is (0.75 x 4000)^2 = 9,000,000 and FogFar 4000^2 = 16,000,000.
  // InvFogRange is one over their difference, 1 / 7,000,000.
  EXPECT_FLOAT_EQ(Stored(world, u"FogNear", 1)[0], 0.5625f * far * far);
  EXPECT_FLOAT_EQ(Stored(world, u"FogFar", 1)[0], far * far);
  EXPECT_FLOAT_EQ(Stored(world, u"InvFogRange", 1)[0], 1.0f / (far * far * 0.4375f));
  EXPECT_FLOAT_EQ(Stored(world, u"MinX", 1)[0], -2000.0f);
  EXPECT_FLOAT_EQ(Stored(world, u"MinZ", 1)[0], -2000.0f);
  // With the minus sign, (MinX - x) * InvExtentsX runs from 0 at x = -2000 to 1 at x = 2000.
  EXPECT_FLOAT_EQ(Stored(world, u"InvExtentsX", 1)[0], -1.0f / 4000.0f);
  EXPECT_FLOAT_EQ(Stored(world, u"InvExtentsZ", 1)[0], -1.0f / 4000.0f);
  EXPECT_FLOAT_EQ(Stored(world, u"Timer", 1)[0], 3.5f);
  EXPECT_FLOAT_EQ(Stored(world, u"RangeScale", 1)[0], 0.001f);
  EXPECT_FLOAT_EQ(Stored(world, u"FogRange", 1)[0], 1.0f / (0.5f * far));
  // The fog intensity of 0.5 scales all four components, alpha too: 1.0 becomes 0.5.
  EXPECT_EQ(Stored(world, u"FogColor", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f}));
  EXPECT_EQ(Stored(world, u"Half", 4), (std::vector<float>{-0.5f, -0.5f, -0.5f, -0.5f}));
  EXPECT_EQ(Stored(world, u"CamPos", 3), (std::vector<float>{10, 20, 30}));

  // The same lights on both blocks: static ones on the session's object block.
  for (const qzShaderParams* block : {&static_cast<const qzShaderParams&>(session->ObjectParams()), &world}) {
    const char16_t* directions[3] = {u"LightDir", u"LightDir[1]", u"LightDir[2]"};
    const char16_t* diffuse[3] = {u"LightDiffuse", u"LightDiffuse[1]", u"LightDiffuse[2]"};
    const char16_t* specular[3] = {u"LightSpecular", u"LightSpecular[1]", u"LightSpecular[2]"};
    // The sum starts with alpha 1 and no colour. The capped intensities add up to 1 + 0.5 + 1 =
    // 2.5, so red ends at 0.25 and alpha at 1 + 2.5 x 0.4 = 2.
    glm::vec4 ambient(0, 0, 0, 1);
    for (int i = 0; i < 3; ++i) {
      // The light shines along (0, 0, 1) turned by the inverse of its quaternion.
      const std::vector<float> d = Stored(*block, directions[i], 3);
      ExpectNear(glm::vec3(d[0], d[1], d[2]), glm::inverse(turns[i]) * glm::vec3(0, 0, 1),
                 "direction " + std::to_string(i));
      // Intensity 2.5 counts as 1.
      const float k = std::min(intensities[i], 1.0f);
      // Alpha is scaled with the colour. For the second light k is 0.5, which gives a diffuse of
      // (0.25, 0.125, 0.5, 0.5).
      EXPECT_EQ(Stored(*block, diffuse[i], 4), (std::vector<float>{0.5f * k, 0.25f * k, k, k})) << i;
      EXPECT_EQ(Stored(*block, specular[i], 4), (std::vector<float>{k, 0.5f * k, 0.0f, k})) << i;
      ambient += k * glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
    }
    const std::vector<float> a = Stored(*block, u"LightAmbient", 4);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[static_cast<size_t>(c)], ambient[c], 1e-6f) << c;
  }
  World().SetSkySet(nullptr);
}

TEST_F(WorldRenderTest, LightProjectionAndDirtMapMatricesFollowTheProjectorAndTheGameCamera) {
  WriteWorld(GroundWorld());
  LoadAll();
  // T halves x and y, flips y, adds 0.50097656 to both and puts 1 in z for a point with w = 1. An
  // x from -1 to 1 thus lands between 0.00097656 and 1.00097656.
  const glm::mat4 t(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0, 0.50097656f, 0.50097656f, 1, 1);  // T, column = row
  // A and B identity: "ShadowMatrix" is the identity, "ShadowAdjustment" T's transpose.
  Render().SetFrameConstants(&camera);
  ExpectMatrixNear(StoredMatrix(World(), u"ShadowMatrix"), glm::mat4(1.0f), "identity projector");
  ExpectMatrixNear(StoredMatrix(World(), u"ShadowAdjustment"), glm::transpose(t), "T");

  // A and B turn about different axes and also move, so A x B and B x A differ and a swapped
  // product would fail.
  qzProjectorMatrixA.FromAxisAngleTranslation(qzVector3(0, 1, 0), 0.3f, qzVector3(1, 2, 3));
  qzProjectorMatrixB.FromAxisAngleTranslation(qzVector3(1, 0, 0), -0.6f, qzVector3(-5, 0, 7));
  qzProjectorRange = 250.0f;
  Render().SetFrameConstants(&camera);
  const glm::mat4 a = Mathematical(qzProjectorMatrixA), b = Mathematical(qzProjectorMatrixB);
  ExpectMatrixNear(StoredMatrix(World(), u"ShadowMatrix"), a * b, "A x B");
  ExpectMatrixNear(StoredMatrix(World(), u"ShadowAdjustment"), a * b * glm::transpose(t), "A x B x T");
  EXPECT_FLOAT_EQ(Stored(World(), u"RangeScale", 1)[0], 1.0f / 250.0f);
  // The projector values are globals; they go back to identity and 1000 so that later tests start
  // from the defaults.
  qzProjectorMatrixA = qzProjectorMatrixB = qzMatrix::Identity;
  qzProjectorRange = 1000.0f;

  // The dirt map: world x, y, z scaled by 0.001 into the map's v, w, u.
  const glm::mat4 d(0, 0, 0.001f, 0, 0.001f, 0, 0, 0, 0, 0.001f, 0, 0, 0, 0, 0, 1);  // by columns
  ExpectMatrixNear(StoredMatrix(World(), u"DirtMapMatrix"), d, "no game camera");
  // GLM takes the dot product of a row vector with each column: p.x is 0.001 x 300, the world z.
  const glm::vec4 p = glm::vec4(100, 200, 300, 1) * d;  // a row vector
  EXPECT_NEAR(p.x, 0.3f, 1e-6f);
  EXPECT_NEAR(p.y, 0.1f, 1e-6f);
  EXPECT_NEAR(p.z, 0.2f, 1e-6f);

  auto* gameCamera = new qzEntityCamera;
  leftovers.push_back(gameCamera);
  gameCamera->SetPosition(qzVector3(40, 50, 60));
  gameCamera->SetOrientation(qzQuaternion::FromAxisAngle(qzVector3(0, 1, 0), 0.8f));
  gameCamera->Update();
  session->camera = gameCamera;
  Render().SetFrameConstants(&camera);
  // The session lets go of the camera before the checks; the matrix compared below is already
  // stored in the world.
  session->camera = nullptr;
  // The camera's world pose (its view inverted) first, then the scale.
  const glm::mat4 view = Mathematical(static_cast<qzCamera*>(gameCamera)->View());
  ExpectMatrixNear(StoredMatrix(World(), u"DirtMapMatrix"), glm::inverse(view) * d, "with the game camera");
}

}  // namespace
