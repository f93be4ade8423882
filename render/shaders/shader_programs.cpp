// The two program caches and the making of programs: HLSL source read through
// the file system, its includes served by the shader factory, translated by
// the platform layer; fixed-function descriptions parsed from their XML.
#include "render/shaders/shader_programs.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/files/resource_factory.h"
#include "engine/log/log_hub.h"
#include "render/shaders/shader_params.h"
#include "render/video/d3d9_video.h"
#include "sys/shader/hlsl_cache.h"

namespace {

std::vector<qzVertexProgram*>& VertexCache() {
  static std::vector<qzVertexProgram*> cache;
  return cache;
}
std::vector<qzPixelProgram*>& PixelCache() {
  static std::vector<qzPixelProgram*> cache;
  return cache;
}

// HLSL programs that failed to compile, so the failure is reported once and
// not compiled again on every request.
struct Failure {
  bool vertex;
  qzWideString path;
  std::vector<qzShaderMacro> macros;
};
std::vector<Failure>& Failures() {
  static std::vector<Failure> failures;
  return failures;
}

std::string& TranslationCache() {
  static std::string folder;
  return folder;
}

bool EndsWithQzls(const qzWideString& path) {
  static const qzWideString kSuffix = u"QZLS";
  return path.size() >= kSuffix.size() && path.compare(path.size() - 4, 4, kSuffix) == 0;
}

// The whole file, or false when it cannot be read.
bool ReadWhole(const qzWideString& path, std::string* out) {
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
  if (!stream || stream->Size() < 0) return false;
  out->assign(static_cast<size_t>(stream->Size()), '\0');
  return stream->Read(out->data(), stream->Size()) == stream->Size();
}

template <class Program>
Program* Lookup(std::vector<Program*>& cache, const qzWideString& path, const std::vector<qzShaderMacro>& macros) {
  for (Program* program : cache) {
    if (program->path == path && program->macros == macros) return program;
  }
  return nullptr;
}

bool KnownFailure(bool vertex, const qzWideString& path, const std::vector<qzShaderMacro>& macros) {
  for (const Failure& f : Failures()) {
    if (f.vertex == vertex && f.path == path && f.macros == macros) return true;
  }
  return false;
}

// Translates an HLSL file; false (after one warning naming the file) when it
// does not compile.
bool CompileHlsl(bool vertex, const qzWideString& path, const std::vector<qzShaderMacro>& macros,
                 const std::string& text, sysCompiledShader* out) {
  sysHlslSource source;
  source.stage = vertex ? sysShaderStage::Vertex : sysShaderStage::Pixel;
  source.text = text;
  source.fileName = qzWideToUtf8(path);
  for (const qzShaderMacro& macro : macros) {
    source.macros.emplace_back(qzWideToUtf8(macro.name), qzWideToUtf8(macro.value));
  }
  source.include = [&path](const std::string& name, const std::string&, std::string* content) {
    const qzWideString wideName = qzWideFromUtf8(name);
    const qzWideString found = qzShaderFactory().FindFile(wideName, true);
    if (found.empty()) {
      ConsolePrintf(g_logHub, "qzShaderCompiler: %s is not found while compiling %s", wideName, path);
      return false;
    }
    return ReadWhole(found, content);
  };
  sysHlslCacheNotes notes;
  *out = sysCompileHlslCached(source, TranslationCache(), &notes);
  if (!notes.refused.empty()) LogWarning(g_logHub, "qzShaderCompiler: %hs", notes.refused);
  // A folder that cannot be written is told once; the game runs on without it.
  static bool toldUnwritten = false;
  if (!notes.unwritten.empty() && !toldUnwritten) {
    toldUnwritten = true;
    LogWarning(g_logHub, "qzShaderCompiler: translations are not kept: %hs", notes.unwritten);
  }
  if (out->ok) return true;
  // Log lines are capped at 1023 characters: the compiler's first lines say why.
  LogWarning(g_logHub, "qzShaderCompiler: %s does not compile: %hs", path, out->log.substr(0, 900));
  Failures().push_back({vertex, path, macros});
  return false;
}

std::vector<qzConstantBinding> ConstantBindings(const sysCompiledShader& compiled, bool samplers) {
  std::vector<qzConstantBinding> bindings;
  for (const sysShaderConstant& c : compiled.constants) {
    bindings.push_back({InternShaderVariable(qzWideFromUtf8(c.name)), c.offset, c.size, c.type});
  }
  if (samplers) {
    for (const sysShaderSampler& s : compiled.samplers) {
      bindings.push_back({InternShaderVariable(qzWideFromUtf8(s.name)), s.stage, 0, s.type});
    }
  }
  return bindings;
}

// What a profile lets a program use, of what a translated program shows:
// constant registers and sampler stages.
struct ProfileLimits {
  int32_t constantRegisters;
  int32_t samplerStages;
};

// Pixel profiles by version: ps_1_1 to ps_1_3, ps_1_4, ps_2_x, ps_3_0.
ProfileLimits PixelProfileLimits(const std::string& profile) {
  const int major = profile.size() > 3 ? profile[3] - '0' : 2;
  const int minor = profile.size() > 5 ? profile[5] - '0' : 0;
  if (major <= 1) return {8, minor >= 4 ? 6 : 4};
  if (major == 2) return {32, 16};
  return {224, 16};
}

// Vertex programs compile as vs_1_1: the device's constant registers and no
// texture reads. Without a device, the registers of shader model 3.
ProfileLimits VertexProfileLimits(qzVideo* video) {
  auto* d3d = dynamic_cast<D3D9Video*>(video);
  return {d3d && d3d->VertexConstantCount() > 0 ? d3d->VertexConstantCount() : 256, 0};
}

// True when the program stays within the limits; otherwise it is refused as
// a failed compile (one warning naming the file), so its technique does not
// validate and the next one is tried. Each constant the program reads takes
// whole registers, as in a Direct3D constant table; a sampler takes the
// stage of its register.
bool FitsProfile(bool vertex, const qzWideString& path, const std::vector<qzShaderMacro>& macros,
                 const std::string& profile, const sysCompiledShader& compiled, const ProfileLimits& limits) {
  int32_t registers = 0, stages = 0;
  for (const sysShaderConstant& c : compiled.constants) registers += static_cast<int32_t>((c.size + 15) / 16);
  for (const sysShaderSampler& sampler : compiled.samplers)
    stages = std::max(stages, static_cast<int32_t>(sampler.stage) + 1);
  if (registers <= limits.constantRegisters && stages <= limits.samplerStages) return true;
  LogWarning(g_logHub,
             "qzShaderCompiler: %s does not compile: %d constant registers and %d sampler stages, %hs has %d and %d",
             path, registers, stages, profile, limits.constantRegisters, limits.samplerStages);
  Failures().push_back({vertex, path, macros});
  return false;
}

template <class Program>
Program* Register(std::vector<Program*>& cache, Program* program, const qzWideString& path,
                  const std::vector<qzShaderMacro>& macros) {
  program->path = path;
  program->macros = macros;
  program->useCount = 1;
  cache.push_back(program);
  return program;
}

template <class Program>
void Release(std::vector<Program*>& cache, Program* program) {
  if (!program || --program->useCount > 0) return;
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (*it == program) {
      cache.erase(it);
      break;
    }
  }
  delete program;
}

// The profile the device offers pixel programs; without a device, 2.0.
std::string PixelProfile(qzVideo* video) {
  auto* d3d = dynamic_cast<D3D9Video*>(video);
  return d3d && !d3d->PixelProfile().empty() ? d3d->PixelProfile() : "ps_2_0";
}

// The device's shader object for a translated program; true without a
// device (programs are then only described).
template <class Shader>
bool MakeDeviceShader(qzVideo* video, bool vertex, const qzWideString& path, const std::vector<qzShaderMacro>& macros,
                      const sysCompiledShader& code, std::unique_ptr<Shader>* out) {
  auto* d3d = dynamic_cast<D3D9Video*>(video);
  if (!d3d || !d3d->Device()) return true;
  sysResult result;
  if constexpr (std::is_same_v<Shader, sysVertexShader>) {
    result = d3d->Device()->CreateVertexShader(code, out);
  } else {
    result = d3d->Device()->CreatePixelShader(code, out);
  }
  if (sysSucceeded(result)) return true;
  LogWarning(g_logHub, "qzShaderCompiler: the device refuses %s", path);
  Failures().push_back({vertex, path, macros});
  return false;
}

}  // namespace

void SetShaderTranslationCache(const std::string& folder) { TranslationCache() = folder; }

const qzShaderVariable* MissingShaderVariable() {
  static const qzShaderVariable missing;
  return &missing;
}

qzShaderProgram::~qzShaderProgram() = default;

std::string CompileTarget(const std::string& source, const std::string& profile) {
  static const std::string kDefine = "#define COMPILE_TARGET";
  const size_t at = source.find(kDefine);
  if (at == std::string::npos) return profile;
  // The define, one separating character, then a profile such as ps_2_0.
  const size_t start = at + kDefine.size() + 1;
  std::string target = start < source.size() ? source.substr(start, 6) : std::string();
  auto version = [](const std::string& p) {
    const int major = p.size() > 3 ? qzWideToInt(WideFromNarrow(p.c_str()), 3) : 0;
    const int minor = p.size() > 5 ? qzWideToInt(WideFromNarrow(p.c_str()), 5) : 0;
    return major * 10 + minor;
  };
  const int given = version(profile);
  if (given < version(target) && target.size() >= 6) {
    target[3] = static_cast<char>('0' + (given / 10) % 10);
    target[5] = static_cast<char>('0' + given % 10);
  }
  return target;
}

qzVertexProgram* GetVertexProgram(qzVideo* video, const qzWideString& path, const std::vector<qzShaderMacro>& macros) {
  std::vector<qzVertexProgram*>& cache = VertexCache();
  if (qzVertexProgram* found = Lookup(cache, path, macros)) {
    ++found->useCount;
    return found;
  }
  if (KnownFailure(true, path, macros)) return nullptr;
  std::string text;
  if (!ReadWhole(path, &text)) return nullptr;
  if (EndsWithQzls(path)) {
    auto program = std::make_unique<qzFixedVertexProgram>();
    program->video = video;
    program->path = path;
    ParseFixedVertexProgram(program.get(), text.data(), text.size());
    return Register<qzVertexProgram>(cache, program.release(), path, macros);
  }
  auto program = std::make_unique<qzHlslVertexProgram>();
  program->video = video;
  // Every vertex program compiles as vs_1_1, whatever its COMPILE_TARGET says.
  if (!CompileHlsl(true, path, macros, text, &program->compiled) ||
      !FitsProfile(true, path, macros, "vs_1_1", program->compiled, VertexProfileLimits(video)) ||
      !MakeDeviceShader(video, true, path, macros, program->compiled, &program->shader)) {
    return nullptr;
  }
  program->bindings = ConstantBindings(program->compiled, false);
  return Register<qzVertexProgram>(cache, program.release(), path, macros);
}

qzPixelProgram* GetPixelProgram(qzVideo* video, const qzWideString& path, const std::vector<qzShaderMacro>& macros) {
  std::vector<qzPixelProgram*>& cache = PixelCache();
  if (qzPixelProgram* found = Lookup(cache, path, macros)) {
    ++found->useCount;
    return found;
  }
  if (KnownFailure(false, path, macros)) return nullptr;
  std::string text;
  if (!ReadWhole(path, &text)) return nullptr;
  if (EndsWithQzls(path)) {
    auto program = std::make_unique<qzFixedPixelProgram>();
    program->video = video;
    program->path = path;
    ParseFixedPixelProgram(program.get(), text.data(), text.size());
    if (!program->IsSupported()) return nullptr;
    return Register<qzPixelProgram>(cache, program.release(), path, macros);
  }
  auto program = std::make_unique<qzHlslPixelProgram>();
  program->video = video;
  program->target = CompileTarget(text, PixelProfile(video));
  if (!CompileHlsl(false, path, macros, text, &program->compiled) ||
      !FitsProfile(false, path, macros, program->target, program->compiled, PixelProfileLimits(program->target)) ||
      !MakeDeviceShader(video, false, path, macros, program->compiled, &program->shader)) {
    return nullptr;
  }
  program->bindings = ConstantBindings(program->compiled, true);
  return Register<qzPixelProgram>(cache, program.release(), path, macros);
}

void ReleaseVertexProgram(qzVertexProgram* program) { Release(VertexCache(), program); }
void ReleasePixelProgram(qzPixelProgram* program) { Release(PixelCache(), program); }
size_t CachedVertexProgramCount() { return VertexCache().size(); }
size_t CachedPixelProgramCount() { return PixelCache().size(); }
