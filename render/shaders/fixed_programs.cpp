// Readers of the fixed-function descriptions ("QZLS" files). Elements match
// a keyword when their name begins with it; attributes when their name is a
// beginning of the keyword; both case-insensitively, in the order listed.
#include <cstring>

#include "engine/log/log_hub.h"
#include "render/shaders/shader_params.h"
#include "render/shaders/shader_programs.h"
#include "render/shaders/xml_names.h"

namespace {

// Fills fixed-function vertex and pixel programs from their XML descriptions. The two parse
// functions run the XML parser with a start-element handler, and the handler writes straight into
// the program passed as user data. Stages and lights are appended in document order, and their
// position becomes the device stage or light slot when the program is applied. Variable names are
// interned to ids here, while their values are looked up at apply time. Unknown words cause a
// warning and not a failure.
bool AttributeIs(const char* attribute, const char* keyword) {
  // An empty name would be a beginning of every keyword, so it is ruled out first. The arguments
  // are swapped compared with the element tests: "Amb" matches "Ambient", but "AmbientX" does not.
  return *attribute && qzXmlStartsWith(keyword, attribute);
}

int32_t VariableId(const char* value) { return InternShaderVariable(qzWideFromUtf8(value)); }

void VertexStart(void* user, const char* element, const char** attributes) {
  auto* program = static_cast<qzFixedVertexProgram*>(user);
  // Nesting is not checked: an element counts wherever it stands in the document.
  if (qzXmlStartsWith(element, "Root")) {
    // Attributes come as name and value pairs ended by a null name, hence the step of two.
    for (const char** a = attributes; *a; a += 2) {
      if (AttributeIs(a[0], "Lighting")) program->lighting = qzXmlInt(a[1]) != 0;
    }
  } else if (qzXmlStartsWith(element, "Stage")) {
    if (program->stages.size() >= kFixedStageLimit) {
      LogWarning(g_logHub, "%s has more than %d texture stages; the others are ignored", program->path,
                 kFixedStageLimit);
      return;
    }
    qzFixedVertexStage stage;
    // Unless the attribute says otherwise, a stage reads the coordinate set of its own number: the
    // third stage reads set 2.
    stage.coordinateSource = static_cast<uint32_t>(program->stages.size());
    for (const char** a = attributes; *a; a += 2) {
      // Order decides for shortened names: "Tex" is taken as TexCoordSource and never reaches
      // TexTransform.
      if (AttributeIs(a[0], "TexCoordSource")) {
        // The coordinate set, and in the high half how it is generated.
        uint32_t source = static_cast<uint32_t>(qzXmlInt(a[1]));
        // The first suffix found wins. A number of 1 with ".CamSpacePosition" gives 0x20001.
        if (qzXmlContains(a[1], ".CamSpaceNormal")) source |= 0x10000;
        else if (qzXmlContains(a[1], ".CamSpacePosition")) source |= 0x20000;
        else if (qzXmlContains(a[1], ".CamSpaceReflection")) source |= 0x30000;
        else if (qzXmlContains(a[1], ".SphereMap")) source |= 0x40000;
        stage.coordinateSource = source;
      } else if (AttributeIs(a[0], "TexTransform")) {
        stage.transformId = VariableId(a[1]);
      }
    }
    program->stages.push_back(stage);
  } else if (qzXmlStartsWith(element, "Fogging")) {
    program->fog = true;
  } else if (qzXmlStartsWith(element, "Specular")) {
    program->specular = true;
  } else if (qzXmlStartsWith(element, "Light")) {
    if (program->lights.size() >= kFixedLightLimit) {
      LogWarning(g_logHub, "%s has more than %d lights; the others are ignored", program->path, kFixedLightLimit);
      return;
    }
    qzFixedLight light;
    for (const char** a = attributes; *a; a += 2) {
      if (AttributeIs(a[0], "Type")) {
        // These numbers go unchanged into the device light's type when the program is applied.
        // 0x7FFFFFFF lies above the accepted range, so such a light is passed over there.
        if (qzXmlStartsWith(a[1], "Directiona")) light.type = 3;
        else if (qzXmlStartsWith(a[1], "Positional")) light.type = 1;
        else if (qzXmlStartsWith(a[1], "Spot")) light.type = 2;
        else light.type = 0x7FFFFFFF;
      } else if (AttributeIs(a[0], "Ambient")) {
        light.ambient = VariableId(a[1]);
      } else if (AttributeIs(a[0], "Diffuse")) {
        light.diffuse = VariableId(a[1]);
      } else if (AttributeIs(a[0], "Specular")) {
        light.specular = VariableId(a[1]);
      } else if (AttributeIs(a[0], "Direction")) {
        light.direction = VariableId(a[1]);
      }
    }
    // A light of no known type is kept in its place but never given to the device.
    if (light.type == 0x7FFFFFFF) {
      LogWarning(g_logHub, "%s: light %d has no known Type; it stays off", program->path,
                 static_cast<int>(program->lights.size()));
    }
    // Kept even when its type is unknown, because position matters: it picks the device slot, and
    // only the light at position 0 gets a highlight.
    program->lights.push_back(light);
  }
}

// A name in the description and the number the device knows it by. The tables are searched from
// the top and the first match wins.
struct NamedValue {
  const char* name;
  uint32_t value;
};

// Longer names ahead of the names that begin them.
const NamedValue kOperations[] = {
    {"Disable", 1},   {"SelectArg1", 2},   {"SelectArg2", 3}, {"Modulate2x", 5}, {"Modulate4x", 6},
    {"Modulate", 4},  {"AddSigned2x", 9},  {"AddSigned", 8},  {"AddSmooth", 11}, {"Add", 7},
    {"Subtract", 10}, {"DotProduct3", 24}, {"Mad", 25},       {"Lerp", 26},
};
// None of these names begins another, so their order is free.
const NamedValue kArguments[] = {
    {"Current", 1}, {"Diffuse", 0}, {"Texture", 2}, {"Specular", 4}, {"TFactor", 3}, {"Temp", 5},
};

// On failure the output is left untouched.
bool Operation(const char* value, uint32_t* out) {
  for (const NamedValue& op : kOperations) {
    // The value only has to begin with the name, so "Modulate2x" would also match "Modulate"; the
    // table's order makes it 5 and not 4.
    if (qzXmlStartsWith(value, op.name)) {
      *out = op.value;
      return true;
    }
  }
  return false;
}

bool Argument(const char* value, uint32_t* out) {
  for (const NamedValue& arg : kArguments) {
    // Suffixes add flags to the base number and may be combined: "Texture.Alpha.Complement" gives
    // 2 | 0x20 | 0x10 = 0x32.
    if (qzXmlStartsWith(value, arg.name)) {
      *out = arg.value | (qzXmlContains(value, ".Alpha") ? 0x20u : 0u) |
             (qzXmlContains(value, ".Complement") ? 0x10u : 0u);
      return true;
    }
  }
  return false;
}

void PixelStart(void* user, const char* element, const char** attributes) {
  auto* program = static_cast<qzFixedPixelProgram*>(user);
  if (!qzXmlStartsWith(element, "Stage")) return;
  if (program->stages.size() >= kFixedStageLimit) {
    LogWarning(g_logHub, "%s has more than %d texture stages; the others are ignored", program->path, kFixedStageLimit);
    return;
  }
  qzFixedPixelStage stage;
  for (const char** a = attributes; *a; a += 2) {
    // Each attribute picks the field to fill and, through operation, the table to search; one
    // shared step below then does the lookup.
    uint32_t* field = nullptr;
    bool operation = false;
    if (AttributeIs(a[0], "Texture")) {
      stage.textureId = VariableId(a[1]);
      // The value is a variable name and not a table word, so it skips that lookup.
      continue;
    } else if (AttributeIs(a[0], "ColorOp")) {
      field = &stage.colorOp;
      operation = true;
    } else if (AttributeIs(a[0], "AlphaOp")) {
      field = &stage.alphaOp;
      operation = true;
    } else if (AttributeIs(a[0], "ResultArg")) {
      // The order settles shortened names here too: "AlphaArg" fills alphaArg[0] and "Color" is
      // taken as ColorOp.
      field = &stage.resultArg;
    } else if (AttributeIs(a[0], "AlphaArg0")) {
      field = &stage.alphaArg[0];
    } else if (AttributeIs(a[0], "AlphaArg1")) {
      field = &stage.alphaArg[1];
    } else if (AttributeIs(a[0], "AlphaArg2")) {
      field = &stage.alphaArg[2];
    } else if (AttributeIs(a[0], "ColorArg0")) {
      field = &stage.colorArg[0];
    } else if (AttributeIs(a[0], "ColorArg1")) {
      field = &stage.colorArg[1];
    } else if (AttributeIs(a[0], "ColorArg2")) {
      field = &stage.colorArg[2];
    } else {
      // Unknown attribute names are passed over without a warning, unlike unknown values.
      continue;
    }
    uint32_t value = 0;
    if (operation ? Operation(a[1], &value) : Argument(a[1], &value)) {
      *field = value;
    } else {
      // An unknown name would reach the device as a meaningless number: keep the default.
      LogWarning(g_logHub, "%s: %hs=\"%hs\" is not a known value; the default is kept", program->path, a[0], a[1]);
    }
  }
  // Added even if some values were refused, so later stages keep their numbers.
  program->stages.push_back(stage);
}

}  // namespace

void ParseFixedVertexProgram(qzFixedVertexProgram* program, const char* data, size_t size) {
  qzRefusal why;
  // An error is logged but nothing is rolled back: stages and lights added before it stay in the
  // program.
  if (!qzXmlParse(data, size, program, VertexStart, why)) {
    LogWarning(g_logHub, "%s contains errors%s", program->path, why.Tail());
  }
}

void ParseFixedPixelProgram(qzFixedPixelProgram* program, const char* data, size_t size) {
  qzRefusal why;
  if (!qzXmlParse(data, size, program, PixelStart, why)) {
    LogWarning(g_logHub, "%s contains errors%s", program->path, why.Tail());
  }
}
