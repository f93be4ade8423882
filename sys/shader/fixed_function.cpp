// Direct3D 9's fixed-function vertex and pixel pipelines written out as GLSL
// 330 for one state at a time. The formulas are Direct3D's: lighting in
// camera space with a local viewer, material colours from the vertex colours
// when the vertex has them (Direct3D's default colour sources), linear fog
// on camera-space depth, coordinates padded as Direct3D pads them before the
// texture transform, and each stage's colour and alpha operations saturated.
#include "sys/shader/fixed_function.h"

#include "sys/shader/stage_names.h"

namespace {

std::string Str(uint32_t v) { return std::to_string(v); }

// The whole vertex uniform block is declared for every key, including the lights and matrices that
// a given state leaves out of main. A GLSL compiler may drop the unused ones, so a uniform's
// presence in this text does not promise it an active location.
std::string Uniforms() {
  using namespace sysFixedUniform;
  std::string u;
  u += std::string("uniform mat4 ") + World + ";\nuniform mat4 " + View + ";\nuniform mat4 " + Projection +
       ";\nuniform mat4 " + TextureMatrix + "[8];\n";
  u += std::string("uniform vec4 ") + MaterialDiffuse + ";\nuniform vec4 " + MaterialAmbient + ";\nuniform vec4 " +
       MaterialSpecular + ";\nuniform vec4 " + MaterialEmissive + ";\nuniform float " + MaterialPower +
       ";\nuniform vec4 " + Ambient + ";\n";
  u += std::string("uniform vec4 ") + LightDiffuse + "[8];\nuniform vec4 " + LightSpecular + "[8];\nuniform vec4 " +
       LightAmbient + "[8];\nuniform vec3 " + LightPosition + "[8];\nuniform vec3 " + LightDirection +
       "[8];\nuniform vec4 " + LightAttenuation + "[8];\nuniform vec3 " + LightSpot + "[8];\nuniform vec2 " + FogRange +
       ";\n";
  u += std::string("uniform vec2 ") + sysHalfPixelUniform + ";\nuniform vec4 " + ScreenViewport + ";\n";
  return u;
}

// The coordinate set a stage reads, padded the way Direct3D pads it: the
// first missing component is 1, the others 0.
std::string Padded(uint32_t set, uint32_t size) {
  // A size of 0 means the vertex declaration lacks this set, and sysFixedVertexGlsl then declares
  // no input for it. The default case must therefore return a constant, because naming the input
  // would not compile.
  const std::string in = "qz_in_TEXCOORD" + Str(set);
  switch (size) {
    case 1: return "vec4(" + in + ".x, 1.0, 0.0, 0.0)";
    // The 1 in the third component lets the third row of a Direct3D texture matrix act as a
    // translation for two-component coordinates. For example, (0.25, 0.5) becomes (0.25, 0.5, 1,
    // 0).
    case 2: return "vec4(" + in + ".xy, 1.0, 0.0)";
    case 3: return "vec4(" + in + ".xyz, 1.0)";
    case 4: return in;
    default: return "vec4(0.0)";
  }
}

}  // namespace

// Builds the source by appending text, with decisions on the key made here in C++ and not in the
// shader. Equal keys therefore give identical text, and a new kind of state needs a key field
// before it can change the program.
std::string sysFixedVertexGlsl(const sysFixedVertexKey& key) {
  using namespace sysFixedUniform;
  std::string s = "#version 330\n";
  s += "layout(location = 0) in vec4 qz_in_POSITION0;\n";
  if (key.hasNormal) s += "layout(location = 3) in vec3 qz_in_NORMAL0;\n";
  if (key.hasDiffuse) s += "layout(location = 4) in vec4 qz_in_COLOR0;\n";
  if (key.hasSpecular) s += "layout(location = 5) in vec4 qz_in_COLOR1;\n";
  // These locations are the contract with whoever binds the vertex attributes: position 0, normal
  // 3, colours 4 and 5, and texture coordinate set n at 8 + n, so set 2 is at 10.
  for (uint32_t set = 0; set < 8; ++set) {
    if (key.texCoordSize[set]) {
      s += "layout(location = " + Str(8 + set) + ") in vec4 qz_in_TEXCOORD" + Str(set) + ";\n";
    }
  }
  s += Uniforms();
  // All eight coordinates, both colours and the fog factor are outputs whatever the key says. The
  // pixel program declares the same names and types as inputs, so either side can be paired with
  // any key of the other.
  s += "out vec4 qz_v_COLOR0;\nout vec4 qz_v_COLOR1;\nout float qz_v_FOG;\n";
  for (int stage = 0; stage < 8; ++stage) s += "out vec4 qz_v_TEXCOORD" + Str(stage) + ";\n";

  s += "void main()\n{\n";
  if (key.positionT) {
    // x and y are render-target pixels with Direct3D's centres on whole
    // numbers (the half-pixel shift below adds the rest), z is depth 0..1
    // and w holds 1 / w; multiplying back by w keeps interpolation perspective-correct.
    s += std::string("    vec4 p = qz_in_POSITION0;\n") + "    float w = p.w != 0.0 ? 1.0 / p.w : 1.0;\n" +
         "    vec2 screen = (p.xy - " + ScreenViewport + ".xy) / " + ScreenViewport + ".zw;\n" +
         "    gl_Position = vec4(screen.x * 2.0 - 1.0, 1.0 - screen.y * 2.0, p.z, 1.0) * w;\n" +
         "    vec4 camPos = vec4(0.0, 0.0, 0.0, 1.0);\n";
  } else {
    // Direct3D's row-vector matrices arrive untransposed, and GLSL reads their rows as columns.
    // Matrix times vector here thus equals Direct3D's vector times matrix, and View * World
    // applies World first.
    s += std::string("    vec4 worldPos = ") + World + " * vec4(qz_in_POSITION0.xyz, 1.0);\n";
    s += std::string("    vec4 camPos = ") + View + " * worldPos;\n";
    s += std::string("    gl_Position = ") + Projection + " * camPos;\n";
  }
  s += std::string("    mat3 worldView = mat3(") + View + " * " + World + ");\n";
  // Direct3D transforms normals by the inverse transpose and does not
  // normalise them unless asked to.
  s += key.hasNormal && !key.positionT ? "    vec3 normal = transpose(inverse(worldView)) * qz_in_NORMAL0;\n"
                                       : "    vec3 normal = vec3(0.0);\n";
  s += key.hasDiffuse ? "    vec4 diffuse = qz_in_COLOR0;\n" : "    vec4 diffuse = vec4(1.0);\n";
  s += key.hasSpecular ? "    vec4 specular = qz_in_COLOR1;\n" : "    vec4 specular = vec4(0.0);\n";

  // On-screen vertices take the unlit branch even when lighting is set, since their camPos is only
  // a placeholder.
  if (key.lighting && !key.positionT) {
    // Only diffuse and specular can come from the vertex. The ambient and emissive terms below use
    // the material uniforms.
    s += key.hasDiffuse ? "    vec4 matDiffuse = diffuse;\n"
                        : std::string("    vec4 matDiffuse = ") + MaterialDiffuse + ";\n";
    s += key.hasSpecular ? "    vec4 matSpecular = specular;\n"
                         : std::string("    vec4 matSpecular = ") + MaterialSpecular + ";\n";
    s += "    vec3 ambientSum = vec3(0.0);\n    vec3 diffuseSum = vec3(0.0);\n"
         "    vec3 specularSum = vec3(0.0);\n"
         "    vec3 toEye = normalize(-camPos.xyz);\n";
    // Each active light is unrolled into its own braces, so L, atten and the other locals can be
    // declared again. The index is the light's own slot: with only slots 0 and 3 on, the uniforms
    // are read at [0] and [3].
    for (int j = 0; j < 8; ++j) {
      const uint32_t type = key.lightTypes[j];
      if (type < 1 || type > 3) continue;
      const std::string J = "[" + Str(j) + "]";
      s += "    {\n        vec3 L;\n        float atten = 1.0;\n";
      if (type == 3) {
        // The direction points away from the light, so it is negated to give L, which points
        // towards it. Taking mat3 of the view drops the translation, which must not affect a
        // direction.
        s += std::string("        L = normalize(-(mat3(") + View + ") * " + LightDirection + J + "));\n";
      } else {
        // With attenuation (1, 0, 0.25) and d = 2 the denominator is 2 and atten is 0.5, while any
        // d beyond the range in a.w gives 0. A vertex exactly at the light gets a fixed L, because
        // dividing by a zero length would spread NaN into the sums.
        s += std::string("        vec3 lightPos = (") + View + " * vec4(" + LightPosition + J +
             ", 1.0)).xyz;\n"
             "        vec3 toLight = lightPos - camPos.xyz;\n"
             "        float d = length(toLight);\n"
             "        L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, 1.0);\n"
             "        vec4 a = " +
             LightAttenuation + J +
             ";\n"
             "        float denom = a.x + a.y * d + a.z * d * d;\n"
             "        atten = d > a.w ? 0.0 : (denom > 0.0 ? 1.0 / denom : 1.0);\n";
        if (type == 2) {
          // rho is the cosine of the angle off the spot's axis, so larger means nearer the centre.
          // With an inner cosine of 0.9, an outer of 0.7 and a falloff of 2, a rho of 0.8 gives
          // 0.5 squared, or 0.25. The 1e-6 floor keeps the division finite when both cones are
          // equal.
          s += std::string("        vec3 spot = ") + LightSpot + J +
               ";\n"
               "        float rho = dot(-L, normalize(mat3(" +
               View + ") * " + LightDirection + J +
               "));\n"
               "        float factor = rho > spot.y ? 1.0 : (rho <= spot.z ? 0.0 :\n"
               "            pow(clamp((rho - spot.z) / max(spot.y - spot.z, 1e-6), 0.0, 1.0), spot.x));\n"
               "        atten *= factor;\n";
        }
      }
      // Without a vertex normal the normal is zero, so nDotL is 0 and the light adds no diffuse.
      // Ambient is scaled by attenuation only and still arrives.
      s += std::string("        float nDotL = max(dot(normal, L), 0.0);\n") + "        ambientSum += atten * " +
           LightAmbient + J + ".rgb;\n" + "        diffuseSum += atten * nDotL * " + LightDiffuse + J + ".rgb;\n";
      if (key.specular) {
        // GLSL leaves pow(0, 0) undefined, so a power of 0 is answered with 1 directly. When
        // specular is off this block is left out and specularSum stays zero.
        s += std::string("        float nDotH = max(dot(normal, normalize(toEye + L)), 0.0);\n") +
             "        float power = " + MaterialPower + ";\n" +
             "        specularSum += atten * (power > 0.0 ? pow(nDotH, power) : 1.0) * " + LightSpecular + J +
             ".rgb;\n";
      }
      s += "    }\n";
    }
    // Alpha is the diffuse material's alone; the lights do not change it.
    s += std::string("    qz_v_COLOR0 = clamp(vec4(") + MaterialEmissive + ".rgb + " + MaterialAmbient + ".rgb * (" +
         Ambient + ".rgb + ambientSum) + matDiffuse.rgb * diffuseSum, matDiffuse.a), 0.0, 1.0);\n";
    s += "    qz_v_COLOR1 = clamp(vec4(matSpecular.rgb * specularSum, matSpecular.a), 0.0, 1.0);\n";
  } else {
    s += "    qz_v_COLOR0 = clamp(diffuse, 0.0, 1.0);\n    qz_v_COLOR1 = clamp(specular, 0.0, 1.0);\n";
  }

  // The factor is 1 at the start distance and 0 at the end: with start 10 and end 50, a depth of
  // 20 gives 30 / 40 = 0.75. The pixel program uses it as the weight of the unfogged colour, so 1
  // means no fog.
  s += key.fog && !key.positionT ? std::string("    qz_v_FOG = clamp((") + FogRange + ".y - abs(camPos.z)) / (" +
                                       FogRange + ".y - " + FogRange + ".x), 0.0, 1.0);\n"
                                 : "    qz_v_FOG = 1.0;\n";

  for (uint32_t stage = 0; stage < 8; ++stage) {
    // The high half picks the source and the low bits the set: 0x00020001 generates from the
    // camera-space position and ignores set 1, while 0x00000001 reads set 1. The mask keeps the
    // set inside texCoordSize.
    const uint32_t set = key.texCoordIndex[stage] & 7;
    const uint32_t generation = key.texCoordIndex[stage] >> 16;
    std::string coord;
    switch (generation) {
      case 1: coord = "vec4(normal, 1.0)"; break;
      case 2: coord = "vec4(camPos.xyz, 1.0)"; break;
      case 3: coord = "vec4(reflect(normalize(camPos.xyz), normalize(normal)), 1.0)"; break;
      case 4: coord = "qz_SphereMap(reflect(normalize(camPos.xyz), normalize(normal)))"; break;
      default: coord = Padded(set, key.texCoordSize[set]); break;
    }
    // The low byte removes the projection flag, so 259 counts as 3. The matrix is indexed by
    // stage, not by set, so two stages sharing one set can transform it differently. The division
    // for projection is left to the pixel program, since dividing per vertex would interpolate
    // wrongly.
    const uint32_t count = key.transformFlags[stage] & 0xFF;
    if (count >= 1 && count <= 4) {
      coord = std::string(TextureMatrix) + "[" + Str(stage) + "] * " + coord;
    }
    s += "    qz_v_TEXCOORD" + Str(stage) + " = " + coord + ";\n";
  }
  // The shift is scaled by w because the later perspective division removes that factor, leaving
  // the same screen offset at any depth.
  s += std::string("    gl_Position.xy += ") + sysHalfPixelUniform + " * gl_Position.w;\n}\n";
  // Declared after main's text is built, before main in the source.
  const std::string sphere =
      "vec4 qz_SphereMap(vec3 r)\n{\n"
      "    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));\n"
      "    return vec4(r.x / m + 0.5, r.y / m + 0.5, 0.0, 1.0);\n}\n";
  const size_t mainAt = s.find("void main()");
  // GLSL needs the function declared before main calls it. The first match is main itself, as
  // nothing appended before it contains that text.
  s.insert(mainAt, sphere);
  return s;
}

namespace {

// Turns a Direct3D texture argument into an expression over the locals that sysFixedPixelGlsl
// declares, so these names must match the ones there. The low four bits select the source, 0x20
// spreads its alpha and 0x10 complements it: 0x32 gives (vec4(1.0) - vec4(tex.a)). Each result
// stands as one operand, which lets Operation join them without brackets.
std::string Argument(uint32_t arg) {
  std::string v;
  switch (arg & 0xF) {
    case 0: v = "diffuse"; break;
    case 1: v = "current"; break;
    case 2: v = "tex"; break;
    case 3: v = "factor"; break;
    case 4: v = "specular"; break;
    case 5: v = "temp"; break;
    default: v = "vec4(0.0)"; break;
  }
  if (arg & 0x20) v = "vec4(" + v + ".a)";
  if (arg & 0x10) v = "(vec4(1.0) - " + v + ")";
  return v;
}

// One texture operation over the three arguments; empty for Disable and the
// operations this pipeline does not have.
std::string Operation(uint32_t op, const std::string& a0, const std::string& a1, const std::string& a2) {
  // The numbers are Direct3D's texture operation values. Results are neither clamped nor
  // bracketed, so the caller must wrap them before taking .rgb or .a.
  switch (op) {
    case 2: return a1;
    case 3: return a2;
    case 4: return a1 + " * " + a2;
    case 5: return "2.0 * " + a1 + " * " + a2;
    case 6: return "4.0 * " + a1 + " * " + a2;
    case 7: return a1 + " + " + a2;
    case 8: return a1 + " + " + a2 + " - vec4(0.5)";
    case 9: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case 10: return a1 + " - " + a2;
    case 11: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // mix weights its last operand by the alpha, so argument 1 shows fully at alpha 1 and argument
    // 2 at alpha 0.
    case 12: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case 13: return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case 14: return "mix(" + a2 + ", " + a1 + ", factor.a)";
    case 15: return a1 + " + " + a2 + " * (1.0 - tex.a)";
    case 16: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case 18: return "vec4(" + a1 + ".rgb + " + a1 + ".a * " + a2 + ".rgb, " + a1 + ".a)";
    case 19: return "vec4(" + a1 + ".rgb * " + a2 + ".rgb + vec3(" + a1 + ".a), " + a1 + ".a)";
    case 20: return "vec4((1.0 - " + a1 + ".a) * " + a2 + ".rgb + " + a1 + ".rgb, " + a1 + ".a)";
    case 21: return "vec4((vec3(1.0) - " + a1 + ".rgb) * " + a2 + ".rgb + vec3(" + a1 + ".a), " + a1 + ".a)";
    // Colours are moved from 0..1 to -0.5..0.5 first, and the 4 restores the scale: two equal
    // vectors stored as (1, 0.5, 0.5) give 4 * 0.25 = 1.
    case 24: return "vec4(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)))";
    case 25: return a0 + " + " + a1 + " * " + a2;
    case 26: return a0 + " * " + a1 + " + (vec4(1.0) - " + a0 + ") * " + a2;
    default: return "";
  }
}

}  // namespace

// Emits the stages in order as straight-line code, each reading what earlier ones left in current
// and temp. Declarations go to s and statements to body, because the samplers are found while the
// stages are walked but must stand outside main.
std::string sysFixedPixelGlsl(const sysFixedPixelKey& key) {
  using namespace sysFixedUniform;
  std::string s = "#version 330\n";
  s += "in vec4 qz_v_COLOR0;\nin vec4 qz_v_COLOR1;\nin float qz_v_FOG;\n";
  for (int stage = 0; stage < 8; ++stage) s += "in vec4 qz_v_TEXCOORD" + Str(stage) + ";\n";
  s += "layout(location = 0) out vec4 qz_out_COLOR0;\n";
  s += std::string("uniform vec4 ") + TextureFactor + ";\nuniform vec4 " + FogColor + ";\n";
  s += std::string("uniform int ") + sysAlphaFuncUniform + ";\nuniform float " + sysAlphaRefUniform + ";\n";
  // current starts as the diffuse colour, so a key whose first stage is disabled outputs the
  // vertex colour.
  std::string body =
      "    vec4 diffuse = qz_v_COLOR0;\n    vec4 specular = qz_v_COLOR1;\n"
      "    vec4 factor = " +
      std::string(TextureFactor) +
      ";\n"
      "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n    vec4 tex;\n";
  for (uint32_t i = 0; i < 8; ++i) {
    const sysFixedPixelStage& stage = key.stages[i];
    const std::string colour =
        Operation(stage.colorOp, Argument(stage.colorArg[0]), Argument(stage.colorArg[1]), Argument(stage.colorArg[2]));
    // Disable (or an operation this pipeline lacks) ends the chain.
    if (colour.empty()) break;
    const std::string sampler = std::string(Texture) + Str(i);
    const std::string coord = "qz_v_TEXCOORD" + Str(i);
    const uint32_t count = stage.transformFlags & 0xFF;
    // The divisor is the last coordinate counted: 256 + 3 gives xy / z, and 256 + 4 gives xy / w.
    const bool projected = (stage.transformFlags & 256) && count >= 2 && count <= 4;
    // A count of 0 wraps round on subtraction and falls to index 3, so the subscript stays in
    // bounds; the divisor is then unused because projected is false.
    const std::string divisor = coord + "." + "xyzw"[count - 1 < 4 ? count - 1 : 3];
    switch (stage.textureKind) {
      case sysFixedTexture2D:
        s += "uniform sampler2D " + sampler + ";\n";
        body += "    tex = texture(" + sampler + ", " + coord + ".xy" + (projected ? " / " + divisor : std::string()) +
                ");\n";
        break;
      case sysFixedTextureCube:
        s += "uniform samplerCube " + sampler + ";\n";
        // No division is needed here, since a cube lookup depends on the direction and not on its
        // length.
        body += "    tex = texture(" + sampler + ", " + coord + ".xyz);\n";
        break;
      case sysFixedTextureVolume:
        s += "uniform sampler3D " + sampler + ";\n";
        body += "    tex = texture(" + sampler + ", " + coord + ".xyz" +
                (projected && count == 4 ? " / " + divisor : std::string()) + ");\n";
        break;
      // White is neutral for a modulate, so an untextured stage that multiplies by tex keeps its
      // other argument.
      default: body += "    tex = vec4(1.0);\n"; break;
    }
    std::string alpha = stage.colorOp == 24 ? ""
                                            : Operation(stage.alphaOp, Argument(stage.alphaArg[0]),
                                                        Argument(stage.alphaArg[1]), Argument(stage.alphaArg[2]));
    // The dot product goes to all four channels; a disabled alpha operation
    // passes the alpha on.
    const std::string result = stage.colorOp == 24
                                   ? "clamp(" + colour + ", 0.0, 1.0)"
                                   : "clamp(vec4((" + colour + ").rgb, " +
                                         (alpha.empty() ? "current.a" : "(" + alpha + ").a") + "), 0.0, 1.0)";
    // Colour and alpha are assigned in one statement, so the alpha expression still reads the
    // previous current. A stage writing temp leaves current alone, and only a later stage that
    // reads temp can bring it to the output.
    body += std::string("    ") + (stage.resultArg == 5 ? "temp" : "current") + " = " + result + ";\n";
  }
  // Specular is added after the stages and before fog, so highlights fade with distance too. Both
  // steps change only rgb, leaving the alpha test the alpha the stages produced.
  if (key.specular) body += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  if (key.fog) body += std::string("    current.rgb = mix(") + FogColor + ".rgb, current.rgb, qz_v_FOG);\n";
  // This text has to precede main, which calls qz_AlphaPasses, and follow the two alpha-test
  // uniforms declared above.
  s += "\n" + sysAlphaTestGlsl();
  s += "\nvoid main()\n{\n" + body + "    qz_out_COLOR0 = current;\n" +
       "    if (!qz_AlphaPasses(current.a)) discard;\n}\n";
  return s;
}
