#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>

#include "render/shaders/shader_file.h"
#include "render/video/buffers.h"
#include "render/video/texture.h"
#include "tests/render/shaders/shader_draw_fixture.h"

namespace {

const char* kThreeFragments = R"(<Shader>
  <Style Name="Opaque"><Technique><Pass Index="0">
    <Fragment VShader="Flat.vsh" PShader="Flat.psh"/>
    <Fragment VShader="Flat.vsh" PShader="Flat.psh" Culling="CW"/>
    <Fragment VShader="Flat.vsh" PShader="Flat.psh" AlphaBlend="1"/>
  </Pass></Technique></Style>
  <Style Name="Other"><Technique><Pass><Fragment VShader="Flat.vsh" PShader="Flat.psh"/></Pass></Technique></Style>
</Shader>)";

// A parameter block with the variables Flat.vsh and Flat.psh read.
struct FlatBlock : qzShaderParams {
  FlatBlock() {
    world = AddVariable(u"World", qzShaderMatrix, false);
    colour = AddVariable(u"Colour", qzShaderVector4, false);
    base = AddVariable(u"Base", qzShaderTexture, false);
    SetMatrix(world, matrix);
    SetData(colour, rgba, 16);
  }
  int32_t world, colour, base;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float rgba[4] = {1, 0.5f, 0.25f, 1};
};

}  // namespace

// A shader file of one fragment with the Flat programs.
qzShaderInstance* ShaderDrawTest::LoadOne() {
  Write("Shaders/One.QZS",
        "<s><Style><Technique><Pass><Fragment VShader=\"Flat.vsh\" "
        "PShader=\"Flat.psh\"/></Pass></Technique></Style></s>");
  return Load("One.QZS");
}

TEST_F(ShaderDrawTest, DrawsOneDeviceCallPerFragmentAndCountsOnce) {
  Write("Shaders/Three.QZS", kThreeFragments);
  qzShaderInstance* instance = Load("Three.QZS");
  ASSERT_NE(instance->File(), nullptr);
  FlatBlock block;
  instance->SetParameterSource(&block);
  video_->BeginScene();
  video_->SetShader(instance, 0, 0);
  adapter_->ClearCalls();
  video_->DrawIndexed(qzRange{6, 30}, qzRange{2, 20}, sysPrimTriangleList);
  const qzVideoStatistics& stats = video_->Statistics();
  EXPECT_EQ(stats.DrawCalls, 3);
  EXPECT_EQ(stats.Primitives, 10);
  EXPECT_EQ(stats.Vertices, 20);
  EXPECT_EQ(Count("DrawIndexedPrimitive 4 0 2 20 6 10"), 3) << All();

  // Nothing drawn and nothing counted for these.
  const struct {
    const char* what;
    int32_t count;
    int32_t type;
  } nothing[] = {{"two vertices of a triangle list", 2, sysPrimTriangleList},
                 {"a type outside 1 to 6", 30, 7},
                 {"a strip of one vertex", 1, sysPrimTriangleStrip}};
  for (const auto& c : nothing) {
    video_->Draw(qzRange{0, c.count}, c.type);
    EXPECT_EQ(stats.DrawCalls, 3) << c.what;
    EXPECT_EQ(stats.Vertices, 20) << c.what;
  }
  // An unknown style draws nothing, though the call's primitives count.
  video_->SetShader(instance, 0, ShaderStyleId(u"Nothing"));
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  EXPECT_EQ(stats.DrawCalls, 3);
  EXPECT_EQ(stats.Primitives, 11);
  video_->SetShader(instance, 0, ShaderStyleId(u"Other"));
  video_->Draw(qzRange{3, 4}, sysPrimLineList);
  EXPECT_EQ(stats.DrawCalls, 4);
  EXPECT_EQ(stats.Primitives, 13);
  EXPECT_EQ(Count("DrawPrimitive 2 3 2"), 1) << All();
  video_->SetShader(nullptr, 0, 0);
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  EXPECT_EQ(stats.DrawCalls, 4) << "no instance, no draw";
  video_->BeginScene();
  EXPECT_EQ(stats.DrawCalls, 0);
}

// A repeated draw sends nothing but the draw itself: redundant state is
// what a frame of many instances would spend its time on.
TEST_F(ShaderDrawTest, RepeatedDrawsSendNoRedundantState) {
  Write("Shaders/Three.QZS", kThreeFragments);
  qzShaderInstance* instance = Load("Three.QZS");
  FlatBlock block;
  instance->SetParameterSource(&block);
  video_->SetShader(instance, 0, 0);
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  EXPECT_GT(Count("SetVertexShaderConstants"), 0) << All();
  EXPECT_GE(Count("SetRenderState 22 2"), 1) << "the second fragment culls clockwise";
  adapter_->ClearCalls();
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  // The three fragments differ only in culling and blending: those states
  // toggle, everything else stays.
  for (const std::string& call : Calls()) {
    EXPECT_TRUE(call.rfind("DrawPrimitive", 0) == 0 || call.rfind("SetRenderState 22 ", 0) == 0 ||
                call.rfind("SetRenderState 27 ", 0) == 0 || call.rfind("SetRenderState 19 ", 0) == 0 ||
                call.rfind("SetRenderState 20 ", 0) == 0)
        << call;
  }
  EXPECT_EQ(Count("DrawPrimitive"), 3);

  // One fragment alone: the second draw is the draw call only.
  qzShaderInstance* one = LoadOne();
  one->SetParameterSource(&block);
  video_->SetShader(one, 0, 0);
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  adapter_->ClearCalls();
  for (int i = 0; i < 5; ++i) video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  EXPECT_EQ(Calls().size(), 5u) << All();
}

TEST_F(ShaderDrawTest, ConstantsUploadOnlyChangedBytes) {
  qzShaderInstance* instance = LoadOne();
  FlatBlock block;
  instance->SetParameterSource(&block);
  video_->SetShader(instance, 0, 0);
  video_->BeginScene();
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  const qzVideoStatistics& stats = video_->Statistics();
  EXPECT_EQ(stats.ConstantUploads, 2) << "World and Colour";
  EXPECT_EQ(stats.ConstantSkips, 0);

  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  EXPECT_EQ(stats.ConstantUploads, 2) << "unchanged variables count nothing";
  EXPECT_EQ(stats.ConstantSkips, 0);

  block.SetData(block.colour, block.rgba, 16);  // new version, same bytes
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  EXPECT_EQ(stats.ConstantUploads, 2);
  EXPECT_EQ(stats.ConstantSkips, 1);

  block.rgba[0] = 0.0f;
  block.SetData(block.colour, block.rgba, 16);
  adapter_->ClearCalls();
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  EXPECT_EQ(stats.ConstantUploads, 3);
  EXPECT_EQ(Count("SetPixelShaderConstants 0 16"), 1) << All();
}

// The variable of the id is destroyed and a new one made in its memory, as
// when a block is freed and the allocator gives the next block's variable
// the same address: same name, a change counter starting from 0 again.
void RemakeInPlace(qzShaderParams& block, int32_t id) {
  qzShaderVariable* variable = block.Find(id);
  const qzShaderVariable gone = *variable;
  variable->~qzShaderVariable();
  auto* next = new (variable) qzShaderVariable;
  next->name = gone.name;
  next->id = gone.id;
  next->kind = gone.kind;
  next->sizeAndFlags = qzShaderSizeFlag;
  next->owner = gone.owner;
}

TEST_F(ShaderDrawTest, ANewVariableWhereAnOldOneWasIsDrawnWithItsOwnValue) {
  // The device holds the old object's World; the new object, whose World
  // variable stands at the same address with the same change counter, must
  // not be drawn with it. Both for program constants and for the transforms
  // of the fixed-function pipeline.
  Write("Shaders/FixedV.QZLS", "<Root/>");
  Write("Shaders/FixedP.QZLS", "<Root><Stage/></Root>");
  Write("Shaders/Fixed.QZS",
        "<s><Style><Technique><Pass><Fragment VShader=\"FixedV.QZLS\" "
        "PShader=\"FixedP.QZLS\"/></Pass></Technique></Style></s>");
  const struct {
    const char* shader;
    const char* sentAtScale2;
  } cases[] = {{"One.QZS", "SetVertexShaderConstants 0 64"},
               {"Fixed.QZS", "SetTransform 256 2,0,0,0 0,2,0,0 0,0,2,0 0,0,0,1"}};
  LoadOne();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shader);
    qzShaderInstance* instance = Load(c.shader);
    FlatBlock block;
    instance->SetParameterSource(&block);
    video_->SetShader(instance, 0, 0);
    video_->BeginScene();
    video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
    ASSERT_EQ(block.Find(block.world)->version, 1);

    RemakeInPlace(block, block.world);
    for (int i : {0, 5, 10}) block.matrix[i] = 2.0f;
    block.SetMatrix(block.world, block.matrix);
    ASSERT_EQ(block.Find(block.world)->version, 1) << "the same counter as the variable that went";
    instance->SetParameterSource(&block);  // bound to the new object
    adapter_->ClearCalls();
    video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
    EXPECT_EQ(Count(c.sentAtScale2), 1) << All();
  }
}

// A mesh makes itself its shader's source on every draw, which clears every
// binding cache: a variable its block lacks must be noticed once, not on
// every draw of every frame (a flood that filled the log). A miss while the
// log takes no notices is not counted as noticed.
TEST_F(ShaderDrawTest, MissingVariablesAreNoticedOnceThoughEveryDrawSetsTheSource) {
  Write("Shaders/FixedP.QZLS", R"(<Root><Stage Texture="Base"/></Root>)");
  Write("Shaders/Fixed.QZS", R"(<s><Style><Technique><Pass>
      <Fragment VShader="Flat.vsh" PShader="FixedP.QZLS"/></Pass></Technique></Style></s>)");
  LoadOne();
  // The second file's vertex program is the one the first loaded, which has
  // told of its missing World already.
  const struct {
    const char* shader;
    std::vector<std::string> notices;
  } cases[] = {{"One.QZS",
                {"VertexShader Constant World not found", "PixelShader Constant Colour not found",
                 "PixelShader Constant Base not found"}},
               {"Fixed.QZS", {"PixelShader Constant Base not found"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shader);
    qzShaderInstance* instance = Load(c.shader);
    qzShaderParams empty;
    const auto draw = [&](qzShaderParams* source) {
      instance->SetParameterSource(source);
      video_->SetShader(instance, 0, 0);
      video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
    };
    g_logHub->RecomputeLevel();
    ASSERT_LT(g_logHub->Level(), 1) << "the log takes no notices before the capture";
    draw(&empty);
    LogCapture log;
    g_logHub->RecomputeLevel();
    for (int i = 0; i < 3; ++i) draw(&empty);
    EXPECT_EQ(log.lines, c.notices);
    FlatBlock block;
    draw(&block);
    draw(&empty);
    EXPECT_EQ(log.lines, c.notices) << "found in a full block, not noticed again after";
  }
}

TEST_F(ShaderDrawTest, InstancesShareFilesAndSelectStylesAndTechniques) {
  Write("Shaders/Levels.QZS", R"(<s>
      <Style Name="A"><Technique DetailID="0"/><Technique DetailID="3"/><Technique DetailID="10"/></Style>
      <Style Name="B"/></s>)");
  const size_t before = qzShaderInstance::LoadedFileCount();
  auto first = std::make_unique<qzShaderInstance>(video_.get(), u"Levels.QZS");
  auto second = std::make_unique<qzShaderInstance>(video_.get(), u"Levels.QZS");
  EXPECT_EQ(first->File(), second->File());
  EXPECT_EQ(qzShaderInstance::LoadedFileCount(), before + 1);
  EXPECT_EQ(first->File()->useCount, 2);

  const struct {
    int32_t detail;
    int32_t technique;
  } cases[] = {{5, 2}, {11, 2}, {3, 1}, {0, 0}, {-4, 0}};
  for (const auto& c : cases) {
    first->SelectTechnique(c.detail);
    EXPECT_EQ(first->SelectedTechnique(0), c.technique) << "detail " << c.detail;
  }
  EXPECT_TRUE(first->SelectStyle(u"B"));
  EXPECT_EQ(first->CurrentStyle(), 1);
  EXPECT_EQ(first->SelectedTechnique(1), -1) << "a style without techniques";
  EXPECT_EQ(first->HasValidTechnique(0), -1);
  EXPECT_FALSE(first->SelectStyle(u"b")) << "names compare exactly";
  EXPECT_TRUE(first->SelectStyleById(ShaderStyleId(u"A")));
  EXPECT_EQ(first->CurrentStyle(), 0);
  EXPECT_FALSE(first->SetStyleIndex(7));
  EXPECT_EQ(first->StyleIndexById(0), -2);
  EXPECT_EQ(first->StyleIndexById(12345), -1);
  qzWideString name;
  first->GetName(name);
  EXPECT_EQ(name, u"SHADERS\\LEVELS.QZS");

  first.reset();
  EXPECT_EQ(qzShaderInstance::LoadedFileCount(), before + 1);
  second.reset();
  EXPECT_EQ(qzShaderInstance::LoadedFileCount(), before) << "the last instance deletes the file";

  LogCapture log;
  qzShaderInstance* missing = Load("Nowhere.QZS");
  EXPECT_EQ(missing->File(), nullptr);
  EXPECT_EQ(missing->CurrentStyle(), -1);
  EXPECT_EQ(missing->GetFragmentCount(0, -2), 0);
  EXPECT_EQ(missing->StyleIndexById(0), -1);
  EXPECT_TRUE(log.Saw("ShaderFactory: Shader ^1Nowhere.QZS^7 not found!"));
}

TEST_F(ShaderDrawTest, TechniquesAreChosenByDetailAndFallForwardWhenInvalid) {
  // Technique k draws with program file k; "Bad" has no pixel program.
  const std::string ok = "<Pass><Fragment VShader=\"Flat.vsh\" PShader=\"Flat.psh\"/></Pass>";
  const std::string bad = "<Pass><Fragment VShader=\"Flat.vsh\"/></Pass>";
  Write("Shaders/Detail.QZS", "<s><Style Name=\"S\"><Technique DetailID=\"1\">" + ok +
                                  "</Technique><Technique DetailID=\"2\">" + ok +
                                  "</Technique><Technique DetailID=\"3\">" + ok + "</Technique></Style></s>");
  const struct {
    int32_t level;
    int32_t selected;
  } levels[] = {{2, 1}, {5, 2}, {0, 0}, {1, 0}};
  for (const auto& c : levels) {
    video_->SetShaderDetail(c.level);
    qzShaderInstance* instance = Load("Detail.QZS");
    video_->SetShader(instance, 0, 0);
    video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
    EXPECT_EQ(instance->SelectedTechnique(0), c.selected) << "level " << c.level;
    EXPECT_EQ(instance->HasValidTechnique(0), 1);
  }
  video_->SetShaderDetail(0);

  Write("Shaders/Fallback.QZS",
        "<s><Style Name=\"Fall\"><Technique>" + bad + "</Technique><Technique>" + ok + "</Technique></Style></s>");
  qzShaderInstance* fallback = Load("Fallback.QZS");
  video_->SetShader(fallback, 0, 0);
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  EXPECT_EQ(fallback->SelectedTechnique(0), 1) << "falls forward to the next technique";

  Write("Shaders/Broken.QZS",
        "<s><Style Name=\"Gone\"><Technique>" + bad + "</Technique><Technique>" + bad + "</Technique></Style></s>");
  qzShaderInstance* broken = Load("Broken.QZS");
  video_->SetShader(broken, 0, 0);
  LogCapture log;
  video_->BeginScene();
  for (int i = 0; i < 3; ++i) video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  EXPECT_EQ(log.Count("Shader 'SHADERS\\BROKEN.QZS', style 'Gone' failed to validate"), 1);
  EXPECT_EQ(broken->SelectedTechnique(0), -1);
  EXPECT_EQ(video_->Statistics().DrawCalls, 0);

  // A device that refuses the state fails validation too.
  Device()->validateResult = sysErrFail;
  video_->SetShaderDetail(0);  // clears every validation
  EXPECT_EQ(fallback->HasValidTechnique(0), 0);
  fallback->SelectTechnique(0);
  EXPECT_EQ(fallback->Validate(), -1);
}

TEST_F(ShaderDrawTest, TechniquesBeyondTheDevicesProfileFallBack) {
  // Technique 0 asks for more than the device's profile gives, technique 1
  // for little: the first is refused like a failed compile and the second
  // drawn. On a device that has enough, technique 0 is drawn.
  std::string many;
  for (int i = 0; i < 7; ++i) many += "sampler2D T" + std::to_string(i) + ";\n";
  many += "float4 main(float2 uv : TEXCOORD0) : COLOR { return 0";
  for (int i = 0; i < 7; ++i) many += " + tex2D(T" + std::to_string(i) + ", uv)";
  many += "; }\n";
  const struct {
    const char* what;
    std::function<void(sysDeviceCaps&)> device;
    const char* vertex;
    const char* pixel;
    std::string text;
  } cases[] = {
      {"nine pixel constants on ps_1_4", [](sysDeviceCaps& c) { c.pixelShaderVersion = sysPixelShaderVersion(1, 4); },
       "Flat.vsh", "Constants.psh",
       "#define COMPILE_TARGET ps_2_0\nfloat4 C[9];\n"
       "float4 main() : COLOR { float4 s = 0; for (int i = 0; i < 9; ++i) s += C[i]; return s; }\n"},
      {"seven samplers on ps_1_4", [](sysDeviceCaps& c) { c.pixelShaderVersion = sysPixelShaderVersion(1, 4); },
       "Flat.vsh", "Samplers.psh", many},
      {"more vertex constants than the device has", [](sysDeviceCaps& c) { c.maxVertexShaderConst = 96; },
       "Registers.vsh", "Flat.psh",
       "float4 A[100];\nfloat4 main(float4 p : POSITION, float i : TEXCOORD0) : POSITION { return p * A[(int)i]; }\n"},
      {"more fixed-function stages than the device blends", [](sysDeviceCaps& c) { c.maxTextureBlendStages = 4; },
       "Flat.vsh", "Stages.QZLS", "<Root><Stage/><Stage/><Stage/><Stage/></Root>"},
  };
  int round = 0;
  for (const auto& c : cases) {
    for (bool enough : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (enough ? ", on a device that has enough" : ""));
      // Programs are kept by file: each device gets files of its own.
      const std::string suffix = std::to_string(++round);
      const bool pixel = std::string(c.pixel) != "Flat.psh";
      const std::string file = (pixel ? c.pixel : c.vertex);
      const std::string named = file.substr(0, file.find('.')) + suffix + file.substr(file.find('.'));
      Write("Shaders/" + named, c.text);
      const std::string heavy =
          pixel ? "VShader=\"Flat.vsh\" PShader=\"" + named + "\"" : "VShader=\"" + named + "\" PShader=\"Flat.psh\"";
      Write("Shaders/Try" + suffix + ".QZS", "<s><Style><Technique><Pass><Fragment " + heavy +
                                                 "/></Pass></Technique><Technique><Pass><Fragment VShader=\"Flat.vsh\" "
                                                 "PShader=\"Flat.psh\"/></Pass></Technique></Style></s>");
      script_ = sysRecordingScript{};
      if (!enough) c.device(script_.caps);
      RemakeVideo();
      LogCapture log;
      qzShaderInstance* instance = Load("Try" + suffix + ".QZS");
      FlatBlock block;
      instance->SetParameterSource(&block);
      video_->SetShader(instance, 0, 0);
      video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
      const std::string first = log.lines.empty() ? "" : log.lines.front();
      EXPECT_EQ(instance->SelectedTechnique(0), enough ? 0 : 1) << first;
      EXPECT_EQ(log.Saw("does not compile"), !enough && file.find(".QZLS") == std::string::npos) << first;
    }
  }
}

TEST_F(ShaderDrawTest, FixedFunctionDescriptionsReachTheDevice) {
  Write("Shaders/LitV.QZLS", R"(<Root Lighting="1"><Stage TexTransform="FixedTex"/><Fogging/><Specular/>
      <Light Type="Directional" Ambient="Sun.Ambient" Diffuse="Sun.Diffuse" Specular="Sun.Specular" Direction="Sun.Direction"/>
      <Light Type="Directional" Diffuse="Sun.Diffuse" Specular="Sun.Specular" Direction="Sun.Direction"/>
      <Light Type="Sideways"/></Root>)");
  Write("Shaders/LitP.QZLS", R"(<Root><Stage Texture="Base" ColorOp="Modulate2x"/></Root>)");
  Write("Shaders/Lit.QZS",
        "<s><Style><Technique><Pass><Fragment VShader=\"LitV.QZLS\" "
        "PShader=\"LitP.QZLS\"/></Pass></Technique></Style></s>");
  qzShaderInstance* instance = Load("Lit.QZS");
  qzShaderParams block;
  const float emissive[4] = {0.25f, 0.5f, 0.0f, 1.0f};
  const float shininess = 2.0f;
  const float fog[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const float white[4] = {1, 1, 1, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1}, direction[4] = {0, -1, 0, 0};
  // World moves x by 5; stored transposed, the translation sits in column 3.
  const float worldStored[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const struct {
    const char16_t* name;
    const void* data;
    uint32_t size;
  } variables[] = {{u"MatEmissive", emissive, 16}, {u"MatShininess", &shininess, 4}, {u"MatAmbient", white, 16},
                   {u"MatDiffuse", white, 16},     {u"FogColor", fog, 16},           {u"Sun.Ambient", grey, 16},
                   {u"Sun.Diffuse", white, 16},    {u"Sun.Specular", grey, 16},      {u"Sun.Direction", direction, 16},
                   {u"World", worldStored, 64}};
  for (const auto& v : variables) block.SetData(block.AddVariable(v.name, qzShaderData, false), v.data, v.size);
  instance->SetParameterSource(&block);
  video_->SetShader(instance, 0, 0);
  adapter_->ClearCalls();
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);

  // The material: ambient = MatEmissive, diffuse = 1 - MatEmissive, the other
  // material variables ignored, power 16 x shininess.
  EXPECT_EQ(Count("SetMaterial diffuse=0.75,0.5,1,1 ambient=0.25,0.5,0,1 specular=1,1,1,0 "
                  "emissive=0,0,0,1 power=32"),
            1)
      << All();
  // Specular doubled for light 0 only; directions negated; the unknown type never sent.
  EXPECT_EQ(Count("SetLight 0 type=3 diffuse=1,1,1,1 specular=1,1,1,2 ambient=0.5,0.5,0.5,1 "
                  "direction=-0,1,-0"),
            1)
      << All();
  EXPECT_EQ(Count("SetLight 1 type=3 diffuse=1,1,1,1 specular=0,0,0,0 ambient=0,0,0,0"), 1) << All();
  EXPECT_EQ(Count("SetLight 2"), 0);
  EXPECT_EQ(Count("LightEnable"), 2);
  // Linear fog from 1 to 10000 in the fog colour.
  uint32_t one = 0, far = 0;
  const float oneF = 1.0f, farF = 10000.0f;
  std::memcpy(&one, &oneF, 4);
  std::memcpy(&far, &farF, 4);
  EXPECT_EQ(Count("SetRenderState 28 1"), 1);
  EXPECT_EQ(Count("SetRenderState 140 3"), 1);
  EXPECT_EQ(Count("SetRenderState 36 " + std::to_string(one)), 1);
  EXPECT_EQ(Count("SetRenderState 37 " + std::to_string(far)), 1);
  EXPECT_EQ(Count("SetRenderState 34 4294901760"), 1) << "opaque red";
  EXPECT_EQ(Count("SetRenderState 137 1"), 1);
  EXPECT_EQ(Count("SetRenderState 29 1"), 1);
  // The world matrix transposed back: translation in row 3. View and
  // projection are missing: identity.
  EXPECT_EQ(Count("SetTransform 256 1,0,0,0 0,1,0,0 0,0,1,0 5,0,0,1"), 1) << All();
  EXPECT_EQ(Count("SetTransform 2 1,0,0,0 0,1,0,0 0,0,1,0 0,0,0,1"), 1);
  EXPECT_EQ(Count("SetTransform 16 1,0,0,0"), 1) << "the missing texture matrix: identity";
  // The pixel stage, and the stage after it disabled.
  EXPECT_EQ(Count("SetTextureStageState 0 1 5"), 1);
  EXPECT_EQ(Count("SetTextureStageState 1 1 1"), 1);
  EXPECT_EQ(Count("SetTextureStageState 1 4 1"), 1);

  adapter_->ClearCalls();
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  EXPECT_EQ(Calls().size(), 1u) << "nothing changed, nothing sent:\n" << All();
}

// The debug primitives draw from memory through "qzLine.QZS" with the
// matrices of the block the viewport was set with, one device draw per
// fragment, and leave the statistics as they were. The shader is compiled at
// the first debug primitive, not with the device: a game that draws none
// never starts the HLSL translator on its way to the first frame.
TEST_F(ShaderDrawTest, DebugPrimitivesDrawFromMemoryAndCountNothing) {
  const qzVector3 a{0, 0, 0}, b{1, 2, 3}, c{3, 2, 1};
  const qzColour red{1, 0, 0, 1};
  video_->DrawDebugLine(a, b, red);
  EXPECT_EQ(Count("DrawPrimitiveUP"), 0) << "no debug-line file, nothing drawn";

  CopySampleShaders(dir_.Path());
  RemakeVideo();
  EXPECT_EQ(Count("CreateVertexShader"), 0) << "no program compiled with the device:\n" << All();
  std::unique_ptr<qzVertexBuffer> buffer(video_->CreateVertexBuffer(16, 4, false, true));
  video_->SetVertexBuffer(0, buffer.get());
  video_->SetVertexBuffer(1, buffer.get());
  qzShaderParams camera;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
  camera.SetMatrix(camera.AddVariable(u"View", qzShaderMatrix, false), half);
  camera.SetMatrix(camera.AddVariable(u"Proj", qzShaderMatrix, false), identity);
  video_->SetViewport(&camera, qzRect{0, 0, 64, 48}, 0.0f, 1.0f);
  video_->BeginScene();
  FlatBlock flat;
  qzShaderInstance* instance = LoadOne();
  instance->SetParameterSource(&flat);
  video_->SetShader(instance, 0, 0);
  video_->Draw(qzRange{0, 3}, sysPrimTriangleList);
  const qzVideoStatistics before = video_->Statistics();
  adapter_->ClearCalls();

  LogCapture log;
  video_->DrawDebugLine(a, b, red);
  EXPECT_EQ(Count("CreateVertexShader"), 1) << "the debug-line program, at its first use\n" << All();
  EXPECT_EQ(Count("SetStreamSource 0 null"), 1) << All();
  EXPECT_EQ(Count("SetStreamSource 1 null"), 1);
  EXPECT_EQ(Count("SetVertexDeclaration set"), 1);
  EXPECT_EQ(Count("SetVertexShaderConstants"), 2) << "View and Proj from the viewport's block\n" << All();
  EXPECT_EQ(Count("DrawPrimitiveUP 2 1 16"), 1) << All();
  video_->DrawDebugPoint(a, red);
  video_->DrawDebugTriangle(a, b, c, red);
  EXPECT_EQ(Count("DrawPrimitiveUP 1 1 16"), 1);
  EXPECT_EQ(Count("DrawPrimitiveUP 4 1 16"), 1);
  EXPECT_EQ(Count("Draw"), 3) << "nothing else drawn:\n" << All();
  EXPECT_FALSE(log.Saw("not found")) << log.lines.front();
  const qzVideoStatistics& after = video_->Statistics();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "statistics untouched";
}

// Prepare tells the textures a pixel program would bind that they are about
// to be used; Dump lists the program and what each of its inputs finds.
TEST_F(ShaderDrawTest, PixelProgramsPrepareTheirTexturesAndDumpTheirInputs) {
  Write("Shaders/FixedP.QZLS", R"(<Root><Stage Texture="Base"/><Stage/></Root>)");
  Write("Shaders/Both.QZS", R"(<s><Style><Technique><Pass>
      <Fragment VShader="Flat.vsh" PShader="Flat.psh"/>
      <Fragment VShader="Flat.vsh" PShader="FixedP.QZLS"/></Pass></Technique></Style></s>)");
  qzShaderInstance* instance = Load("Both.QZS");
  ASSERT_NE(instance->File(), nullptr);
  const auto& fragments = instance->File()->Styles()[0].techniques[0].passes[0].fragments;
  qzPixelProgram* hlsl = fragments[0].pixelProgram;
  qzPixelProgram* fixed = fragments[1].pixelProgram;
  ASSERT_NE(hlsl, nullptr);
  ASSERT_NE(fixed, nullptr);
  qzTextureDesc desc;
  desc.width = desc.height = desc.textureWidth = desc.textureHeight = 4;
  desc.levels = 1;
  std::unique_ptr<qzTexture> texture(video_->CreateTexture(&desc));
  texture->SetName(u"Textures\\Stone.QZT");
  FlatBlock block;
  block.SetTexture(block.base, texture.get());
  qzBindingCache cache;

  adapter_->ClearCalls();
  hlsl->Prepare(&block, cache);
  fixed->Prepare(&block, cache);
  EXPECT_EQ(Count("PreLoad"), 2) << All();

  LogCapture log;
  qzShaderParams empty;
  hlsl->Prepare(&empty, cache);
  EXPECT_EQ(log.Count("PixelShader Constant Base not found"), 1);
  hlsl->Dump(&block);
  hlsl->Dump(&empty);
  const std::vector<std::string> expected = {"PixelShader Constant Base not found",
                                             "PShader = SHADERS\\FLAT.PSH",
                                             "Using Textures\\Stone.QZT",
                                             "PShader = SHADERS\\FLAT.PSH",
                                             "PixelShader Constant Colour not found",
                                             "PixelShader Constant Base not found"};
  EXPECT_EQ(log.lines, expected);
}

// Draws start where the streaming buffers put their last batch (the base
// vertex of stream 0 and the index buffer's base index), and a mesh drawn
// again with nothing changed sends the draw alone.
TEST_F(ShaderDrawTest, DrawsStartAtTheBuffersBasesAndRepeatOnlyTheDraw) {
  qzShaderInstance* instance = LoadOne();
  FlatBlock block;
  qzTextureDesc desc;
  desc.width = desc.height = desc.textureWidth = desc.textureHeight = 4;
  desc.levels = 1;
  std::unique_ptr<qzTexture> texture(video_->CreateTexture(&desc));
  block.SetTexture(block.base, texture.get());
  instance->SetParameterSource(&block);
  std::unique_ptr<qzStreamingBuffer> vertices(video_->NewStreamingVertexBuffer(16, 64, true));
  std::unique_ptr<qzStreamingBuffer> indices(video_->NewStreamingIndexBuffer(64, 64, true));
  std::unique_ptr<qzVertexFormat> format(
      video_->CreateVertexFormat({{0, 0, sysDeclTypeFloat4, 0, sysDeclUsagePosition, 0}}));
  for (int batch = 0; batch < 2; ++batch) {
    ASSERT_NE(vertices->Begin(4), nullptr);
    vertices->End();
    ASSERT_NE(indices->Begin(6), nullptr);
    indices->End();
  }
  const auto bindAndDraw = [&] {
    adapter_->ClearCalls();
    video_->SetVertexBuffer(0, vertices->vertices);
    video_->SetIndexBuffer(indices->indices);
    video_->SetVertexFormat(format.get());
    video_->SetShader(instance, 0, 0);
    video_->DrawIndexed(qzRange{1, 3}, qzRange{0, 4}, sysPrimTriangleList);
  };
  bindAndDraw();
  EXPECT_EQ(Count("DrawIndexedPrimitive 4 4 0 4 7 1"), 1) << All();
  EXPECT_EQ(Count("SetTexture 0 set"), 1) << "Base, through the pixel program's sampler";
  EXPECT_EQ(Count("SetSamplerState 0 "), 9) << All();
  video_->Draw(qzRange{2, 3}, sysPrimTriangleList);
  EXPECT_EQ(Count("DrawPrimitive 4 6 1"), 1) << All();

  bindAndDraw();
  EXPECT_EQ(All(), "DrawIndexedPrimitive 4 4 0 4 7 1\n");
}
