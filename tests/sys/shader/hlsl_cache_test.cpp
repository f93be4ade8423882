/*
 * Tests the on-disk cache of HLSL translations by comparing what sysCompileHlslCached returns with
 * what the plain compiler makes of the same source. The first cached call in an empty folder
 * compiles and writes an entry; a test then repeats the call, after damaging the entry or changing
 * the include in some cases, and looks at both the result and the notes. In the notes, refused
 * tells of an entry that was found but not used, and unwritten of one that could not be kept. The
 * last test stands apart and checks how the default folder is derived from the environment.
 */
#include "sys/shader/hlsl_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* kCachedVertex = R"(
#include "common.h"
float4x4 World;
float4 Lights[2];
struct VS_OUT {
  float4 Pos : POSITION;
  float4 Col : COLOR0;
};
VS_OUT main(float4 pos : POSITION) {
  VS_OUT o;
  o.Pos = mul(pos, World);
  o.Col = Lights[1] + BIAS;
  return o;
}
)";

const char* kCachedPixel = R"(
sampler2D DiffuseMap;
samplerCUBE Env : register(s3);
float4 main(float2 uv : TEXCOORD0) : COLOR {
#ifdef NO_ENV
  return tex2D(DiffuseMap, uv);
#else
  return tex2D(DiffuseMap, uv) + texCUBE(Env, float3(uv, 1));
#endif
}
)";

// A folder of its own per test, so no test reads what another run left.
class HlslCacheTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the pattern in place, hence the writable array. folder_ is only named here,
  // not made, so the cache has to create it itself.
  void SetUp() override {
    char pattern[] = "/tmp/corvantis-hlsl-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = (root_ / "shaders").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  sysHlslSource Vertex() {
    sysHlslSource source;
    source.stage = sysShaderStage::Vertex;
    source.text = kCachedVertex;
    source.fileName = "cached.vsh";
    // The callback reads bias_ when the compiler asks for the include, not when the source is
    // built, so a test can change the include between two compiles. It holds this, so a source
    // must not outlive the fixture.
    source.include = [this](const std::string& file, const std::string&, std::string* content) {
      if (file != "common.h") return false;
      *content = bias_;
      return true;
    };
    return source;
  }
  sysHlslSource Pixel() {
    sysHlslSource source;
    source.stage = sysShaderStage::Pixel;
    source.text = kCachedPixel;
    source.fileName = "cached.psh";
    return source;
  }

  // The one entry in the folder.
  fs::path Entry() {
    fs::path found;
    int count = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder_)) {
      found = e.path();
      ++count;
    }
    EXPECT_EQ(count, 1) << "the folder holds one entry, and no temporary file";
    return found;
  }

  fs::path root_;
  std::string folder_;
  std::string bias_ = "#define BIAS float4(0, 0, 0, 0)\n";
};

void ExpectSameTranslation(const sysCompiledShader& a, const sysCompiledShader& b) {
  EXPECT_EQ(a.ok, b.ok);
  EXPECT_EQ(a.log, b.log);
  EXPECT_EQ(a.glsl, b.glsl);
  EXPECT_EQ(a.constantBytes, b.constantBytes);
  // The sizes must match before the loop indexes both lists. A fatal failure leaves only this
  // helper; the calling test goes on.
  ASSERT_EQ(a.constants.size(), b.constants.size());
  for (size_t i = 0; i < a.constants.size(); ++i) {
    EXPECT_EQ(a.constants[i].name, b.constants[i].name);
    EXPECT_EQ(a.constants[i].offset, b.constants[i].offset);
    EXPECT_EQ(a.constants[i].size, b.constants[i].size);
    EXPECT_EQ(a.constants[i].type, b.constants[i].type);
  }
  ASSERT_EQ(a.samplers.size(), b.samplers.size());
  for (size_t i = 0; i < a.samplers.size(); ++i) {
    EXPECT_EQ(a.samplers[i].name, b.samplers[i].name);
    EXPECT_EQ(a.samplers[i].stage, b.samplers[i].stage);
    EXPECT_EQ(a.samplers[i].type, b.samplers[i].type);
  }
  EXPECT_EQ(a.inputs, b.inputs);
  EXPECT_EQ(a.outputs, b.outputs);
}

// Tells whether an entry was replaced: a new file moved over the old name brings another inode,
// even when its bytes are the same.
ino_t EntryInode(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// A kept translation is read back whole (constants, array elements, samplers
// with their stages, semantics, GLSL) and the entry is not written again; a
// program that differs only in a define is not taken for it.
TEST_F(HlslCacheTest, AKeptTranslationIsTheSameProgram) {
  for (const sysHlslSource& source : {Vertex(), Pixel()}) {
    SCOPED_TRACE(source.fileName);
    // Entry() expects exactly one file, so the previous source's entry has to go first.
    fs::remove_all(folder_);
    const sysCompiledShader fresh = sysCompileHlsl(source);
    ASSERT_TRUE(fresh.ok) << fresh.log;
    sysHlslCacheNotes notes;
    ExpectSameTranslation(sysCompileHlslCached(source, folder_, &notes), fresh);
    EXPECT_EQ(notes.refused, "");
    EXPECT_EQ(notes.unwritten, "");
    const fs::path entry = Entry();
    const ino_t written = EntryInode(entry);

    ExpectSameTranslation(sysCompileHlslCached(source, folder_, &notes), fresh);
    EXPECT_EQ(notes.refused, "");
    EXPECT_EQ(EntryInode(Entry()), written) << "a hit rewrites nothing";
  }
  // The folder still holds the entry for Pixel() without the define, from the loop's last round.
  // Being handed that one would show as two samplers; passing it over is a plain miss, so refused
  // stays empty.
  sysHlslSource defined = Pixel();
  defined.macros = {{"NO_ENV", "1"}};
  sysHlslCacheNotes notes;
  const sysCompiledShader withDefine = sysCompileHlslCached(defined, folder_, &notes);
  ASSERT_TRUE(withDefine.ok) << withDefine.log;
  EXPECT_EQ(withDefine.samplers.size(), 1u) << "the define's program, not the cached one without it";
  EXPECT_EQ(notes.refused, "");
}

// An entry that is damaged, cut short, too large or no entry at all is
// refused with a note naming it, the program is compiled as if it were not
// there, and the entry is whole again for the next run.
TEST_F(HlslCacheTest, ADamagedEntryIsRefusedAndRebuilt) {
  const sysCompiledShader fresh = sysCompileHlsl(Vertex());
  ASSERT_TRUE(fresh.ok) << fresh.log;
  // The damage covers different checks. The changed byte and the run of 'x' keep the file's
  // length, so only its content can give them away; the cuts and the added tail change the length;
  // the last case pads the entry with zero bytes to 5 x 1048576 = 5242880.
  const struct {
    const char* what;
    void (*damage)(std::string* bytes);
  } cases[] = {
      {"a byte changed in the translation", [](std::string* b) { (*b)[b->size() - 40] ^= 0x20; }},
      {"cut in half", [](std::string* b) { b->resize(b->size() / 2); }},
      {"cut inside the header", [](std::string* b) { b->resize(6); }},
      {"empty", [](std::string* b) { b->clear(); }},
      {"bytes added at the end", [](std::string* b) { b->append("tail"); }},
      {"another file's bytes", [](std::string* b) { b->assign(b->size(), 'x'); }},
      {"larger than any entry", [](std::string* b) { b->resize(size_t{5} << 20); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    sysHlslCacheNotes notes;
    sysCompileHlslCached(Vertex(), folder_, &notes);
    const fs::path entry = Entry();
    std::string bytes;
    {
      std::ifstream in(entry, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    c.damage(&bytes);
    // The temporary stream is closed at the end of this statement, so the damaged bytes are on
    // file before the next compile opens the entry.
    std::ofstream(entry, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());

    ExpectSameTranslation(sysCompileHlslCached(Vertex(), folder_, &notes), fresh);
    EXPECT_NE(notes.refused.find(entry.filename().string()), std::string::npos) << notes.refused;
    EXPECT_EQ(notes.unwritten, "");
    // Cleared so that the check below speaks of this call alone, not of the refusal just seen.
    notes = {};
    ExpectSameTranslation(sysCompileHlslCached(Vertex(), folder_, &notes), fresh);
    EXPECT_EQ(notes.refused, "") << "the rebuilt entry is read back";
  }
}

// An include that reads differently since the entry was kept makes the entry
// out of date: the program is compiled with the new include.
TEST_F(HlslCacheTest, AnEntryWhoseIncludeChangedIsCompiledAgain) {
  sysHlslCacheNotes notes;
  const sysCompiledShader before = sysCompileHlslCached(Vertex(), folder_, &notes);
  ASSERT_TRUE(before.ok) << before.log;
  bias_ = "#define BIAS float4(0, 0, 0, 0.5)\n";
  const sysCompiledShader fresh = sysCompileHlsl(Vertex());
  // If the new include gave the same GLSL, the comparison below could not tell a stale entry from
  // a recompiled program.
  ASSERT_NE(fresh.glsl, before.glsl);
  ExpectSameTranslation(sysCompileHlslCached(Vertex(), folder_, &notes), fresh);
  EXPECT_NE(notes.refused.find("common.h"), std::string::npos) << notes.refused;
}

// A folder that cannot be made or written costs the keeping, not the program;
// failures are not kept.
TEST_F(HlslCacheTest, WithoutAWritableFolderProgramsStillCompile) {
  // A regular file stands where a parent folder is needed, so creating the folder fails even for
  // root, whom permission bits would not stop.
  std::ofstream(root_ / "file") << "in the way";
  const std::string blocked = (root_ / "file" / "shaders").string();
  sysHlslCacheNotes notes;
  const sysCompiledShader shader = sysCompileHlslCached(Vertex(), blocked, &notes);
  ExpectSameTranslation(shader, sysCompileHlsl(Vertex()));
  EXPECT_NE(notes.unwritten, "");
  EXPECT_EQ(notes.refused, "");

  sysHlslSource broken = Pixel();
  broken.text = "float4 main() : COLOR { return 1 }\n";
  notes = {};
  EXPECT_FALSE(sysCompileHlslCached(broken, folder_, &notes).ok);
  // The folder may be missing or merely empty. The existence test comes first because is_empty
  // throws on a missing path.
  EXPECT_FALSE(fs::exists(folder_) && !fs::is_empty(folder_)) << "a failed compile leaves no entry";
}

TEST(HlslCacheFolder, FollowsTheUsersCacheFolder) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // Copied because the setenv calls below may invalidate what getenv returned; afterwards the
  // pointers serve only to tell whether a variable was set. One that was not set stays unset at
  // the end.
  const std::string savedCache = cache ? cache : "", savedHome = home ? home : "";
  setenv("XDG_CACHE_HOME", "/c", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(sysUserHlslCacheFolder(), "/c/corvantis/shaders");
  setenv("XDG_CACHE_HOME", "relative", 1);
  EXPECT_EQ(sysUserHlslCacheFolder(), "/h/.cache/corvantis/shaders") << "a relative XDG_CACHE_HOME is ignored";
  unsetenv("XDG_CACHE_HOME");
  unsetenv("HOME");
  EXPECT_EQ(sysUserHlslCacheFolder(), "");
  if (cache) setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
}
