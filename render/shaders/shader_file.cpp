// Loading and reading ".QZS" shader files. Only start tags matter; each
// element attaches to the most recently created owner, and a Fragment gets
// its programs while it is read, with the macros its technique has so far.
#include "render/shaders/shader_file.h"

#include <memory>
#include <string>

#include "engine/core/hash.h"
#include "engine/files/file_system.h"
#include "engine/files/resource_factory.h"
#include "engine/log/log_hub.h"
#include "render/shaders/xml_names.h"

// Turns shader XML into a tree of styles, techniques, passes and fragments, and answers
// index-based questions about it. A constructor hands the document to the XML reader, which calls
// back through qzShaderFileParser::Start for the start tags; the element overload of Parse grows
// the tree, and ReadFragment fills render states through the lookup tables and fetches programs.
// The destructor gives those programs back. PassMask, FindPass and FragmentCount then read the
// finished tree, answering 0 or null for a style or technique index out of range.
int32_t ShaderStyleId(const qzWideString& name) {
  std::string bytes(name.size() * 2, '\0');
  for (size_t i = 0; i < name.size(); ++i) {
    // The low byte goes first whatever the machine's byte order, so 0x0142 becomes 42 01 and an ID
    // comes out the same everywhere. Letter case is kept, so names differing in case hash
    // different bytes.
    bytes[2 * i] = static_cast<char>(name[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(name[i] >> 8);
  }
  return static_cast<int32_t>(HashBytes(0, bytes.data(), bytes.size()));
}

namespace {

struct StateValue {
  const char* name;
  int32_t value;
};

// The numbers are stored in the fragment as they are, and the defaults in qzShaderFragment use the
// same numbering: depthTest 4 is LessEqual here, alphaTest 8 is Always.
const StateValue kCompares[] = {
    {"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
    {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8},
};
const StateValue kStencilOps[] = {
    {"Keep", 1}, {"Zero", 2}, {"Set", 3}, {"IncrSat", 4}, {"DecrSat", 5}, {"Invert", 6}, {"Incr", 7}, {"Decr", 8},
};
// The default sourceBlend 5 and destinationBlend 6 read here as SrcAlpha and InvSrcAlpha; the
// separate alpha pair, 2 and 1, reads as One and Zero.
const StateValue kBlends[] = {
    {"Zero", 1},         {"One", 2},           {"SrcColor", 3},         {"InvSrcColor", 4},  {"SrcAlpha", 5},
    {"InvSrcAlpha", 6},  {"DestAlpha", 7},     {"InvDestAlpha", 8},     {"DestColor", 9},    {"InvDestColor", 10},
    {"SrcAlphaSat", 11}, {"BothSrcAlpha", 12}, {"BothInvSrcAlpha", 13}, {"BlendFactor", 14}, {"InvBlendFactor", 15},
};
const StateValue kCulling[] = {{"CCW", 3}, {"CW", 2}, {"None", 1}};

// Leaves *out untouched when no name matches, which lets a caller pass a field that already holds
// its default. N is deduced from the array, so a table can grow without a count to update.
template <size_t N>
bool Lookup(const StateValue (&table)[N], const char* value, int32_t* out) {
  for (const StateValue& entry : table) {
    if (EqualsIgnoreCase(value, entry.name)) {
      *out = entry.value;
      return true;
    }
  }
  return false;
}

}  // namespace

// Stays outside the unnamed namespace because qzShaderFile befriends the global struct of this
// name; moved inside, it would be another type and could not call the private Parse.
struct qzShaderFileParser {
  static void Start(void* user, const char* element, const char** attributes) {
    static_cast<qzShaderFile*>(user)->Parse(element, attributes);
  }
};

namespace {

// Ties an attribute to a member by byte offset. The kind also fixes the width written: Flag and
// Byte store one byte, the others an int32_t, so it must match the member's type or the write
// spills into its neighbours or fills just part of it.
struct Field {
  const char* attribute;
  enum Kind { Flag, Byte, Compare, Blend, StencilOp } kind;
  size_t offset;
};

#define QZ_FIELD(name, kind, member) \
  { name, Field::kind, offsetof(qzShaderFragment, member) }
// Names are matched as spelled here apart from case, so respelling one makes files that use it
// lose that setting. A new one-byte or enumerated state needs just a row here, as long as its kind
// fits the member.
const Field kFields[] = {
    QZ_FIELD("ZWrite", Flag, depthWrite),
    QZ_FIELD("AlphaBlend", Flag, alphaBlend),
    QZ_FIELD("SeperateAlphaBlend", Flag, separateAlphaBlend),
    QZ_FIELD("StencilEnable", Flag, stencilEnable),
    QZ_FIELD("StencilEnable2", Flag, twoSidedStencil),
    QZ_FIELD("RefAlpha", Byte, alphaReference),
    QZ_FIELD("RefStencil", Byte, stencilReference),
    QZ_FIELD("StencilMask", Byte, stencilMask),
    QZ_FIELD("StencilWriteMask", Byte, stencilWriteMask),
    QZ_FIELD("ZTest", Compare, depthTest),
    QZ_FIELD("AlphaTest", Compare, alphaTest),
    QZ_FIELD("StencilTest", Compare, stencilTest),
    QZ_FIELD("StencilTest2", Compare, backStencilTest),
    QZ_FIELD("SrcBlend", Blend, sourceBlend),
    QZ_FIELD("DestBlend", Blend, destinationBlend),
    QZ_FIELD("SrcBlendAlpha", Blend, alphaSourceBlend),
    QZ_FIELD("DestBlendAlpha", Blend, alphaDestinationBlend),
    QZ_FIELD("StencilFail", StencilOp, stencilFail),
    QZ_FIELD("StencilZFail", StencilOp, stencilDepthFail),
    QZ_FIELD("StencilPass", StencilOp, stencilPass),
    QZ_FIELD("StencilFail2", StencilOp, backStencilFail),
    QZ_FIELD("StencilZFail2", StencilOp, backStencilDepthFail),
    QZ_FIELD("StencilPass2", StencilOp, backStencilPass),
};
#undef QZ_FIELD

}  // namespace

qzShaderFile::qzShaderFile(qzVideo* video, const qzWideString& path) : video_(video), path_(path) {
  // One line before each loading step, as the loader always wrote them.
  for (int step = 0; step < 6; ++step) LogVerbose(g_logHub, "D3D9Video: Loading %s", path_);
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path_));
  std::string bytes;
  qzRefusal why;
  // A negative size stands for a missing file. The reason is carried into Parse, so the warning
  // can name it; an empty file adds no reason and reaches the parser with zero bytes.
  if (stream->Size() < 0) why.Note(-1, "the file is missing");
  if (stream->Size() > 0) {
    bytes.resize(static_cast<size_t>(stream->Size()));
    // Cuts the buffer to what was really read: if 100 bytes were expected and 80 arrive, the
    // parser gets 80 and no trailing zeros.
    bytes.resize(static_cast<size_t>(stream->Read(bytes.data(), stream->Size())));
  }
  Parse(bytes.data(), bytes.size(), why);
}

qzShaderFile::qzShaderFile(qzVideo* video, const qzWideString& path, const char* data, size_t size)
    : video_(video), path_(path) {
  Parse(data, size, qzRefusal());
}

// Fragments hold plain pointers and have no destructor, so the vectors may copy them while growing
// without releasing a program early. The references taken in ReadFragment are therefore given back
// here.
qzShaderFile::~qzShaderFile() {
  for (qzShaderStyle& style : styles_) {
    for (qzShaderTechnique& technique : style.techniques) {
      for (qzShaderPass& pass : technique.passes) {
        for (qzShaderFragment& fragment : pass.fragments) {
          ReleasePixelProgram(fragment.pixelProgram);
          ReleaseVertexProgram(fragment.vertexProgram);
        }
      }
    }
  }
}

// Errors are logged and not passed on, so the object exists either way, and elements already
// attached before an error stay in the tree. The closing line is logged in both cases.
void qzShaderFile::Parse(const char* data, size_t size, qzRefusal why) {
  if (!qzXmlParse(data, size, this, qzShaderFileParser::Start, why)) {
    LogWarning(g_logHub, "D3D9Video: %s contains errors%s", path_, why.Tail());
  }
  LogVerbose(g_logHub, "D3D9Video: %s created", path_);
}

// The owners are looked up afresh for each tag, since growing a vector can move its elements and
// leave an older pointer dangling. A new Style has no technique yet, so a Pass placed directly
// after it is dropped and does not join the previous style's last technique.
void qzShaderFile::Parse(const char* element, const char** attributes) {
  qzShaderStyle* style = styles_.empty() ? nullptr : &styles_.back();
  qzShaderTechnique* technique = style && !style->techniques.empty() ? &style->techniques.back() : nullptr;
  qzShaderPass* pass = technique && !technique->passes.empty() ? &technique->passes.back() : nullptr;

  if (EqualsIgnoreCase(element, "Style")) {
    styles_.emplace_back();
    styles_.back().id = ShaderStyleId(qzWideString());
    // Attributes arrive as name and value pointers in turn, ended by a null name, hence the step
    // of two.
    for (const char** a = attributes; *a; a += 2) {
      if (EqualsIgnoreCase(a[0], "Name")) {
        styles_.back().name = qzWideFromUtf8(a[1]);
        styles_.back().id = ShaderStyleId(styles_.back().name);
      }
    }
  } else if (EqualsIgnoreCase(element, "Technique")) {
    // Elements with nothing to attach to are ignored.
    if (!style) return;
    style->techniques.emplace_back();
    for (const char** a = attributes; *a; a += 2) {
      // Without a DetailID the value stays -1, which SelectTechnique can match for a negative
      // detail or reach as the last technique.
      if (EqualsIgnoreCase(a[0], "DetailID")) style->techniques.back().detailId = qzXmlInt(a[1]);
    }
  } else if (EqualsIgnoreCase(element, "Define")) {
    if (!technique) return;
    for (const char** a = attributes; *a; a += 2) {
      // Attribute names become macro names, so one Define with A="1" B="2" adds two macros.
      technique->macros.push_back({qzWideFromUtf8(a[0]), qzWideFromUtf8(a[1])});
    }
  } else if (EqualsIgnoreCase(element, "Pass")) {
    if (!technique) return;
    technique->passes.emplace_back();
    for (const char** a = attributes; *a; a += 2) {
      if (EqualsIgnoreCase(a[0], "Index")) technique->passes.back().index = qzXmlInt(a[1]);
    }
  } else if (EqualsIgnoreCase(element, "Fragment")) {
    if (!pass) return;
    pass->fragments.emplace_back();
    // The fragment is filled in place, so its programs belong to the tree as soon as they are
    // fetched. The pointer holds because nothing in ReadFragment adds to the vector, and a
    // non-null pass implies a non-null technique.
    ReadFragment(&pass->fragments.back(), technique->macros, attributes);
  }
}

// Attributes are taken in document order over the struct's defaults. A name that matches nothing
// is skipped silently, while an unknown word for a known enumerated state is logged.
void qzShaderFile::ReadFragment(qzShaderFragment* fragment, const std::vector<qzShaderMacro>& macros,
                                const char** attributes) {
  for (const char** a = attributes; *a; a += 2) {
    const char* name = a[0];
    const char* value = a[1];
    const bool vertex = EqualsIgnoreCase(name, "VShader");
    if (vertex || EqualsIgnoreCase(name, "PShader")) {
      const qzWideString file = qzWideFromUtf8(value);
      const ResourceFactory& factory = qzShaderFactory();
      const qzWideString found = factory.FindFile(file, false);
      if (found.empty()) {
        ConsolePrintf(g_logHub, "%s: %s ^1%s^7 not found while compiling %s!", factory.FactoryName(),
                      factory.TypeName(), file, path_);
      }
      // A second attribute of the same kind replaces the first program.
      if (vertex) {
        // The old program is released before its pointer is overwritten, or its reference would be
        // lost. This happens even if the new file was not found, so the fragment then ends with
        // null and not with the earlier program.
        ReleaseVertexProgram(fragment->vertexProgram);
        fragment->vertexProgram = found.empty() ? nullptr : GetVertexProgram(video_, found, macros);
      } else {
        ReleasePixelProgram(fragment->pixelProgram);
        fragment->pixelProgram = found.empty() ? nullptr : GetPixelProgram(video_, found, macros);
      }
      continue;
    }
    if (EqualsIgnoreCase(name, "ZBias")) {
      // The two bias values are handled apart from kFields because Field has no kind for a float.
      fragment->depthBias = qzWideToFloat(qzWideFromUtf8(value));
      continue;
    }
    if (EqualsIgnoreCase(name, "ZSlopeBias")) {
      fragment->slopeScaledDepthBias = qzWideToFloat(qzWideFromUtf8(value));
      continue;
    }
    if (EqualsIgnoreCase(name, "Culling")) {
      if (!Lookup(kCulling, value, &fragment->cullMode)) UnknownValue(name, value);
      continue;
    }
    bool handled = false;
    for (int stage = 0; stage < 4 && !handled; ++stage) {
      const std::string digit(1, static_cast<char>('0' + stage));
      if (EqualsIgnoreCase(name, ("TSSProject" + digit).c_str())) {
        // The flags are OR-ed so both attributes of a stage combine in either order:
        // TSSTransform0="2" with TSSProject0 gives 2 | 256 = 258. For TSSProject the presence of
        // the attribute is enough; its value is not read.
        fragment->transformFlags[stage] |= 256;
        handled = true;
      } else if (EqualsIgnoreCase(name, ("TSSTransform" + digit).c_str())) {
        fragment->transformFlags[stage] |= static_cast<uint32_t>(qzXmlInt(value));
        handled = true;
      }
    }
    if (handled) continue;
    for (const Field& field : kFields) {
      if (!EqualsIgnoreCase(name, field.attribute)) continue;
      auto* base = reinterpret_cast<uint8_t*>(fragment) + field.offset;
      int32_t number = 0;
      switch (field.kind) {
        case Field::Flag: *base = qzXmlInt(value) != 0; break;
        // Keeps the low eight bits, so 300 is stored as 44 and -1 as 255.
        case Field::Byte: *base = static_cast<uint8_t>(qzXmlInt(value) & 0xFF); break;
        case Field::Compare:
        case Field::Blend:
        case Field::StencilOp: {
          // The kind must pick the table because words repeat with other numbers: "Zero" is 1 as a
          // blend and 2 as a stencil operation.
          const bool known = field.kind == Field::Compare ? Lookup(kCompares, value, &number)
                             : field.kind == Field::Blend ? Lookup(kBlends, value, &number)
                                                          : Lookup(kStencilOps, value, &number);
          // An unknown name is not sent to the device as a made-up number.
          if (known) *reinterpret_cast<int32_t*>(base) = number;
          else UnknownValue(name, value);
          break;
        }
      }
      break;
    }
  }
}

void qzShaderFile::UnknownValue(const char* attribute, const char* value) const {
  LogWarning(g_logHub, "D3D9Video: %s: %hs=\"%hs\" is not a known value; the default is kept", path_, attribute, value);
}

// Until a technique is marked validated again, HasValidTechnique finds none in the file, for all
// instances that share it.
void qzShaderFile::ClearValidation() {
  for (qzShaderStyle& style : styles_) {
    for (qzShaderTechnique& technique : style.techniques) technique.validated = 0;
  }
}

uint32_t qzShaderFile::PassMask(int32_t style, int32_t technique) const {
  if (style < 0 || style >= static_cast<int32_t>(styles_.size())) return 0;
  const auto& techniques = styles_[style].techniques;
  if (technique < 0 || technique >= static_cast<int32_t>(techniques.size())) return 0;
  uint32_t mask = 0;
  // Passes 0 and 2 give 1 | 4 = 5. Masking with 31 keeps the shift defined, at the price that
  // Index 33 shares bit 1 with Index 1.
  for (const qzShaderPass& pass : techniques[technique].passes) mask |= 1u << (pass.index & 31);
  return mask;
}

// If two passes share an Index, the earlier one wins. With passes 0 and 2, asking for 1 yields
// pass 0. qzShaderInstance::Caches repeats this rule on its own tables, so change both together.
// The pointer leads into the tree and must not outlive the file.
const qzShaderPass* qzShaderFile::FindPass(int32_t style, int32_t technique, int32_t pass) const {
  if (style < 0 || style >= static_cast<int32_t>(styles_.size())) return nullptr;
  const auto& techniques = styles_[style].techniques;
  if (technique < 0 || technique >= static_cast<int32_t>(techniques.size())) return nullptr;
  const auto& passes = techniques[technique].passes;
  if (passes.empty()) return nullptr;
  for (const qzShaderPass& p : passes) {
    if (p.index == pass) return &p;
  }
  return &passes.front();
}

// Counts through FindPass, so an unknown Index reports the first pass's fragments, the same pass
// the caches are taken from.
int32_t qzShaderFile::FragmentCount(int32_t style, int32_t technique, int32_t pass) const {
  const qzShaderPass* found = FindPass(style, technique, pass);
  return found ? static_cast<int32_t>(found->fragments.size()) : 0;
}
