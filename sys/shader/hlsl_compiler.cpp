// HLSL to GLSL 330: glslang parses the program in Direct3D 9 compatible mode
// and emits SPIR-V; SPIRV-Cross reflects it and writes GLSL, in which the
// stage variables are then renamed after their semantics and a wrapper main
// adds what Direct3D 9 does outside the program (position output, half-pixel
// offset, colour clamping, alpha test).
#define ENABLE_HLSL 1
#include "sys/shader/hlsl_compiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <memory>

#include "sys/shader/stage_names.h"

namespace {

// glslang keeps process-wide tables; set them up once, tear them down at exit.
struct GlslangProcess {
  GlslangProcess() { glslang::InitializeProcess(); }
  ~GlslangProcess() { glslang::FinalizeProcess(); }
};

// The function-local static is built on the first call and destroyed at process exit, so a run
// that compiles nothing never sets glslang up, and calls from several threads still initialise it
// once.
void EnsureGlslang() { static GlslangProcess process; }

// Hands glslang's include requests to the source's own include function. It keeps a reference, so
// the sysHlslSource must outlive the parse.
class Includer : public glslang::TShader::Includer {
 public:
  explicit Includer(const sysHlslSource& source) : source_(source) {}

  // Quoted and angle-bracket includes are served alike; the nesting depth is ignored.
  IncludeResult* includeLocal(const char* name, const char* includer, size_t) override { return Serve(name, includer); }
  IncludeResult* includeSystem(const char* name, const char* includer, size_t) override {
    return Serve(name, includer);
  }
  // Frees the string that Serve attached as userData, then the result itself. Null is let through
  // because Serve answers null when an include cannot be had.
  void releaseInclude(IncludeResult* result) override {
    if (!result) return;
    delete static_cast<std::string*>(result->userData);
    delete result;
  }

 private:
  IncludeResult* Serve(const char* name, const char* includer) {
    if (!source_.include) return nullptr;
    auto content = std::make_unique<std::string>();
    // An empty includer name means the request comes from the main text, so the source's own file
    // name stands in for it.
    const std::string from = includer && *includer ? includer : source_.fileName;
    if (!source_.include(name, from, content.get())) return nullptr;
    // IncludeResult stores a pointer and a length, not a copy. The string therefore leaves the
    // unique_ptr and lives on the heap until releaseInclude deletes it through userData.
    std::string* held = content.release();
    return new IncludeResult(name, held->data(), held->size(), held);
  }

  const sysHlslSource& source_;
};

// Parses, links and lowers the program to SPIR-V. It sets the log on success too, so warnings
// survive; Translate later appends to it.
bool ToSpirv(const sysHlslSource& source, std::vector<uint32_t>* spirv, std::string* log) {
  EnsureGlslang();
  const EShLanguage language = source.stage == sysShaderStage::Vertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(language);
  // glslang keeps the addresses of text, length and name, and later the preamble's pointer,
  // without copying. These locals must stay alive and unchanged until parse has returned.
  const char* text = source.text.c_str();
  const int length = static_cast<int>(source.text.size());
  const char* name = source.fileName.c_str();
  shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
  std::string preamble;
  // A macro {"BONES", "4"} becomes the line "#define BONES 4"; an empty value still defines the
  // name.
  for (const auto& macro : source.macros) preamble += "#define " + macro.first + " " + macro.second + "\n";
  shader.setPreamble(preamble.c_str());
  shader.setEntryPoint(source.entryPoint.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  // Keeps each stage variable's semantic as a decoration, to rename it by.
  shader.setEnvTargetHlslFunctionality1();
  shader.setAutoMapBindings(true);
  // Samplers number their stages among themselves, as Direct3D 9's sampler
  // registers do; the constant block binds by name, out of their way.
  shader.setShiftBinding(glslang::EResUbo, 16);
  // Gives every stage variable some location so that the SPIR-V is complete. Translate replaces
  // those of vertex inputs and pixel outputs, and links the varyings by name.
  shader.setAutoMapLocations(true);
  const auto messages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules);
  Includer includer(source);
  if (!shader.parse(GetDefaultResources(), 100, false, messages, includer)) {
    *log = shader.getInfoLog();
    return false;
  }
  // Declared after shader so that it is destroyed first: the program holds a pointer to the shader
  // it was given.
  glslang::TProgram program;
  program.addShader(&shader);
  // mapIO carries out the automatic bindings and locations requested above, and needs a linked
  // program. Translate reads the sampler stages from the bindings it assigns.
  if (!program.link(messages) || !program.mapIO()) {
    *log = program.getInfoLog();
    return false;
  }
  *log = shader.getInfoLog();
  glslang::SpvOptions options;
  options.validate = false;
  glslang::GlslangToSpv(*program.getIntermediate(language), *spirv, &options);
  return !spirv->empty();
}

// Owns the SPIRV-Cross context and with it every parser, compiler, list and string obtained from
// it. Anything that must outlast Translate has to be copied out first, as the GLSL text and the
// names are.
struct Context {
  spvc_context context = nullptr;
  ~Context() {
    if (context) spvc_context_destroy(context);
  }
};

// Maps a component count of 1 to 4 to its GLSL type: 3 gives index 2, "vec3". The mask keeps the
// index inside the table for any other count.
const char* VectorType(uint32_t size) {
  static const char* const kTypes[] = {"float", "vec2", "vec3", "vec4"};
  return kTypes[(size - 1) & 3];
}

// A varying whose two stages may disagree on its width (Direct3D links them
// by semantic alone): each stage keeps its own variable, and the wrapper
// copies it to or from the shared vec4.
struct Varying {
  // The upper-case semantic with its index, such as "TEXCOORD0"; both stages derive the shared
  // name from it.
  std::string canonical;
  // The stage's own variable, the semantic behind a stage prefix, such as "qz_ps_TEXCOORD0".
  std::string local;
  uint32_t size = 4;
};

// Bytes taken by one element of a block member; array dimensions are left to the caller. A float3
// gives 3 * 4 = 12, a structure its declared size.
uint32_t ElementSize(spvc_compiler compiler, spvc_type block, unsigned member, spvc_type type) {
  const uint32_t vecsize = spvc_type_get_vector_size(type);
  const uint32_t columns = spvc_type_get_columns(type);
  if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT) {
    size_t size = 0;
    spvc_compiler_get_declared_struct_size(compiler, type, &size);
    return static_cast<uint32_t>(size);
  }
  if (columns > 1) {
    unsigned stride = 16;
    spvc_compiler_type_struct_member_matrix_stride(compiler, block, member, &stride);
    const spvc_type_id blockId = spvc_type_get_base_type_id(block);
    const bool rowMajor = spvc_compiler_has_member_decoration(compiler, blockId, member, SpvDecorationRowMajor);
    // A matrix occupies one stride per stored vector: rows when row-major, columns otherwise. With
    // four columns of three components and a stride of 16, that is 3 * 16 = 48 bytes row-major and
    // 4 * 16 = 64 column-major.
    return stride * (rowMajor ? vecsize : columns);
  }
  return vecsize * 4;
}

// Lists the block's constants by byte range, then renames the block so that the emitted GLSL
// carries a name the device can look up.
bool ReflectConstants(spvc_compiler compiler, const spvc_reflected_resource& block, const char* blockName,
                      sysCompiledShader* out) {
  spvc_type type = spvc_compiler_get_type_handle(compiler, block.base_type_id);
  size_t blockSize = 0;
  spvc_compiler_get_declared_struct_size(compiler, type, &blockSize);
  // The size covers the whole block, including constants the program does not read, because the
  // offsets below count from the block's start.
  out->constantBytes = static_cast<uint32_t>(blockSize);
  // Like Direct3D's constant tables, list only the constants the program reads.
  const spvc_buffer_range* ranges = nullptr;
  size_t rangeCount = 0;
  spvc_compiler_get_active_buffer_ranges(compiler, block.id, &ranges, &rangeCount);
  // The ranges are turned into one flag per member first, so the constants come out in declaration
  // order, once each, however the ranges are ordered or repeated.
  std::vector<bool> active(spvc_type_get_num_member_types(type), false);
  for (size_t r = 0; r < rangeCount; ++r) {
    if (ranges[r].index < active.size()) active[ranges[r].index] = true;
  }
  for (unsigned k = 0; k < active.size(); ++k) {
    if (!active[k]) continue;
    spvc_type memberType = spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(type, k));
    unsigned offset = 0;
    spvc_compiler_type_struct_member_offset(compiler, type, k, &offset);
    const char* name = spvc_compiler_get_member_name(compiler, block.base_type_id, k);
    const uint32_t elementSize = ElementSize(compiler, type, k, memberType);
    unsigned count = 1;
    unsigned stride = 0;
    if (spvc_type_get_num_array_dimensions(memberType) > 0) {
      count = spvc_type_get_array_dimension(memberType, 0);
      spvc_compiler_type_struct_member_array_stride(compiler, type, k, &stride);
    }
    for (unsigned i = 0; i < count; ++i) {
      sysShaderConstant constant;
      constant.name = i == 0 ? name : std::string(name) + "[" + std::to_string(i) + "]";
      // An array of three float4 at offset 32 with stride 16 yields "Name" at 32, "Name[1]" at 48
      // and "Name[2]" at 64. The size stays that of the element, so padding between elements is
      // not counted.
      constant.offset = offset + i * stride;
      constant.size = elementSize;
      out->constants.push_back(constant);
    }
  }
  // The type's name becomes the GLSL block name and the variable's name its instance name. The
  // block name differs between the stages, so a linked program can hold both blocks with different
  // contents.
  spvc_compiler_set_name(compiler, block.base_type_id, blockName);
  spvc_compiler_set_name(compiler, block.id, "qz_constants");
  return true;
}

uint32_t SamplerType(spvc_type type) {
  switch (spvc_type_get_image_dimension(type)) {
    case SpvDim1D: return sysParamSampler1D;
    case SpvDim3D: return sysParamSampler3D;
    case SpvDimCube: return sysParamSamplerCube;
    default: return sysParamSampler2D;
  }
}

// Replaces the line that declares `name` with `replacement`.
bool ReplaceDeclaration(std::string* glsl, const std::string& name, const std::string& replacement) {
  // The leading space and the trailing semicolon keep a longer name that contains this one from
  // matching. The first hit is the declaration, since globals are written ahead of the functions.
  const size_t at = glsl->find(" " + name + ";\n");
  if (at == std::string::npos) return false;
  // When the declaration is on the first line, rfind gives npos and adding 1 wraps to 0, the start
  // of the text. The line's own newline is not replaced.
  const size_t start = glsl->rfind('\n', at) + 1;
  const size_t end = glsl->find('\n', at);
  glsl->replace(start, end - start, replacement);
  return true;
}

// Fills missing components with 0, 0, 1 for y, z and w: a two-component value v becomes vec4(v,
// 0.0, 1.0).
std::string PadToVec4(const std::string& value, uint32_t size) {
  switch (size) {
    case 1: return "vec4(" + value + ", 0.0, 0.0, 1.0)";
    case 2: return "vec4(" + value + ", 0.0, 1.0)";
    case 3: return "vec4(" + value + ", 1.0)";
    default: return value;
  }
}

// The reverse of PadToVec4: picks the leading components a narrower variable takes from the shared
// vec4. Four components need no swizzle.
const char* Swizzle(uint32_t size) {
  static const char* const kSwizzles[] = {".x", ".xy", ".xyz", ""};
  return kSwizzles[(size - 1) & 3];
}

// Collects the stage variables of one kind, renamed after their semantics.
bool StageVariables(spvc_compiler compiler, spvc_resources resources, spvc_resource_type kind, const char* prefix,
                    std::vector<Varying>* out, std::vector<std::string>* names, std::string* log) {
  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;
  spvc_resources_get_resource_list_for_type(resources, kind, &list, &count);
  for (size_t i = 0; i < count; ++i) {
    // The semantic is in the SPIR-V only because ToSpirv switched on the HLSL decorations; without
    // it there is nothing to link the variable by.
    const char* semantic = spvc_compiler_get_decoration_string(compiler, list[i].id, SpvDecorationHlslSemanticGOOGLE);
    if (!semantic || !*semantic) {
      *log += std::string("stage variable ") + list[i].name + " has no semantic\n";
      return false;
    }
    spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].type_id);
    Varying v;
    v.canonical = sysCanonicalSemantic(semantic);
    v.local = prefix + v.canonical;
    v.size = spvc_type_get_vector_size(type);
    // The wrapper copies plain float vectors only, so integers, matrices and arrays are refused
    // here rather than producing GLSL that does not compile.
    if (spvc_type_get_basetype(type) != SPVC_BASETYPE_FP32 || spvc_type_get_columns(type) != 1 ||
        spvc_type_get_num_array_dimensions(type) != 0) {
      *log += "stage variable " + v.canonical + " is not a float vector\n";
      return false;
    }
    spvc_compiler_set_name(compiler, list[i].id, v.local.c_str());
    // Entry i of out describes list[i]. Translate fetches the same list again and pairs the two by
    // index, so no variable may be skipped or reordered here.
    out->push_back(v);
    names->push_back(v.canonical);
  }
  return true;
}

// Reflects the SPIR-V, then renames and relocates its variables, then emits GLSL and edits the
// text. Names and locations have to be set before spvc_compiler_compile, as they only show in text
// produced afterwards.
bool Translate(const std::vector<uint32_t>& spirv, sysShaderStage stage, sysCompiledShader* out) {
  Context ctx;
  if (spvc_context_create(&ctx.context) != SPVC_SUCCESS) return false;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  if (spvc_context_parse_spirv(ctx.context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(ctx.context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
          SPVC_SUCCESS) {
    out->log += spvc_context_get_last_error_string(ctx.context);
    return false;
  }
  spvc_set activeSet = nullptr;
  spvc_resources resources = nullptr;
  // Restricting the resources to active variables keeps unused inputs and samplers from taking a
  // location or a stage, or from failing the checks below.
  spvc_compiler_get_active_interface_variables(compiler, &activeSet);
  spvc_compiler_create_shader_resources_for_active_variables(compiler, &resources, activeSet);
  const bool vertex = stage == sysShaderStage::Vertex;

  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;
  spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
  for (size_t i = 0; i < count; ++i) {
    // glslang gathers loose constants in a block called "$Global". A cbuffer declared by the
    // program would be a second block, and each stage has just one.
    if (std::string(list[i].name) != "$Global") {
      out->log += std::string("constant buffer ") + list[i].name + " is not supported\n";
      return false;
    }
    ReflectConstants(compiler, list[i], vertex ? sysVertexConstantBlock : sysPixelConstantBlock, out);
  }
  for (auto kind : {SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS,
                    SPVC_RESOURCE_TYPE_STORAGE_BUFFER, SPVC_RESOURCE_TYPE_STORAGE_IMAGE}) {
    spvc_resources_get_resource_list_for_type(resources, kind, &list, &count);
    if (count > 0) {
      out->log += std::string(list[0].name) + ": only sampler2D, sampler3D and samplerCUBE are supported\n";
      return false;
    }
  }
  spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
  for (size_t i = 0; i < count; ++i) {
    sysShaderSampler sampler;
    sampler.name = list[i].name;
    // The binding is the sampler's register, or the number mapIO chose when the program gave none.
    // Stages run from 0 to 15.
    sampler.stage = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
    sampler.type = SamplerType(spvc_compiler_get_type_handle(compiler, list[i].type_id));
    if (sampler.stage >= 16) {
      out->log += sampler.name + " reads sampler stage " + std::to_string(sampler.stage) + "\n";
      return false;
    }
    out->samplers.push_back(sampler);
  }

  std::vector<Varying> inputs;
  std::vector<Varying> outputs;
  // The prefixes keep each stage's own variables apart from the shared "qz_v_" names, so the
  // wrapper can declare both.
  if (!StageVariables(compiler, resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, vertex ? "qz_in_" : "qz_ps_", &inputs,
                      &out->inputs, &out->log) ||
      !StageVariables(compiler, resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, vertex ? "qz_vs_" : "qz_out_", &outputs,
                      &out->outputs, &out->log)) {
    return false;
  }
  sysVertexInputMap inputMap;
  std::string why;
  // Only vertex inputs need placing; pixel inputs are matched to the vertex outputs by name.
  if (vertex && !inputMap.Place(out->inputs, &why)) {
    out->log += why + "\n";
    return false;
  }
  spvc_resources_get_resource_list_for_type(
      resources, vertex ? SPVC_RESOURCE_TYPE_STAGE_INPUT : SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
  for (size_t i = 0; i < count; ++i) {
    const std::string& canonical = (vertex ? inputs : outputs)[i].canonical;
    int location = -1;
    uint32_t usage = 0;
    uint32_t index = 0;
    if (sysParseSemantic(canonical, &usage, &index)) {
      if (vertex) {
        location = inputMap.Location(usage, index);
      } else if (usage == sysDeclUsageColor && index < 4) {
        location = static_cast<int>(index);
      }
    }
    if (location < 0) {
      out->log += (vertex ? "vertex input " : "pixel output ") + canonical + " is not supported\n";
      return false;
    }
    spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationLocation, static_cast<unsigned>(location));
  }

  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(compiler, &options);
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  // GLSL 330 has no binding qualifiers. With the extension off none are written, so blocks and
  // samplers have to be bound through the API.
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
  spvc_compiler_install_compiler_options(compiler, options);
  const char* glsl = nullptr;
  if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS) {
    out->log += spvc_context_get_last_error_string(ctx.context);
    return false;
  }
  std::string text = glsl;
  const size_t mainAt = text.find("\nvoid main()\n");
  if (mainAt == std::string::npos) {
    out->log += "translated program has no main\n";
    return false;
  }
  // 13 is the length of "\nvoid main()\n" with both newlines. Renaming the translated entry frees
  // the name main for the wrapper appended below.
  text.replace(mainAt, 13, "\nvoid qz_main()\n");

  std::string declarations;
  std::string body;
  if (vertex) {
    declarations += std::string("uniform vec2 ") + sysHalfPixelUniform + ";\n";
    for (const Varying& v : outputs) {
      // Turns "out vec2 qz_vs_TEXCOORD0;" into a plain global, which qz_main writes and the
      // wrapper then copies into the shared output.
      ReplaceDeclaration(&text, v.local, std::string(VectorType(v.size)) + " " + v.local + ";");
      if (v.canonical == "POSITION0") {
        // A POSITION member of a returned structure is an ordinary output in
        // the translation; Direct3D takes it as the clip-space position.
        body += "    gl_Position = " + PadToVec4(v.local, v.size) + ";\n";
        continue;
      }
      const std::string shared = sysVaryingName(v.canonical);
      declarations += "out vec4 " + shared + ";\n";
      std::string value = PadToVec4(v.local, v.size);
      // Direct3D 9 clamps vertex colours to 0..1 before interpolation.
      if (v.canonical.compare(0, 5, "COLOR") == 0) value = "clamp(" + value + ", 0.0, 1.0)";
      body += "    " + shared + " = " + value + ";\n";
    }
    // The shift comes last, once gl_Position is final. It is multiplied by w so that the
    // perspective divide cancels it: a shift of 0.01 at w = 2 adds 0.02, which divides back to
    // 0.01.
    text += "\n" + declarations + "\nvoid main()\n{\n    qz_main();\n" + body +
            "    gl_Position.xy += " + sysHalfPixelUniform + " * gl_Position.w;\n}\n";
  } else {
    declarations +=
        std::string("uniform int ") + sysAlphaFuncUniform + ";\nuniform float " + sysAlphaRefUniform + ";\n";
    for (const Varying& v : inputs) {
      ReplaceDeclaration(&text, v.local, std::string(VectorType(v.size)) + " " + v.local + ";");
      const std::string shared = sysVaryingName(v.canonical);
      declarations += "in vec4 " + shared + ";\n";
      // These copies run before qz_main, which reads the local variables; a two-component input
      // becomes "qz_ps_TEXCOORD0 = qz_v_TEXCOORD0.xy".
      body += "    " + v.local + " = " + shared + Swizzle(v.size) + ";\n";
    }
    std::string alphaTest;
    for (const Varying& v : outputs) {
      // Only the first colour output decides the alpha test, and a discard drops the other targets
      // too. An output without an alpha component counts as opaque.
      if (v.canonical != "COLOR0") continue;
      const std::string alpha = v.size == 4 ? v.local + ".a" : "1.0";
      alphaTest = std::string("    if (!qz_AlphaPasses(") + alpha + ")) discard;\n";
    }
    // The uniforms must stand before the alpha function that reads them, and that function before
    // main, since GLSL wants declarations ahead of use.
    text += "\n" + declarations + "\n" + sysAlphaTestGlsl() + "\nvoid main()\n{\n" + body + "    qz_main();\n" +
            alphaTest + "}\n";
  }
  out->glsl = std::move(text);
  return true;
}

}  // namespace

// Runs the two steps in turn. ok stays false when either fails, and glsl is filled only on
// success, though constants, samplers or semantics found before a failure may remain.
sysCompiledShader sysCompileHlsl(const sysHlslSource& source) {
  sysCompiledShader out;
  std::vector<uint32_t> spirv;
  if (!ToSpirv(source, &spirv, &out.log)) return out;
  out.ok = Translate(spirv, source.stage, &out);
  return out;
}
