/*
 * Feeds small XML shader documents to qzShaderFile and checks the tree of styles, techniques,
 * passes and fragments it builds, the programs its fragments point to and the lines it logs. Most
 * documents are passed as text through Load; programs, includes and one document are real files in
 * the game folder, which must be written before the document naming them is loaded. The program
 * cache outlives a single file, so tests compare its count with an earlier one. The last test
 * checks CompileTarget alone, without a folder.
 */
#include "render/shaders/shader_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render/shaders/shader_params.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/render/shaders/shader_folder.h"

namespace {

// Supplies a vertex and a pixel program that compile, so a null program in a test comes from the
// file that test names.
class ShaderFileTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    UseShaderFolder();
    Write("Shaders/Plain.vsh",
          "float4x4 World;\nfloat4 main(float4 p : POSITION) : POSITION { return mul(p, World); }\n");
    Write("Shaders/Plain.psh", "float4 Colour;\nfloat4 main() : COLOR { return Colour; }\n");
  }

  // The name is only a label for the log, since the text comes from memory. The length is passed
  // explicitly, so an empty document arrives as zero bytes.
  std::unique_ptr<qzShaderFile> Load(const std::string& text) {
    return std::make_unique<qzShaderFile>(nullptr, u"SHADERS\\TEST.QZS", text.data(), text.size());
  }
};

const qzShaderFragment& OnlyFragment(const qzShaderFile& file) {
  // Uses at(), so a document that lost a level throws instead of reading past a vector. The
  // reference points into the file, which must stay alive while it is used.
  return file.Styles().at(0).techniques.at(0).passes.at(0).fragments.at(0);
}

// Bitwise CRC (polynomial 0x04C11DB7, most significant bit first, register 0),
// written apart from the engine's table-driven one.
uint32_t Crc(const std::vector<uint8_t>& bytes) {
  uint32_t r = 0;
  for (uint8_t b : bytes) {
    // Each byte enters at the top of the register, because the most significant bit is consumed
    // first.
    r ^= static_cast<uint32_t>(b) << 24;
    // A set top bit is shifted out and the polynomial mixed in. For the single byte 0x01 the
    // register starts at 0x01000000, reaches 0x80000000 after seven shifts, and the eighth gives
    // 0x04C11DB7.
    for (int i = 0; i < 8; ++i) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
  }
  return r;
}

}  // namespace

TEST_F(ShaderFileTest, FragmentAttributesAndTheirDefaults) {
  // Captures both loads below, so the last check covers the default fragment as well as the full
  // one.
  LogCapture log;
  auto defaults = Load("<Shader><Style><Technique><Pass><Fragment/></Pass></Technique></Style></Shader>");
  const qzShaderFragment& d = OnlyFragment(*defaults);
  EXPECT_EQ(d.vertexProgram, nullptr);
  EXPECT_EQ(d.pixelProgram, nullptr);
  // The fields hold Direct3D 9 enumeration numbers: cull 3 is counter-clockwise, compare 4 is
  // less-or-equal and 8 is always, stencil operation 1 is keep.
  EXPECT_EQ(d.cullMode, 3);
  EXPECT_EQ(d.depthWrite, 1);
  EXPECT_EQ(d.depthTest, 4);
  EXPECT_EQ(d.alphaTest, 8);
  EXPECT_EQ(d.alphaReference, 255);
  EXPECT_EQ(d.stencilTest, 8);
  EXPECT_EQ(d.stencilFail, 1);
  // Ordinary transparency: source alpha (5) and inverse source alpha (6). The separate alpha
  // factors start at one (2) and zero (1).
  EXPECT_EQ(d.sourceBlend, 5);
  EXPECT_EQ(d.destinationBlend, 6);
  EXPECT_EQ(d.alphaSourceBlend, 2);
  EXPECT_EQ(d.alphaDestinationBlend, 1);
  EXPECT_EQ(d.blendOperation, 1);

  // Names and values in any letter case; enumeration names as whole words.
  auto file = Load(R"(<x><STYLE Name="s"><technique><pass><fragment
      culling="cw" zbias="-0.5" ZSlopeBias="2.25" ZWrite="0" ZTest="greaterequal"
      AlphaTest="Greater" RefAlpha="300" StencilEnable="7" StencilFail="IncrSat"
      StencilZFail="decr" StencilPass="Set" StencilTest="NotEqual" StencilEnable2="1"
      StencilFail2="Invert" StencilZFail2="Zero" StencilPass2="Incr" StencilTest2="Never"
      RefStencil="-1" StencilMask="15" StencilWriteMask="240" AlphaBlend="1" SrcBlend="One"
      DestBlend="InvBlendFactor" SeperateAlphaBlend="1" SrcBlendAlpha="DestColor"
      DestBlendAlpha="BothInvSrcAlpha" TSSTransform1="3" TSSProject1="whatever"
      TSSTransform3="2" Unknown="1"/></pass></technique></STYLE></x>)");
  const qzShaderFragment& f = OnlyFragment(*file);
  EXPECT_EQ(f.cullMode, 2);
  EXPECT_EQ(f.depthBias, -0.5f);
  EXPECT_EQ(f.slopeScaledDepthBias, 2.25f);
  EXPECT_EQ(f.depthWrite, 0);
  EXPECT_EQ(f.depthTest, 7);
  EXPECT_EQ(f.alphaTest, 5);
  // The reference keeps only its low byte: 300 becomes 44.
  EXPECT_EQ(f.alphaReference, 300 & 0xFF);
  // Stored as a flag, so the 7 in the document becomes 1.
  EXPECT_EQ(f.stencilEnable, 1);
  EXPECT_EQ(f.stencilFail, 4);
  EXPECT_EQ(f.stencilDepthFail, 8);
  // The document's word Set stands for Direct3D's replace operation, number 3.
  EXPECT_EQ(f.stencilPass, 3);
  EXPECT_EQ(f.stencilTest, 6);
  EXPECT_EQ(f.twoSidedStencil, 1);
  EXPECT_EQ(f.backStencilFail, 6);
  EXPECT_EQ(f.backStencilDepthFail, 2);
  EXPECT_EQ(f.backStencilPass, 7);
  EXPECT_EQ(f.backStencilTest, 1);
  // The same low-byte rule turns -1 into 255.
  EXPECT_EQ(f.stencilReference, 255);
  EXPECT_EQ(f.stencilMask, 15);
  EXPECT_EQ(f.stencilWriteMask, 240);
  EXPECT_EQ(f.alphaBlend, 1);
  EXPECT_EQ(f.sourceBlend, 2);
  EXPECT_EQ(f.destinationBlend, 15);
  EXPECT_EQ(f.separateAlphaBlend, 1);
  EXPECT_EQ(f.alphaSourceBlend, 9);
  EXPECT_EQ(f.alphaDestinationBlend, 13);
  EXPECT_EQ(f.transformFlags[0], 0u);
  // The projected flag is 256 and the coordinate count 3, giving 259. The text "whatever" still
  // turns projection on, so TSSProject1 need not be a number.
  EXPECT_EQ(f.transformFlags[1], 259u) << "3 coordinates, projected";
  EXPECT_EQ(f.transformFlags[3], 2u);
  // The attribute named Unknown is passed over without this report; only a bad value for a
  // recognised attribute earns one.
  EXPECT_FALSE(log.Saw("known value")) << log.All();
}

// Unknown enumeration names are refused with a line naming the file, and the
// field keeps its default: 0x7FFFFFFF taken to the device is no state it
// knows, and the draw would silently use whatever it made of it.
TEST_F(ShaderFileTest, UnknownValuesKeepTheDefaultAndAreReported) {
  const struct {
    const char* attribute;
    const char* value;
    // A pointer to member lets one loop check a different field in each row. The last row shows
    // that an empty value counts as an unknown name too.
    int32_t qzShaderFragment::*field;
    int32_t expected;
  } cases[] = {
      {"ZTest", "LE", &qzShaderFragment::depthTest, 4},
      {"Culling", "both", &qzShaderFragment::cullMode, 3},
      {"SrcBlend", "SrcAlphaPlease", &qzShaderFragment::sourceBlend, 5},
      {"StencilPass", "", &qzShaderFragment::stencilPass, 1},
  };
  for (const auto& c : cases) {
    // A fresh capture for each row, so an earlier row's report can't satisfy this one.
    LogCapture log;
    auto file = Load(std::string("<s><Style><Technique><Pass><Fragment ") + c.attribute + "=\"" + c.value +
                     "\"/></Pass></Technique></Style></s>");
    EXPECT_EQ(OnlyFragment(*file).*c.field, c.expected) << c.attribute;
    EXPECT_TRUE(log.Saw("SHADERS\\TEST.QZS")) << c.attribute << ": " << log.All();
  }
}

TEST_F(ShaderFileTest, StylesTechniquesPassesAndTheirOwners) {
  // The first three elements stand outside a Style and must vanish. The single Define carries two
  // attributes, which become two macros in document order.
  auto file = Load(R"(<Root>
      <Technique/><Pass/><Fragment/>
      <Style Name="ab"><Technique DetailID="3"><Define A="1" B="x"/><Pass Index="2"/><Pass/>
        <Fragment/></Technique><Technique/></Style>
      <Style Name="Dup"/><Style Name="Dup"/><Style Name="Dup" Name2="x"/>
    </Root>)");
  const auto& styles = file->Styles();
  ASSERT_EQ(styles.size(), 4u) << "elements with no owner are ignored";
  EXPECT_EQ(styles[0].name, u"ab");
  // The ID is the CRC of the name's UTF-16 bytes, low byte first, XORed with their count: "ab" is
  // two characters, so four bytes.
  EXPECT_EQ(static_cast<uint32_t>(styles[0].id), Crc({0x61, 0x00, 0x62, 0x00}) ^ 4u);
  // Equal names give equal IDs, and both styles are kept, so an ID alone doesn't single out a
  // style.
  EXPECT_EQ(styles[1].id, styles[2].id);
  ASSERT_EQ(styles[0].techniques.size(), 2u);
  const qzShaderTechnique& t = styles[0].techniques[0];
  EXPECT_EQ(t.detailId, 3);
  EXPECT_EQ(styles[0].techniques[1].detailId, -1);
  ASSERT_EQ(t.macros.size(), 2u);
  EXPECT_EQ(t.macros[1].name, u"B");
  EXPECT_EQ(t.macros[1].value, u"x");
  ASSERT_EQ(t.passes.size(), 2u);
  EXPECT_EQ(t.passes[0].index, 2);
  EXPECT_EQ(t.passes[1].fragments.size(), 1u) << "a Fragment joins the last pass";
  // One bit for each pass Index: the first pass says 2 and the second has none, which counts as 0,
  // so the mask is 5.
  EXPECT_EQ(file->PassMask(0, 0), (1u << 2) | 1u);
  // The last argument is matched against Index, not position: 0 finds the second pass, which holds
  // the fragment, and 2 finds the empty first one.
  EXPECT_EQ(file->FragmentCount(0, 0, 0), 1);
  EXPECT_EQ(file->FragmentCount(0, 0, 2), 0);
  EXPECT_EQ(file->FragmentCount(0, 0, 9), 0) << "no pass 9: the first pass";
  EXPECT_EQ(file->FragmentCount(0, 1, 0), 0);
  EXPECT_EQ(file->PassMask(0, 1), 0u);
  // A style number past the end gives an empty mask rather than an error.
  EXPECT_EQ(file->PassMask(5, 0), 0u);
}

TEST_F(ShaderFileTest, MalformedXmlKeepsWhatCameBeforeTheError) {
  LogCapture log;
  auto file = Load("<a><Style Name=\"One\"/><Style Name=\"Two\"><Technique></Style><Style/>");
  // Two styles and not three: parsing stops at the bad end tag, so the Style after it is never
  // seen.
  EXPECT_EQ(file->Styles().size(), 2u);
  // The reason and place are Expat's: the name of the end tag that does not match.
  EXPECT_TRUE(log.Saw("D3D9Video: SHADERS\\TEST.QZS contains errors: mismatched tag on line 1 (at byte 53)"))
      << log.All();
}

// A document Expat refuses is reported with its reason, its line and the
// byte where it stopped, so the author finds the fault in a long file.
TEST_F(ShaderFileTest, BrokenDocumentsSayWhyAndWhere) {
  const struct {
    const char* text;
    // The byte offset counts from 0 over the whole text, line breaks included. In the third row
    // the unquoted b comes after 4 + 18 + 12 bytes, so it is byte 34.
    const char* tail;
  } cases[] = {
      {"", ": no element found on line 1"},  // no byte to point at
      {"<s><Style Name=\"a\"></s>", ": mismatched tag on line 1 (at byte 21)"},
      {"<s>\n<Style Name=\"a\"/>\n<Style Name=b/></s>", ": not well-formed (invalid token) on line 3 (at byte 34)"},
      {"<s/><t/>", ": junk after document element on line 1 (at byte 4)"},
      {"<s>\n<Style>\n", ": no element found on line 3 (at byte 12)"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    // The returned file is dropped at once; only the log matters here.
    Load(c.text);
    EXPECT_TRUE(log.Saw(std::string("D3D9Video: SHADERS\\TEST.QZS contains errors") + c.tail)) << c.text << "\n"
                                                                                               << log.All();
  }
}

TEST_F(ShaderFileTest, ProgramsAreSharedByPathAndMacros) {
  LogCapture log;
  // The cache is shared by the whole process, so the checks are relative to this count.
  const size_t before = CachedVertexProgramCount();
  {
    auto file = Load(R"(<s><Style><Technique><Pass>
        <Fragment VShader="Plain.vsh" PShader="Plain.psh"/>
        <Fragment VShader="Plain.vsh" PShader="Plain.psh"/>
        <Define SKIN="1"/>
        <Fragment VShader="Plain.vsh" PShader="Missing.psh"/>
      </Pass></Technique></Style></s>)");
    const auto& fragments = file->Styles()[0].techniques[0].passes[0].fragments;
    ASSERT_NE(fragments[0].vertexProgram, nullptr) << log.All();
    EXPECT_EQ(fragments[0].vertexProgram, fragments[1].vertexProgram);
    // One use for each fragment that shares the program.
    EXPECT_EQ(fragments[0].vertexProgram->useCount, 2);
    EXPECT_NE(fragments[2].vertexProgram, fragments[0].vertexProgram) << "a later Define changes the key";
    EXPECT_EQ(fragments[2].vertexProgram->macros.size(), 1u);
    EXPECT_EQ(fragments[0].vertexProgram->macros.size(), 0u) << "the Define came after it";
    // A missing pixel program leaves only that pointer null; the fragment and its vertex program
    // are still there.
    EXPECT_EQ(fragments[2].pixelProgram, nullptr);
    EXPECT_TRUE(log.Saw("ShaderFactory: Shader ^1Missing.psh^7 not found while compiling SHADERS\\TEST.QZS!"))
        << log.All();
    // Two entries for one path: Plain.vsh without macros and Plain.vsh with SKIN.
    EXPECT_EQ(CachedVertexProgramCount(), before + 2);

    // The bindings come from the program's constants, by name ID.
    const auto* vertex = dynamic_cast<const qzHlslVertexProgram*>(fragments[0].vertexProgram);
    ASSERT_NE(vertex, nullptr);
    ASSERT_EQ(vertex->bindings.size(), 1u);
    EXPECT_EQ(vertex->bindings[0].variableId, InternShaderVariable(u"World"));
    // A float4x4 is 16 floats of 4 bytes.
    EXPECT_EQ(vertex->bindings[0].size, 64u);
  }
  // Checked after the block closes, because the file's destructor must have run first.
  EXPECT_EQ(CachedVertexProgramCount(), before) << "the file's end releases its programs";
}

// A program that does not compile is reported once, with the compiler's
// text, and not compiled again for every fragment that names it: a silent
// failure leaves a blank draw unexplained, and a retry per request costs a
// compile each time.
TEST_F(ShaderFileTest, CompileFailuresAreReportedOnceAndIncludesComeFromTheFactory) {
  Write("Shaders/Broken.psh", "float4 main() : COLOR { return undefined_thing; }\n");
  // TINT is defined only in Common.inc, so this program compiles only if the include is found and
  // read.
  Write("Shaders/Includer.psh", "#include \"Common.inc\"\nfloat4 main() : COLOR { return TINT; }\n");
  Write("Shaders/Common.inc", "#define TINT float4(1, 0, 0, 1)\n");
  Write("Shaders/NoInclude.psh", "#include \"Absent.inc\"\nfloat4 main() : COLOR { return 1; }\n");
  LogCapture log;
  auto file = Load(R"(<s><Style><Technique><Pass>
      <Fragment VShader="Plain.vsh" PShader="Broken.psh"/>
      <Fragment VShader="Plain.vsh" PShader="Broken.psh"/>
      <Fragment VShader="Plain.vsh" PShader="Includer.psh"/>
      <Fragment VShader="Plain.vsh" PShader="NoInclude.psh"/>
    </Pass></Technique></Style></s>)");
  const auto& fragments = file->Styles()[0].techniques[0].passes[0].fragments;
  EXPECT_EQ(fragments[0].pixelProgram, nullptr);
  EXPECT_EQ(fragments[1].pixelProgram, nullptr);
  EXPECT_NE(fragments[2].pixelProgram, nullptr) << log.All();
  EXPECT_EQ(fragments[3].pixelProgram, nullptr);
  int reports = 0;
  // Two fragments name Broken.psh, so a compile for each request would leave two such lines. The
  // report gives the path in capitals.
  for (const std::string& line : log.lines) {
    if (line.find("SHADERS\\BROKEN.PSH does not compile") != std::string::npos) ++reports;
  }
  EXPECT_EQ(reports, 1) << log.All();
  EXPECT_TRUE(log.Saw("undefined_thing")) << "the compiler's text is in the report";
  EXPECT_TRUE(log.Saw("qzShaderCompiler: Absent.inc is not found while compiling SHADERS\\NOINCLUDE.PSH")) << log.All();
}

TEST_F(ShaderFileTest, LoadingFromTheFileSystemLogsEachStep) {
  Write("Shaders/Water.QZS", "<s><Style Name=\"Wet\"/></s>");
  LogCapture log;
  qzShaderFile file(nullptr, u"Shaders\\Water.QZS");
  ASSERT_EQ(file.Styles().size(), 1u);
  EXPECT_EQ(file.GetName(), u"Shaders\\Water.QZS");
  int loading = 0;
  // Whole lines are compared, so a longer message that contains this text isn't counted.
  for (const std::string& line : log.lines) loading += line == "D3D9Video: Loading Shaders\\Water.QZS";
  EXPECT_EQ(loading, 6);
  EXPECT_TRUE(log.Saw("D3D9Video: Shaders\\Water.QZS created"));

  LogCapture missing;
  qzShaderFile none(nullptr, u"Shaders\\Nothing.QZS");
  // A missing file leaves an object with no styles and a logged reason; the constructor doesn't
  // throw.
  EXPECT_TRUE(none.Styles().empty());
  EXPECT_TRUE(missing.Saw("D3D9Video: Shaders\\Nothing.QZS contains errors: the file is missing")) << missing.All();
}

TEST(CompileTarget, LowersToTheDeviceProfile) {
  // The lower of the source's target and the device's profile wins: ps_2_0 on ps_1_4 gives ps_1_4,
  // while ps_1_1 on ps_2_0 stays. Without the define the profile is used. The word after it ends
  // at a line break or the end of the text and keeps its letter case; if there is no word, the
  // result is empty.
  const struct {
    const char* source;
    const char* profile;
    const char* target;
  } cases[] = {
      {"#define COMPILE_TARGET ps_2_0\nfloat4 main()...", "ps_1_4", "ps_1_4"},
      {"#define COMPILE_TARGET ps_2_0\n", "ps_2_0", "ps_2_0"},
      {"#define COMPILE_TARGET ps_1_1\n", "ps_2_0", "ps_1_1"},
      {"// nothing here\n", "ps_1_4", "ps_1_4"},
      {"#define COMPILE_TARGET PS_2_0", "ps_1_1", "PS_1_1"},
      {"#define COMPILE_TARGET ps", "ps_1_1", "ps"},
      {"#define COMPILE_TARGET", "ps_1_1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CompileTarget(c.source, c.profile), c.target) << c.source;
}
